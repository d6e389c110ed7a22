/*
 * Checks the main dialog without a real search: controls and texts against tables, the language
 * switch, screen reader names, answers reported by workers, the About box, start-up and shutdown.
 * A test opens the dialog through its fixture, or runs it modal with steps to carry out, and works
 * on it from the GUI thread. Short-lived worker threads send their reports through the object from
 * MakeRunEvents(). These are queued for the GUI thread, so a test has to let events run before it
 * looks at a label. Recorders and answerers must exist before the action whose effect they catch.
 */
#include <algorithm>
#include <atomic>
#include <functional>
#include <chrono>
#include <fstream>
#include <ostream>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/gauge.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include "AboutDlg.h"
#include "AppEnvironment.h"
#include "BannerStatic.h"
#include "GuiCall.h"
#include "GuiWait.h"
#include "ModalAnswerer.h"
#include "Online.h"
#include "PositionDlg.h"
#include "Resources.h"
#include "DialogFixture.h"
#include "TestWait.h"
#include "Shell.h"
#include "trevano_config.h"

namespace
{
using namespace std::chrono_literals;

// ---------------------------------------------------------------- controls

enum class Kind
{
    Edit,
    DropList,
    Button,
    LinkButton,
    Static,
    Banner, // the picture control, resized to 83 x 554 pixels at start-up
    Progress,
    CheckBox,
};

// What one control must look like after Open(). A height of 0 means that the height is not
// compared. A banner's size is taken as fixed pixels instead of from the row, and an edit's text
// is not read, since edits have to be empty.
struct ControlRow
{
    int id;
    Kind kind;
    int x, y, width, height; // dialog units
    std::string text;        // German, after start-up
};

// Gives 55 rows, 15 single controls and four for each of the ten keywords. It is called when gtest
// sets up the parameters, before there is a dialog, so the rows hold dialog units that the test
// converts later.
std::vector<ControlRow> ControlTable()
{
    std::vector<ControlRow> rows = {
        {IDC_DOMAIN, Kind::Edit, 165, 70, 195, 14, ""},
        {IDC_PAGES, Kind::DropList, 420, 71, 44, 0, ""},
        {IDC_START, Kind::Button, 184, 281, 50, 14, "Start"},
        {IDC_CLOSE, Kind::Button, 239, 281, 50, 14, "Beenden"},
        {IDC_SETTINGS, Kind::Button, 370, 335, 65, 14, "Einstellungen..."},
        {IDC_HISTORY, Kind::Button, 440, 335, 55, 14, "Verlauf..."},
        {IDC_LABEL_DOMAIN, Kind::Static, 92, 74, 69, 8, "Ihr Domainname:"},
        {IDC_LABEL_BEFORE_PAGES, Kind::Static, 370, 73, 46, 8, "Abbruch nach"},
        {IDC_LABEL_AFTER_PAGES, Kind::Static, 468, 73, 23, 8, "Seiten"},
        {IDC_PROGRESS, Kind::Progress, 90, 264, 402, 7, ""},
        {IDC_ENGLISH, Kind::CheckBox, 424, 49, 63, 0, "English Version"},
        {IDC_HOMEPAGE, Kind::LinkButton, 385, 283, 62, 12, "Homepage"},
        {IDC_DESCRIPTION, Kind::Static, 93, 46, 325, 17,
         "Trevano ermittelt die Seitenposition Ihrer Homepage für eine Suche bei Google für bis zu 10 "
         "Stichwörter oder Stichwortkombinationen (Kombinationen durch Leerzeichen trennen)."},
        {IDC_LABEL_HOMEPAGE, Kind::Static, 297, 284, 84, 8, "Bitte besuchen Sie unsere"},
        {IDC_BANNER, Kind::Banner, 7, 7, 71, 342, "Static"},
    };
    // The rows are not evenly spaced: the edits are mostly 17 units apart, but 16 from 158 to 174
    // and 18 from 224 to 242. A formula would miss some of them.
    const int editY[] = {90, 107, 124, 141, 158, 174, 191, 208, 224, 242};
    const int labelY[] = {93, 111, 128, 144, 162, 178, 194, 212, 229, 245};
    const int resultY[] = {93, 111, 127, 144, 161, 176, 194, 212, 228, 245};
    for (int n = 0; n < 10; ++n)
    {
        rows.push_back({IDC_KEYWORD_FIRST + n, Kind::Edit, 165, editY[n], 195, 14, ""});
        rows.push_back({IDC_KEYWORD_LABEL_FIRST + n, Kind::Static, n < 5 ? 92 : 93, labelY[n], 51, 8,
                        std::to_string(n + 1) + ". Stichwort:"});
        // The answer is 8 units high and the line under it starts 8 below its top, with a height
        // of 7. The tightest row is n = 4: 161 + 8 + 7 = 176, which is just where the next answer
        // begins.
        rows.push_back({IDC_RESULT_FIRST + n, Kind::Static, n < 3 ? 370 : 371, resultY[n], 122, 8, ""});
        // The line under it, in the gap before the next row.
        rows.push_back({IDC_RESULT_DETAIL_FIRST + n, Kind::Static, n < 3 ? 370 : 371, resultY[n] + 8, 123, 7, ""});
    }
    return rows;
}

// gtest finds this by the type's namespace and prints the id in its messages instead of the bytes
// of the row.
void PrintTo(const ControlRow& row, std::ostream* os)
{
    *os << "control " << row.id;
}

// Objects of derived classes pass as well, since the casts ask for "is a". A null window gives
// false for each kind.
bool IsOfKind(wxWindow* w, Kind kind)
{
    switch (kind)
    {
    case Kind::Edit:
        return dynamic_cast<wxTextCtrl*>(w) != nullptr;
    case Kind::DropList:
        return dynamic_cast<wxChoice*>(w) != nullptr;
    case Kind::Button:
        return dynamic_cast<wxButton*>(w) != nullptr;
    case Kind::LinkButton:
        return dynamic_cast<CHyperlinkButton*>(w) != nullptr;
    case Kind::Static:
        return dynamic_cast<wxStaticText*>(w) != nullptr;
    case Kind::Banner:
        return dynamic_cast<CBannerStatic*>(w) != nullptr;
    case Kind::Progress:
        return dynamic_cast<wxGauge*>(w) != nullptr;
    case Kind::CheckBox:
        return dynamic_cast<wxCheckBox*>(w) != nullptr;
    }
    // Reached only by a value without a case. With no default in the switch, a compiler can warn
    // when a new Kind is not handled here.
    return false;
}

class ControlTableTest : public DialogTest, public ::testing::WithParamInterface<ControlRow>
{
};

TEST_P(ControlTableTest, ControlHasItsKindPlaceAndText)
{
    const ControlRow& row = GetParam();
    Open();
    wxWindow* control = m_dlg->FindWindow(row.id);
    // Fatal, as the lines below use the pointer.
    ASSERT_NE(control, nullptr) << "no control " << row.id;
    EXPECT_TRUE(IsOfKind(control, row.kind)) << "control " << row.id << " is a "
                                             << control->GetClassInfo()->GetClassName();
    // The table's units depend on the dialog's font, so the dialog itself converts them, and the
    // result must match to the pixel.
    EXPECT_EQ(control->GetPosition(), m_dlg->ConvertDialogToPixels(wxPoint(row.x, row.y))) << "control " << row.id;
    const wxSize expected = row.kind == Kind::Banner ? wxSize(83, 554)
                                                     : m_dlg->ConvertDialogToPixels(wxSize(row.width, row.height));
    // The table's 63 units are only a lower bound for the check box; the other controls must have
    // their width exactly.
    if (row.kind == Kind::CheckBox) // never squeezed below GTK's natural width
        EXPECT_GE(control->GetSize().x, expected.x) << "width of control " << row.id;
    else
        EXPECT_EQ(control->GetSize().x, expected.x) << "width of control " << row.id;
    if (row.height != 0) // drop-down list and check box keep GTK's natural height
    {
        EXPECT_EQ(control->GetSize().y, expected.y) << "height of control " << row.id;
    }
    // An edit's content is its value and not its label, so it is read through wxTextCtrl.
    if (row.kind == Kind::Edit)
        EXPECT_EQ(static_cast<wxTextCtrl*>(control)->GetValue(), "") << "control " << row.id;
    else
        EXPECT_EQ(Text(row.id), row.text) << "control " << row.id;
}

INSTANTIATE_TEST_SUITE_P(AllControls, ControlTableTest, ::testing::ValuesIn(ControlTable()),
                         [](const ::testing::TestParamInfo<ControlRow>& info) {
                             // gtest needs names that are unique and made of letters, digits and
                             // underscores; the control's id gives both and shows which row
                             // failed.
                             return "Id" + std::to_string(info.param.id);
                         });

TEST_F(DialogTest, FixedSizeWindowWithTitleAndMinimizeBoxOnly)
{
    Open();
    EXPECT_EQ(m_dlg->GetTitle(), "Trevano Version 1");
    // The size without frame and title bar, which are up to the window manager.
    EXPECT_EQ(m_dlg->GetClientSize(), m_dlg->ConvertDialogToPixels(wxSize(518, 364)));
    const long style = m_dlg->GetWindowStyleFlag();
    EXPECT_TRUE(style & wxMINIMIZE_BOX);
    EXPECT_FALSE(style & wxMAXIMIZE_BOX);
    EXPECT_FALSE(style & wxRESIZE_BORDER);
    EXPECT_TRUE(m_dlg->m_hIcon.GetIcon(wxSize(32, 32)).IsOk());
    EXPECT_TRUE(m_dlg->m_hIcon.GetIcon(wxSize(16, 16)).IsOk());
}

TEST_F(DialogTest, PageListProgressBarAndNotices)
{
    Open();
    ASSERT_EQ(m_dlg->m_comboPages->GetCount(), 5u);
    // Compared index by index, so the order counts as well as the texts.
    const char* items[] = {"5", "10", "15", "20", "25"};
    for (unsigned i = 0; i < 5; ++i)
        EXPECT_EQ(m_dlg->m_comboPages->GetString(i), items[i]);
    EXPECT_FALSE(m_dlg->m_progress->IsShown());

    std::vector<std::string> statics;
    // The notices have no id of their own: wxWidgets gives such controls negative ids. They are
    // therefore collected by that and looked for by their text.
    for (wxWindow* child : m_dlg->GetChildren())
        if (dynamic_cast<wxStaticText*>(child) && child->GetId() < 0)
            statics.push_back(child->GetLabel().utf8_string());
    EXPECT_NE(std::find(statics.begin(), statics.end(), TRADEMARK_NOTICE), statics.end());
    EXPECT_NE(std::find(statics.begin(), statics.end(), MAKER_NOTICE), statics.end());
}

TEST_F(DialogTest, TabOrderGoesFromDomainAndPagesThroughTheKeywordsToTheButtons)
{
    Open();
    std::vector<int> order;
    // wxWidgets moves the focus in the order of the child list, so the children that accept the
    // focus, taken in that order, are the tab order.
    for (wxWindow* child : m_dlg->GetChildren())
        if (child->CanAcceptFocus())
            order.push_back(child->GetId());
    // 18 stops: the domain, the pages, ten keywords and six more controls. A new control that
    // takes the focus has to be entered here at its place.
    std::vector<int> expected = {IDC_DOMAIN, IDC_PAGES};
    for (int n = 0; n < 10; ++n)
        expected.push_back(IDC_KEYWORD_FIRST + n);
    expected.insert(expected.end(), {IDC_START, IDC_CLOSE, IDC_SETTINGS, IDC_HISTORY, IDC_ENGLISH, IDC_HOMEPAGE});
    EXPECT_EQ(order, expected);
    EXPECT_EQ(wxWindow::FindFocus(), m_dlg->m_editDomain) << "the domain edit has the focus at start";
}

// ---------------------------------------------------------------- language

struct LanguageRow
{
    int id;
    std::string german;
    std::string english;
};

// Both texts of each control that has a caption, including those that must not change, so that a
// switch which touches too much is noticed too.
std::vector<LanguageRow> LanguageTable()
{
    std::vector<LanguageRow> rows = {
        {IDC_CLOSE, "Beenden", "Close"},
        {IDC_HISTORY, "Verlauf...", "History..."},
        {IDC_SETTINGS, "Einstellungen...", "Settings..."},
        {IDC_LABEL_DOMAIN, "Ihr Domainname:", "Your Domain name:"},
        {IDC_LABEL_BEFORE_PAGES, "Abbruch nach", "Stop after"},
        {IDC_LABEL_AFTER_PAGES, "Seiten", "pages"},
        {IDC_DESCRIPTION,
         "Trevano ermittelt die Seitenposition Ihrer Homepage für eine Suche bei Google für bis zu 10 "
         "Stichwörter oder Stichwortkombinationen (Kombinationen durch Leerzeichen trennen).",
         "For a search at Google holding up to 10 cues or cue combinations (combinations have to be separated "
         "by spaces) Trevano can determine the page-position of your homepage."},
        {IDC_LABEL_HOMEPAGE, "Bitte besuchen Sie unsere", "Please visit our"},
        // texts that stay
        {IDC_HOMEPAGE, "Homepage", "Homepage"},
        {IDC_ENGLISH, "English Version", "English Version"},
        {IDC_START, "Start", "Start"},
        // the frame's title: where and as what the runs search
        {IDC_KEYWORD_FRAME, "google.de · Desktop", "google.com · Desktop"},
    };
    for (int n = 0; n < 10; ++n)
        rows.push_back({IDC_KEYWORD_LABEL_FIRST + n, std::to_string(n + 1) + ". Stichwort:",
                        "Keyword #" + std::to_string(n + 1) + ":"});
    return rows;
}

TEST_F(DialogTest, LanguageSwitchesBothWaysOnEveryClick)
{
    Open();
    const auto table = LanguageTable();
    // Checks the whole table at once, and that IsGerman() agrees with the texts. The title has to
    // be the same in both languages.
    auto expectAll = [&](bool german) {
        for (const LanguageRow& row : table)
            EXPECT_EQ(Text(row.id), german ? row.german : row.english)
                << "control " << row.id << (german ? " in German" : " in English");
        EXPECT_EQ(m_dlg->IsGerman(), german);
        EXPECT_EQ(m_dlg->GetTitle(), "Trevano Version 1");
    };
    expectAll(true);
    ClickEnglish();
    expectAll(false);
    // The second click has to bring back the German texts; one that is only ever translated to
    // English would show up here.
    ClickEnglish();
    expectAll(true);
}

TEST_F(DialogTest, ScreenReadersNameEachBoxByItsLabelInTheLanguageShown)
{
    Open();
    // The object that screen readers get for a control, taken from its GTK widget.
    const auto accessible = [&](int id) {
        return gtk_widget_get_accessible(static_cast<GtkWidget*>(m_dlg->FindWindow(id)->GetHandle()));
    };
    // Label first, then the box it names: 12 pairs with the ten keywords.
    std::vector<std::pair<int, int>> pairs = {{IDC_LABEL_DOMAIN, IDC_DOMAIN}, {IDC_LABEL_BEFORE_PAGES, IDC_PAGES}};
    for (int n = 0; n < 10; ++n)
        pairs.push_back({IDC_KEYWORD_LABEL_FIRST + n, IDC_KEYWORD_FIRST + n});
    auto expectAll = [&](const char* language) {
        for (const auto& [label, box] : pairs)
        {
            AtkObject* named = accessible(box);
            EXPECT_EQ(std::string(atk_object_get_name(named)), Text(label)) << "box " << box << " in " << language;
            // Hands over a reference, given back at the end of the loop. The relation and its
            // targets belong to this set and must not be used after that.
            AtkRelationSet* relations = atk_object_ref_relation_set(named);
            AtkRelation* by = atk_relation_set_get_relation_by_type(relations, ATK_RELATION_LABELLED_BY);
            GPtrArray* targets = by != nullptr ? atk_relation_get_target(by) : nullptr;
            // Exactly one target: naming the box again on a language switch must not add a second
            // relation target.
            ASSERT_TRUE(targets != nullptr && targets->len == 1) << "box " << box << ": one label, however often named";
            EXPECT_EQ(g_ptr_array_index(targets, 0), accessible(label)) << "box " << box;
            g_object_unref(relations);
        }
    };
    expectAll("German");
    ClickEnglish();
    // Makes sure that the switch has happened; otherwise the second pass would only repeat the
    // first.
    EXPECT_EQ(Text(IDC_KEYWORD_LABEL_FIRST), "Keyword #1:");
    expectAll("English");
}

TEST_F(DialogTest, LinkButtonKeepsItsTooltipAndOpensTheHomepage)
{
    // Made before the dialog, so that it catches each address from the start on instead of letting
    // it open.
    CShellOpenRecorder recorder;
    Open();
    CHyperlinkButton* link = m_dlg->m_btnHomepage;
    EXPECT_EQ(link->GetURL(), HOMEPAGE_URL);
    ASSERT_NE(link->GetToolTip(), nullptr);
    EXPECT_EQ(link->GetToolTipText(), "Trevano Homepage");
    // The caption's rectangle is empty until the button has been painted, and the click below is
    // aimed by it.
    ASSERT_TRUE(WaitFor([&] { return !link->GetTextRect().IsEmpty(); }, Seconds(5))) << "never painted";

    // A real click on the caption; the dialog lets it go ahead.
    wxUIActionSimulator sim;
    // 5 pixels in from the caption's corner, so the click hits the text and not just the button's
    // area.
    sim.MouseMove(link->ClientToScreen(link->GetTextRect().GetPosition() + wxPoint(5, 5)));
    sim.MouseClick();
    ASSERT_TRUE(WaitFor([&] { return !recorder.Addresses().empty(); }, Seconds(5))) << "the click did not open";
    EXPECT_EQ(recorder.Addresses(), std::vector<std::string>{HOMEPAGE_URL});
    EXPECT_TRUE(link->IsVisited());
}

// ---------------------------------------------------------------- answers of a run

// What the workers report, as a worker thread reports it: posted, not waited for.
void ReportFromAWorker(const std::shared_ptr<IRunEvents>& events, const CSlotResult& result)
{
    // The GUI thread stands in the wait below meanwhile. A report that needed an answer from it
    // could not return, and the worker would miss its 30 s.
    CWorkerThread worker([&] {
        events->OnSlotResult(result);
        // Sent after the result; a test can read the 3 back from the progress bar.
        events->OnProgress(3);
        return 0u;
    });
    ASSERT_TRUE(worker.WaitFor(30s)) << "a report must not wait for the GUI thread";
}

TEST_F(DialogTest, ReportedAnswersReachTheLabelsOnTheGuiThread)
{
    Open();
    // Gives the bar a known range and start, so that the reported 3 lies within it and can be told
    // from what was there before.
    m_dlg->m_progress->SetRange(100);
    m_dlg->m_progress->SetValue(0);
    ReportFromAWorker(m_dlg->MakeRunEvents(), HitOnPage2(3));
    ASSERT_TRUE(WaitFor([&] { return Text(IDC_RESULT_FIRST + 3) == "Gefunden auf Seite 2."; }, 30s));
    EXPECT_EQ(m_dlg->FindWindow(IDC_RESULT_FIRST + 3)->GetToolTipText(),
              "Position 4 auf Seite 2, Ergebnis 14: http://myshop.example/shoes");
    // The answer is kept as data under its slot too, not only as text in the label.
    ASSERT_TRUE(m_dlg->Results()[3].has_value());
    EXPECT_EQ(m_dlg->Results()[3]->strLink, "http://myshop.example/shoes");
    EXPECT_EQ(m_dlg->m_progress->GetValue(), 3);
}

// The answer and the line under it as the user sees them: on screen, with
// their texts, read together by screen readers, the tooltip on both.
TEST_F(DialogTest, TheLineUnderTheAnswerShowsItsPlacesAndIsReadWithIt)
{
    Open();
    ReportFromAWorker(m_dlg->MakeRunEvents(), HitOnPage2(3));
    ASSERT_TRUE(WaitFor([&] { return Text(IDC_RESULT_FIRST + 3) == "Gefunden auf Seite 2."; }, 30s));
    wxWindow* label = m_dlg->FindWindow(IDC_RESULT_FIRST + 3);
    wxWindow* detail = m_dlg->FindWindow(IDC_RESULT_DETAIL_FIRST + 3);
    // Place 4 on page 2 is 10 + 4 = 14 over all pages.
    EXPECT_EQ(Text(IDC_RESULT_DETAIL_FIRST + 3), "Platz 4 · gesamt 14");
    EXPECT_TRUE(label->IsShownOnScreen());
    EXPECT_TRUE(detail->IsShownOnScreen());
    EXPECT_LT(detail->GetFont().GetFractionalPointSize(), label->GetFont().GetFractionalPointSize()) << "a size smaller";
    // Compared on the screen: the small line must end no lower than where the next row's answer
    // begins.
    EXPECT_LE(detail->GetScreenRect().GetBottom(), m_dlg->FindWindow(IDC_RESULT_FIRST + 4)->GetScreenRect().GetTop())
        << "in the gap before the next row";
    // The label carries the line's text as its description, so a screen reader that stands on the
    // answer has both.
    AtkObject* read = gtk_widget_get_accessible(static_cast<GtkWidget*>(label->GetHandle()));
    EXPECT_EQ(std::string(atk_object_get_description(read)), "Platz 4 · gesamt 14");
    EXPECT_EQ(detail->GetToolTipText().utf8_string(), "Platz 4 · gesamt 14\n" + label->GetToolTipText().utf8_string())
        << "the line whole, then the label's";
    EXPECT_EQ(Text(IDC_RESULT_DETAIL_FIRST + 2), "") << "other slots keep an empty line";
}

// GTK's tooltip window, shown.
bool TooltipShown(const std::string& text)
{
    bool shown = false;
    // The caller owns the list but not the windows in it, so only the list is freed at the end.
    GList* windows = gtk_window_list_toplevels();
    for (GList* each = windows; each != nullptr; each = each->next)
    {
        GtkWidget* window = GTK_WIDGET(each->data);
        // Told by the name of its type, since GTK has no public class for this window. It may
        // exist without being shown, hence the check that it is mapped.
        if (std::string(G_OBJECT_TYPE_NAME(window)) != "GtkTooltipWindow" || !gtk_widget_get_mapped(window))
            continue;
        // The tooltip's label is somewhere inside its window.
        std::vector<GtkWidget*> queue = {window};
        // Walks the widget tree depth first, as the last entry is taken next. It ends at the first
        // label with exactly this text.
        while (!queue.empty() && !shown)
        {
            GtkWidget* widget = queue.back();
            queue.pop_back();
            if (GTK_IS_LABEL(widget) && gtk_label_get_text(GTK_LABEL(widget)) == text)
                shown = true;
            if (GTK_IS_CONTAINER(widget))
            {
                // This list is a new one that has to be freed too; its widgets stay with their
                // container.
                GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
                for (GList* child = children; child != nullptr; child = child->next)
                    queue.push_back(GTK_WIDGET(child->data));
                g_list_free(children);
            }
        }
    }
    g_list_free(windows);
    return shown;
}

TEST_F(DialogTest, TheAnswersTooltipAppearsUnderThePointer)
{
    Open();
    ReportFromAWorker(m_dlg->MakeRunEvents(), HitOnPage2(3));
    ASSERT_TRUE(WaitFor([&] { return Text(IDC_RESULT_FIRST + 3) == "Gefunden auf Seite 2."; }, 30s));
    const std::string tooltip = "Position 4 auf Seite 2, Ergebnis 14: http://myshop.example/shoes";
    wxWindow* label = m_dlg->FindWindow(IDC_RESULT_FIRST + 3);
    wxUIActionSimulator sim;
    // From beside the frame onto the label, as a pointer comes.
    sim.MouseMove(m_dlg->ClientToScreen(wxPoint(5, 5)));
    // The condition never holds, so this only lets events run for 100 ms. GTK so sees the pointer
    // outside the label before it moves onto it.
    WaitFor([] { return false; }, std::chrono::milliseconds(100));
    // Near the left end at half height, where the label's text is.
    sim.MouseMove(label->GetScreenRect().GetLeftTop() + wxPoint(10, label->GetSize().y / 2));
    EXPECT_TRUE(WaitFor([&] { return TooltipShown(tooltip); }, 20s)) << "no tooltip window shows the text";
}

TEST_F(DialogTest, ASlotWaitingForTheUserCountsDownAndItsTextBringsTheWindowForward)
{
    Open();
    const std::shared_ptr<IRunEvents> events = m_dlg->MakeRunEvents();
    std::atomic<int> broughtForward{0};
    // Starts as true and is combined with each call, so a single call from another thread leaves
    // it false.
    std::atomic<bool> onGuiThread{true};
    // An old answer is replaced by the wait.
    ReportFromAWorker(events, HitOnPage2(2));
    ASSERT_TRUE(WaitFor([&] { return Text(IDC_RESULT_FIRST + 2) == "Gefunden auf Seite 2."; }, 30s));
    CWorkerThread worker([&] {
        // A deadline and not a duration: the dialog has to work out the remaining time itself. The
        // function passed along is what a click on the slot's text must call.
        events->OnUserWait(2, std::chrono::steady_clock::now() + std::chrono::seconds(272), [&] {
            onGuiThread = onGuiThread && wxThread::IsMain();
            ++broughtForward;
        });
        return 0u;
    });
    ASSERT_TRUE(worker.WaitFor(30s)) << "a report must not wait for the GUI thread";
    const auto waiting = [&](const std::string& text) { return Text(IDC_RESULT_FIRST + 2) == text; };
    // 272 s are 4:32. Some time has already passed when the text is first shown, so the remainder
    // has to be rounded up to a full second; cut off, it would start at 4:31.
    ASSERT_TRUE(WaitFor([&] { return waiting("Bitte im Fenster bestätigen (noch 4:32)"); }, 30s))
        << Text(IDC_RESULT_FIRST + 2);
    EXPECT_EQ(Text(IDC_RESULT_DETAIL_FIRST + 2), "");
    // The old answer's line and tooltip have to go with it, or they would describe a hit beside
    // the request to confirm.
    EXPECT_EQ(m_dlg->FindWindow(IDC_RESULT_FIRST + 2)->GetToolTip(), nullptr);
    EXPECT_TRUE(m_dlg->FindWindow(IDC_RESULT_FIRST + 2)->IsShownOnScreen());
    // Each second, in the language shown.
    ClickEnglish();
    // Either of two neighbouring seconds will do, in case one is missed between two looks. Both
    // are below 4:32, so the count must have gone on, now in English.
    EXPECT_TRUE(WaitFor([&] { return waiting("Please confirm in its window (4:30 left)") ||
                                     waiting("Please confirm in its window (4:29 left)"); }, 30s))
        << Text(IDC_RESULT_FIRST + 2);

    // A click on the text brings the slot's window forward.
    wxWindow* label = m_dlg->FindWindow(IDC_RESULT_FIRST + 2);
    wxUIActionSimulator sim;
    sim.MouseMove(label->GetScreenRect().GetLeftTop() + wxPoint(10, label->GetSize().y / 2));
    sim.MouseClick();
    // Exactly one call for one click; the last check of this test relies on the count standing at
    // 1.
    ASSERT_TRUE(WaitFor([&] { return broughtForward == 1; }, 10s)) << "the click did not bring the window";
    EXPECT_TRUE(onGuiThread);

    CWorkerThread ended([&] {
        events->OnUserWaitEnded(2);
        return 0u;
    });
    ASSERT_TRUE(ended.WaitFor(30s));
    ASSERT_TRUE(WaitFor([&] { return Text(IDC_RESULT_FIRST + 2).empty(); }, 30s)) << Text(IDC_RESULT_FIRST + 2);
    // No more countdown, no more window to bring.
    WaitFor([] { return false; }, std::chrono::milliseconds(1500));
    EXPECT_EQ(Text(IDC_RESULT_FIRST + 2), "");
    // The pointer has not moved, so this click hits the same label. The 300 ms after it give an
    // unwanted call time to be counted.
    sim.MouseClick();
    WaitFor([] { return false; }, std::chrono::milliseconds(300));
    EXPECT_EQ(broughtForward, 1);
}

TEST_F(DialogTest, AnotherDomainClearsTheAnswersTheirLinesAndTooltips)
{
    Open();
    m_dlg->m_strDomain = "myshop.example";
    // ChangeValue() sends no text event, unlike typing, so preparing the domain here does not
    // itself count as a change by the user.
    m_dlg->m_editDomain->ChangeValue("myshop.example");
    ReportFromAWorker(m_dlg->MakeRunEvents(), HitOnPage2(3));
    ASSERT_TRUE(WaitFor([&] { return Text(IDC_RESULT_FIRST + 3) == "Gefunden auf Seite 2."; }, 30s));
    // As the user types.
    m_dlg->m_editDomain->SetFocus();
    wxUIActionSimulator sim;
    // A real key press, so the edit's change event runs as it does for a user.
    sim.Char('x');
    ASSERT_TRUE(WaitFor([&] { return m_dlg->m_editDomain->GetValue() != "myshop.example"; }, 10s));
    EXPECT_EQ(Text(IDC_RESULT_FIRST + 3), "");
    EXPECT_EQ(Text(IDC_RESULT_DETAIL_FIRST + 3), "");
    EXPECT_EQ(m_dlg->FindWindow(IDC_RESULT_FIRST + 3)->GetToolTip(), nullptr);
    EXPECT_EQ(m_dlg->FindWindow(IDC_RESULT_DETAIL_FIRST + 3)->GetToolTip(), nullptr);
    // An answer of the run for the old domain that comes later is not this domain's.
    ReportFromAWorker(m_dlg->MakeRunEvents(), HitOnPage2(4));
    // The check after this is that nothing has arrived, which means something only once the queued
    // report has had its chance to be delivered.
    wxTheApp->ProcessPendingEvents();
    wxYield();
    EXPECT_EQ(Text(IDC_RESULT_FIRST + 4), "");
}

TEST_F(DialogTest, AnswersThatArriveAfterTheDialogHasGoneAreDropped)
{
    Open();
    // Held by the test like a worker would hold it, so this object outlives the dialog it was made
    // by.
    const std::shared_ptr<IRunEvents> events = m_dlg->MakeRunEvents();
    // Queued for the GUI thread while the dialog still lives...
    ReportFromAWorker(events, HitOnPage2(3));
    // ...and delivered only after it has gone.
    delete m_dlg;
    // Nothing may use the deleted dialog through this pointer; Open() below sets it again.
    m_dlg = nullptr;
    // The other case: this report is sent when the dialog is already gone, while the one before
    // was only delivered too late.
    ReportFromAWorker(events, HitOnPage2(4));
    wxTheApp->ProcessPendingEvents();
    wxYield();
    // Reaching here without a crash (the sanitizer build looks) is the test;
    // a new dialog is not reached by the old run's reports either.
    Open();
    // Sent through the old object while a new dialog is open: slot 5 of the new one has to stay
    // empty.
    ReportFromAWorker(events, HitOnPage2(5));
    wxTheApp->ProcessPendingEvents();
    wxYield();
    EXPECT_EQ(Text(IDC_RESULT_FIRST + 5), "");
}

TEST_F(DialogTest, WorkersAskTheLanguageThroughTheGuiThread)
{
    Open();
    // SetValue() sends no click event, so the answer has to come from the state of the box and not
    // from a handler.
    m_dlg->m_chkEnglish->SetValue(true);
    // -1 stands for no answer yet and differs from both possible ones.
    std::atomic<int> answer{-1};
    CWorkerThread worker([&] {
        answer = m_dlg->IsGerman() ? 1 : 0;
        return 0u;
    });
    // Serves GUI calls while it waits. The worker's question is answered on this thread, so a
    // plain wait would hold both up.
    ASSERT_TRUE(WaitForThreadServingGui(worker, 10s));
    EXPECT_EQ(answer, 0);
}

// ---------------------------------------------------------------- About

struct SysCommandRow
{
    unsigned id;
    bool opensAbout;
};

void PrintTo(const SysCommandRow& row, std::ostream* os)
{
    *os << "command id " << row.id;
}

class SysCommandTest : public DialogTest, public ::testing::WithParamInterface<SysCommandRow>
{
};

TEST_P(SysCommandTest, AboutForIds16To31Only)
{
    Open();
    // Has to exist before the command: the About box is modal, and OnSysCommand() returns only
    // when something has closed it.
    CModalAnswerer answerer(CModalAnswerer::AnswerBoxesWithOk);
    m_dlg->OnSysCommand(GetParam().id, 0);
    // The list is checked for being empty first, as the ids that open nothing leave no entry 0 to
    // read.
    const bool shown = !answerer.Dialogs().empty() && answerer.Dialogs()[0].title == "Info über Trevano";
    EXPECT_EQ(shown, GetParam().opensAbout) << "command id " << GetParam().id;
    EXPECT_LE(answerer.Dialogs().size(), 1u);
}

// Both sides of each limit: 15 and 16, 31 and 32. The ids 16 to 31 are those that become 16 when
// their low four bits are cleared.
INSTANTIATE_TEST_SUITE_P(Ids, SysCommandTest,
                         ::testing::Values(SysCommandRow{15, false}, SysCommandRow{16, true}, SysCommandRow{17, true},
                                           SysCommandRow{31, true}, SysCommandRow{32, false},
                                           SysCommandRow{0, false}),
                         [](const ::testing::TestParamInfo<SysCommandRow>& info) {
                             return "Id" + std::to_string(info.param.id);
                         });

TEST_F(DialogTest, MenuEntryReachesAboutThroughOnSysCommand)
{
    Open();
    CModalAnswerer answerer(CModalAnswerer::AnswerBoxesWithOk);
    wxCommandEvent command(wxEVT_MENU, IDM_ABOUTBOX);
    // Handles the event before it returns, so the box has been shown and closed when the next line
    // counts.
    m_dlg->ProcessWindowEvent(command);
    ASSERT_EQ(answerer.Dialogs().size(), 1u);
    EXPECT_EQ(answerer.Dialogs()[0].title, "Info über Trevano");
}

TEST_F(DialogTest, AboutBoxShowsVersionAndNotice)
{
    Open();
    // Built but never shown: the title, size and texts can be read without a modal loop.
    CAboutDlg about(m_dlg);
    EXPECT_EQ(about.GetTitle().utf8_string(), "Info über Trevano");
    EXPECT_EQ(about.GetClientSize(), about.ConvertDialogToPixels(wxSize(235, 55)));
    std::vector<std::string> texts;
    // The texts are looked for among all children, whatever their ids and order.
    for (wxWindow* child : about.GetChildren())
        texts.push_back(child->GetLabel().utf8_string());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Trevano Version 1.0"), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), MAKER_NOTICE), texts.end());
    auto* ok = dynamic_cast<wxButton*>(about.FindWindow(wxID_OK));
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->GetLabel(), "OK");
}

// ---------------------------------------------------------------- start-up

class HomepageAtStartTest : public DialogTest, public ::testing::WithParamInterface<bool>
{
};

TEST_P(HomepageAtStartTest, OpenedOnlyWhenOnline)
{
    const bool online = GetParam();
    // Set before Open(), because the homepage is opened, or not, while the dialog starts up.
    SetOnlineOverride(online);
    CShellOpenRecorder recorder;
    Open();
    const std::vector<std::string> expected = online ? std::vector<std::string>{HOMEPAGE_URL}
                                                     : std::vector<std::string>{};
    // The whole list is compared: exactly one address when online, none when offline.
    EXPECT_EQ(recorder.Addresses(), expected);
}

INSTANTIATE_TEST_SUITE_P(Online, HomepageAtStartTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "Online" : "Offline";
                         });

TEST_F(DialogTest, MissingDataFileShowsTheBoxAndEndsTheDialog)
{
    ::unlink(m_dataFile.c_str());
    SetOnlineOverride(true);
    CShellOpenRecorder recorder;
    CModalAnswerer answerer(CModalAnswerer::AnswerBoxesWithOk);

    // No steps are passed, so nothing here closes the dialog; it can only return because its
    // start-up gives up.
    EXPECT_EQ(RunModal(nullptr), wxID_CANCEL) << "the dialog must end by itself";

    // The main dialog is modal too and is therefore seen as well. It comes first, which puts the
    // error box at index 1.
    ASSERT_EQ(answerer.Dialogs().size(), 2u) << "the dialog itself, then the box";
    const CModalAnswerer::Seen& box = answerer.Dialogs()[1];
    EXPECT_EQ(box.message, "Die Datei\n\n'" + m_dir + "/berechnung1.dat'\n\nkonnte nicht gefunden werden!");
    EXPECT_EQ(box.title, "Fehler");
    EXPECT_TRUE(box.style & wxICON_ERROR);
    EXPECT_TRUE(box.style & wxOK);
    EXPECT_FALSE(box.style & wxCANCEL);
    EXPECT_TRUE(m_dlg->Workers().IsQuitting()) << "the shutdown ran";
    EXPECT_EQ(recorder.Addresses(), std::vector<std::string>{HOMEPAGE_URL}) << "the homepage comes first";
}

// ---------------------------------------------------------------- shutdown

enum class CloseWay
{
    CloseButton,
    EscapeKey,
    TitleBarBox,
};

// The names also end up in the names of the tests, so they must stay unique and consist of letters
// only.
std::string CloseWayName(CloseWay way)
{
    switch (way)
    {
    case CloseWay::CloseButton:
        return "CloseButton";
    case CloseWay::EscapeKey:
        return "EscapeKey";
    case CloseWay::TitleBarBox:
        return "TitleBarBox";
    }
    return "Unknown";
}

void PrintTo(CloseWay way, std::ostream* os)
{
    *os << CloseWayName(way);
}

class CloseTest : public DialogTest, public ::testing::WithParamInterface<CloseWay>
{
};

TEST_P(CloseTest, EndsTheDialogAndRunsTheShutdown)
{
    CModalAnswerer answerer(CModalAnswerer::AnswerBoxesWithOk);
    // The step runs while the modal loop is active, so what RunModal() returns shows how the
    // dialog was ended.
    const int result = RunModal([this] {
        switch (GetParam())
        {
        case CloseWay::CloseButton:
        {
            // The event is handed to the button directly, without a pointer, so this case does not
            // depend on where the button is.
            wxCommandEvent click(wxEVT_BUTTON, IDC_CLOSE);
            m_dlg->FindWindow(IDC_CLOSE)->ProcessWindowEvent(click);
            break;
        }
        case CloseWay::EscapeKey:
        {
            // The key goes to whatever has the focus, so a control of the dialog has to have it
            // first.
            m_dlg->m_editDomain->SetFocus();
            wxUIActionSimulator sim;
            sim.Char(WXK_ESCAPE);
            break;
        }
        case CloseWay::TitleBarBox:
            m_dlg->Close();
            break;
        }
    });
    EXPECT_EQ(result, wxID_CANCEL);
    EXPECT_TRUE(m_dlg->Workers().IsQuitting());
    // The one entry is the main dialog itself; a question or message on closing would be a second.
    EXPECT_TRUE(answerer.Dialogs().size() == 1u) << "no box on the way out";
}

INSTANTIATE_TEST_SUITE_P(Ways, CloseTest,
                         ::testing::Values(CloseWay::CloseButton, CloseWay::EscapeKey, CloseWay::TitleBarBox),
                         [](const ::testing::TestParamInfo<CloseWay>& info) { return CloseWayName(info.param); });

TEST_F(DialogTest, StartButtonDoesNotEndTheDialog)
{
    Open();
    wxCommandEvent click(wxEVT_BUTTON, IDC_START);
    m_dlg->FindWindow(IDC_START)->ProcessWindowEvent(click);
    // Lets a close that was only posted take effect before the checks.
    wxYield();
    EXPECT_TRUE(m_dlg->IsShown());
    EXPECT_FALSE(m_dlg->Workers().IsQuitting());
}

TEST_F(DialogTest, ShutdownServesWorkersBlockedInGuiCalls)
{
    Open();
    // A worker that keeps reading a control until it sees the quit flag;
    // with no one serving its calls it could not get there for 60 s.
    std::atomic<int> calls{0};
    CPositionDlg* dlg = m_dlg;
    // Slot 0 gets a worker made for this test, and the pool owns it from here on, so the shutdown
    // deals with it as with one of a run.
    m_dlg->Workers().SetThreadForTesting(0, std::make_unique<CWorkerThread>([&, dlg] {
        while (!dlg->Workers().IsQuitting())
        {
            // The worker stands still here until the GUI thread has run the function. If the
            // shutdown waited without serving such calls, the worker could not get to look at the
            // quit flag again.
            CallOnGuiThread([dlg] { return dlg->m_editDomain->GetValue(); }, 60s);
            ++calls;
        }
        return 0u;
    }));
    CWorkerThread* worker = m_dlg->Workers().Thread(0);
    // More than three finished calls show that the worker is in its loop, so the shutdown meets it
    // at work and not at its start.
    ASSERT_TRUE(WaitServingGui([&] { return calls > 3; }, 10s));

    const auto started = std::chrono::steady_clock::now();
    m_dlg->OnDestroy();
    // Well below the 60 s of a call: a shutdown that left the worker to run into that limit would
    // take longer than 10 s.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
    EXPECT_EQ(m_dlg->Workers().Thread(0), nullptr) << "released after the wait";
    (void)worker;
    // The shutdown also closes the way for GUI calls as such, not only for this worker.
    EXPECT_TRUE(IsGuiCallShutdown());
}
} // namespace
