// A number box with decimals written as the dialog's language writes them:
// "2,5" in German, "2.5" in English. GTK's own spin button follows the C
// locale, which the program keeps for its files.
#pragma once

#include <string>

class wxSpinCtrlDouble;

// The box shows its value with a comma (`comma`) or a point, and takes
// either from the user.
void UseDecimalSeparator(wxSpinCtrlDouble* box, bool comma);

// The text of `value` with `digits` decimals and the separator.
std::string FormatDecimal(double value, int digits, bool comma);
// Reads a number typed with a comma or a point; false for anything else.
bool ParseDecimal(const std::string& text, double& value);
