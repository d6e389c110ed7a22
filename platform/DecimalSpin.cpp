#include "DecimalSpin.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>

#include <gtk/gtk.h>
#include <wx/spinctrl.h>

std::string FormatDecimal(double value, int digits, bool comma)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", digits, value);
    std::string result = text;
    // snprintf writes the C locale's point, or the process locale's mark.
    for (char& c : result)
        if (c == '.' || c == ',')
            c = comma ? ',' : '.';
    return result;
}

bool ParseDecimal(const std::string& text, double& value)
{
    std::string number;
    for (char c : text)
    {
        if (c == ' ' || c == '\t')
            continue;
        if (c == ',' || c == '.')
            number += '.';
        else if ((c >= '0' && c <= '9') || c == '-' || c == '+')
            number += c;
        else
            return false;
    }
    if (number.empty())
        return false;
    // Read with the point whatever the process locale is.
    std::size_t used = 0;
    try
    {
        value = std::stod(number, &used);
    }
    catch (...)
    {
        return false;
    }
    if (used == number.size())
        return true;
    // A locale with a comma reads the point as an end.
    for (char& c : number)
        if (c == '.')
            c = *std::localeconv()->decimal_point;
    try
    {
        value = std::stod(number, &used);
    }
    catch (...)
    {
        return false;
    }
    return used == number.size();
}

namespace
{
gboolean OnOutput(GtkSpinButton* spin, gpointer comma)
{
    const std::string text = FormatDecimal(gtk_spin_button_get_value(spin),
                                           static_cast<int>(gtk_spin_button_get_digits(spin)), comma != nullptr);
    if (text != gtk_entry_get_text(GTK_ENTRY(spin)))
        gtk_entry_set_text(GTK_ENTRY(spin), text.c_str());
    return TRUE;
}

gint OnInput(GtkSpinButton* spin, gdouble* value, gpointer)
{
    double read = 0;
    if (!ParseDecimal(gtk_entry_get_text(GTK_ENTRY(spin)), read))
        return GTK_INPUT_ERROR;
    *value = read;
    return TRUE;
}
} // namespace

void UseDecimalSeparator(wxSpinCtrlDouble* box, bool comma)
{
    auto* spin = GTK_SPIN_BUTTON(box->GetHandle());
    // A numeric box lets through only the C locale's point; what is typed
    // is checked when it is read instead.
    gtk_spin_button_set_numeric(spin, FALSE);
    g_signal_connect(spin, "output", G_CALLBACK(OnOutput), comma ? spin : nullptr);
    g_signal_connect(spin, "input", G_CALLBACK(OnInput), nullptr);
    // The value as shown now, in the new form.
    OnOutput(spin, comma ? spin : nullptr);
}
