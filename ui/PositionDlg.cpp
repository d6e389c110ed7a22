// The main dialog: its controls, start-up, the menu with the About box, and
// shutdown. Runs, settings, language and banner live in PositionDlg*.cpp.
#include "PositionDlg.h"

#include <algorithm>
#include <chrono>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dcclient.h>
#include <wx/gauge.h>
#include <wx/menu.h>
#include <wx/settings.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "AboutDlg.h"
#include "AppEnvironment.h"
#include "AppIcon.h"
#include "BannerStatic.h"
#include "GuiCall.h"
#include "HistoryDlg.h"
#include "SettingsDlg.h"
#include "HyperlinkButton.h"
#include "MessageBox.h"
#include "Online.h"
#include "Resources.h"
#include "Shell.h"
#include "Texts.h"
#include "ToolTipCtrl.h"
#include "trevano_config.h"

namespace
{
// Windows' own commands that can still reach OnSysCommand.
constexpr unsigned SC_MINIMIZE = 0xF020;
constexpr unsigned SC_CLOSE = 0xF060;

#ifdef __WXMSW__
constexpr bool PLATFORM_PAINTS_MINIMISED = true;
#else
// GTK shows a minimised window only in the task bar, never paints it.
constexpr bool PLATFORM_PAINTS_MINIMISED = false;
#endif

wxString U8(const char* text)
{
    return wxString::FromUTF8(text);
}

const int KEYWORD_EDIT_Y[SLOT_COUNT] = {90, 107, 124, 141, 158, 174, 191, 208, 224, 242};
const int KEYWORD_LABEL_Y[SLOT_COUNT] = {93, 111, 128, 144, 162, 178, 194, 212, 229, 245};
const int RESULT_Y[SLOT_COUNT] = {93, 111, 127, 144, 161, 176, 194, 212, 228, 245};
} // namespace

CPositionDlg::CPositionDlg(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, U8(DIALOG_TITLE), wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxMINIMIZE_BOX | wxCLOSE_BOX)
    , m_hIcon(LoadAppIcon())
    , m_timerBanner(this, BANNER_TIMER_ID)
{
    // The countdown's ticks go to the timer itself, never to the banner's
    // OnTimer.
    m_timerUserWait.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { OnUserWaitTick(); });
    // Dialog units follow this font: the layout below is measured in it.
    // The controls take it from the dialog's style as GTK passes fonts on;
    // wx's own inheritance would give each control a style sheet of its
    // own, a third of the time their creation takes, for the same look.
    SetOwnFont(wxFont(wxFontInfo(8).Family(wxFONTFAMILY_SWISS)));
    const wxSize size = ConvertDialogToPixels(wxSize(518, 364));
    SetClientSize(size);
    SetMinClientSize(size);
    SetMaxClientSize(size);

    CreateControls();
    SetEscapeId(IDC_CLOSE);
    CentreOnScreen();

    Bind(wxEVT_INIT_DIALOG, &CPositionDlg::OnInitDialogEvent, this);
    Bind(wxEVT_CONTEXT_MENU, &CPositionDlg::OnContextMenu, this);
    Bind(wxEVT_MENU, &CPositionDlg::OnMenuCommand, this, IDM_ABOUTBOX, IDM_ABOUTBOX + 15);
    Bind(wxEVT_PAINT, &CPositionDlg::OnPaint, this);
    Bind(wxEVT_CLOSE_WINDOW, &CPositionDlg::OnCloseWindow, this);
    Bind(wxEVT_TIMER, [this](wxTimerEvent& event) { OnTimer(event.GetId()); });
    Bind(wxEVT_MOTION, [this](wxMouseEvent& event) {
        OnMouseMove(0, event.GetPosition());
        event.Skip();
    });
    Bind(wxEVT_SET_CURSOR, [this](wxSetCursorEvent& event) {
        if (!OnSetCursor(event))
            event.Skip();
    });
    Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& event) {
        OnLButtonDown(0, event.GetPosition());
        event.Skip();
    });
    Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { ApplyLanguage(); }, IDC_ENGLISH);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnOK(); }, IDC_START);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnCancel(); }, IDC_CLOSE);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnHistory(); }, IDC_HISTORY);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { OnHistory(); }, IDM_HISTORY);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { OnSettings(); }, IDM_SETTINGS);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnSettings(); }, IDC_SETTINGS);

    // A user who types a search, or reaches for Start, is about to run one:
    // the browser objects are made meanwhile. Settings filled in at start-up
    // send no text event, so merely opening the program makes none.
    auto prepare = [this](wxEvent& event) {
        PrepareBrowsers();
        event.Skip();
    };
    Bind(wxEVT_TEXT, prepare, IDC_DOMAIN);
    // Answers beside the keywords belong to the domain in the box.
    Bind(
        wxEVT_TEXT,
        [this](wxCommandEvent& event) {
            ClearAnswers();
            event.Skip();
        },
        IDC_DOMAIN);
    for (int n = 0; n < SLOT_COUNT; ++n)
        FindWindow(IDC_RESULT_FIRST + n)->Bind(wxEVT_LEFT_DOWN, [this, n](wxMouseEvent& event) {
            OnResultClick(n);
            event.Skip();
        });
    Bind(wxEVT_TEXT, prepare, IDC_KEYWORD_FIRST, IDC_KEYWORD_FIRST + SLOT_COUNT - 1);
    FindWindow(IDC_START)->Bind(wxEVT_ENTER_WINDOW, prepare);
    FindWindow(IDC_START)->Bind(wxEVT_SET_FOCUS, prepare);
}

CPositionDlg::~CPositionDlg()
{
    OnDestroy();
}

wxRect CPositionDlg::DialogUnitsToPixels(int x, int y, int width, int height)
{
    return wxRect(ConvertDialogToPixels(wxPoint(x, y)), ConvertDialogToPixels(wxSize(width, height)));
}

void CPositionDlg::CreateControls()
{
    auto staticText = [this](int id, const wxRect& rc, const char* text, long style = 0) {
        return new wxStaticText(this, id, U8(text), rc.GetPosition(), rc.GetSize(), style | wxST_NO_AUTORESIZE);
    };
    auto edit = [this](int id, const wxRect& rc) {
        return new wxTextCtrl(this, id, wxString(), rc.GetPosition(), rc.GetSize());
    };

    // The answers before the frames: GTK shows the tooltip of the first of
    // a window's children under the pointer, and a frame made before a
    // label would be that one (a frame has no tooltip).
    wxFont smaller = GetFont();
    smaller.SetFractionalPointSize(smaller.GetFractionalPointSize() - 1);
    for (int n = 0; n < SLOT_COUNT; ++n)
    {
        const wxRect rc = DialogUnitsToPixels(n < 3 ? 370 : 371, RESULT_Y[n], 122, 8);
        new wxStaticText(this, IDC_RESULT_FIRST + n, wxString(), rc.GetPosition(), rc.GetSize(),
                         wxST_NO_AUTORESIZE);
        // The place, overall place and change, a size smaller in the gap
        // below the answer.
        const wxRect rcDetail = DialogUnitsToPixels(n < 3 ? 370 : 371, RESULT_Y[n] + 8, 123, 7);
        auto* detail = new wxStaticText(this, IDC_RESULT_DETAIL_FIRST + n, wxString(),
                                        rcDetail.GetPosition(), rcDetail.GetSize(),
                                        wxST_NO_AUTORESIZE | wxST_ELLIPSIZE_END);
        detail->SetOwnFont(smaller);
    }
    // Then the frames, so that they lie below the controls they enclose.
    new wxStaticBox(this, wxID_ANY, wxString(), DialogUnitsToPixels(87, 271, 408, 29).GetPosition(),
                    DialogUnitsToPixels(87, 271, 408, 29).GetSize());
    // Titled with the market and device; its text follows the language.
    m_boxKeywords = new wxStaticBox(this, IDC_KEYWORD_FRAME, U8("google.de · Desktop"),
                                    DialogUnitsToPixels(87, 62, 408, 198).GetPosition(),
                                    DialogUnitsToPixels(87, 62, 408, 198).GetSize());

    // Controls that take the focus, in tab order.
    m_editDomain = edit(IDC_DOMAIN, DialogUnitsToPixels(165, 70, 195, 14));
    const wxRect rcPages = DialogUnitsToPixels(420, 71, 44, 14);
    const wxString pageItems[] = {"5", "10", "15", "20", "25"};
    m_comboPages = new wxChoice(this, IDC_PAGES, rcPages.GetPosition(), wxSize(rcPages.width, -1), 5, pageItems);
    for (int n = 0; n < SLOT_COUNT; ++n)
        edit(IDC_KEYWORD_FIRST + n, DialogUnitsToPixels(165, KEYWORD_EDIT_Y[n], 195, 14));
    const wxRect rcStart = DialogUnitsToPixels(184, 281, 50, 14);
    auto* start = new wxButton(this, IDC_START, "Start", rcStart.GetPosition(), rcStart.GetSize());
    start->SetDefault();
    const wxRect rcClose = DialogUnitsToPixels(239, 281, 50, 14);
    new wxButton(this, IDC_CLOSE, "Beenden", rcClose.GetPosition(), rcClose.GetSize());
    // Below the buttons' frame at its right end: the frame has no room left.
    // Made in the order of the tab key.
    const wxRect rcSettings = DialogUnitsToPixels(370, 335, 65, 14);
    new wxButton(this, IDC_SETTINGS, "Einstellungen...", rcSettings.GetPosition(), rcSettings.GetSize());
    const wxRect rcHistory = DialogUnitsToPixels(440, 335, 55, 14);
    new wxButton(this, IDC_HISTORY, "Verlauf...", rcHistory.GetPosition(), rcHistory.GetSize());

    // Labels.
    staticText(IDC_LABEL_DOMAIN, DialogUnitsToPixels(92, 74, 69, 8), "Domainname:");
    staticText(IDC_LABEL_BEFORE_PAGES, DialogUnitsToPixels(370, 73, 46, 8), "Abbruch nach");
    staticText(IDC_LABEL_AFTER_PAGES, DialogUnitsToPixels(468, 73, 23, 8), "Seiten");
    for (int n = 0; n < SLOT_COUNT; ++n)
    {
        const std::string label = std::to_string(n + 1) + ". Stichwort";
        staticText(IDC_KEYWORD_LABEL_FIRST + n, DialogUnitsToPixels(n < 5 ? 92 : 93, KEYWORD_LABEL_Y[n], 51, 8),
                   label.c_str());
    }
    const wxRect rcProgress = DialogUnitsToPixels(90, 264, 402, 7);
    m_progress = new wxGauge(this, IDC_PROGRESS, 100, rcProgress.GetPosition(), rcProgress.GetSize(),
                             wxGA_HORIZONTAL | wxBORDER_SIMPLE);
    m_progress->Hide();

    const wxRect rcEnglish = DialogUnitsToPixels(424, 49, 63, 10);
    m_chkEnglish = new wxCheckBox(this, IDC_ENGLISH, "English Version", rcEnglish.GetPosition());
    // GTK draws a squeezed check box wrongly: never below its natural size.
    m_chkEnglish->SetSize(wxSize(std::max(rcEnglish.width, m_chkEnglish->GetBestSize().x), -1));
    const wxRect rcHomepage = DialogUnitsToPixels(385, 283, 62, 12);
    m_btnHomepage = new CHyperlinkButton(this, IDC_HOMEPAGE, "Button1", rcHomepage.GetPosition(), rcHomepage.GetSize());

    staticText(wxID_ANY, DialogUnitsToPixels(99, 307, 391, 19), TRADEMARK_NOTICE);
    staticText(IDC_DESCRIPTION, DialogUnitsToPixels(93, 46, 325, 17),
               DescriptionText(true).c_str());
    staticText(IDC_LABEL_HOMEPAGE, DialogUnitsToPixels(297, 284, 84, 8), "Bitte besuchen Sie unsere Hompage:");
    staticText(wxID_ANY, DialogUnitsToPixels(97, 284, 84, 8), MAKER_NOTICE);
    const wxRect rcBanner = DialogUnitsToPixels(7, 7, 71, 342);
    m_banner = new CBannerStatic(this, IDC_BANNER, "Static", rcBanner.GetPosition(), rcBanner.GetSize());
}

void CPositionDlg::OnInitDialogEvent(wxInitDialogEvent&)
{
    OnInitDialog();
}

bool CPositionDlg::OnInitDialog()
{
    SetIcons(m_hIcon);

    // The inputs of the last session, and the texts in its language.
    LoadSettings();
    ApplyLanguage();

    // The maker's homepage greets every start while online.
    if (InternetGetConnectedState())
        ShellOpen(HOMEPAGE_URL);

    // The program is incomplete without its data file: say so and end.
    const std::string dataFile = CAppEnvironment().m_szAppDir + DATA_FILE_NAME;
    if (!FileExists(dataFile.c_str()))
    {
        const wxString text = wxString::Format(U8(DATA_FILE_MISSING_FORMAT), wxString::FromUTF8(dataFile));
        ShowMessageBox(this, text.utf8_string(), ERROR_CAPTION, wxOK | wxICON_ERROR);
        CallAfter([this] { Close(); });
        return false;
    }

    CentreOnScreen();
    InitBanner();

    // The history file is opened by its own thread when the first answer
    // comes; what goes wrong there is told here.
    m_runner.KeepHistory(CHistoryStore::DefaultPath(),
                         [this, alive = m_lifetime.Watch()](const std::string& reason) {
                             PostToGuiThread([this, alive, reason] {
                                 if (CGuiLifetime::IsAlive(alive))
                                     OnHistoryError(reason);
                             });
                         },
                         m_settings.nPageRetentionDays);

    m_editDomain->SetFocus();
    return true;
}

void CPositionDlg::OnContextMenu(wxContextMenuEvent&)
{
    // GTK has no system menu: the About entry sits in the dialog's own menu.
    const wxString text = U8(ABOUT_MENU_TEXT);
    if (text.empty())
        return;
    wxMenu menu;
    menu.Append(IDM_ABOUTBOX, text);
    const bool german = IsGerman();
    menu.Append(IDM_HISTORY, wxString::FromUTF8(Text("&History...", german)));
    menu.Append(IDM_SETTINGS, wxString::FromUTF8(Text("&Settings...", german)));
    PopupMenu(&menu);
}

void CPositionDlg::OnMenuCommand(wxCommandEvent& event)
{
    OnSysCommand(static_cast<unsigned>(event.GetId()), 0);
}

void CPositionDlg::OnSysCommand(unsigned nID, long)
{
    if ((nID & 0xFFF0) == IDM_ABOUTBOX)
    {
        CAboutDlg about(this);
        about.ShowModal();
        return;
    }
    switch (nID & 0xFFF0)
    {
    case SC_MINIMIZE:
        Iconize(true);
        break;
    case SC_CLOSE:
        Close();
        break;
    default:
        break;
    }
}

void CPositionDlg::OnPaint(wxPaintEvent& event)
{
    if (PLATFORM_PAINTS_MINIMISED && IsIconized())
    {
        wxPaintDC dc(this);
        const wxIcon icon = m_hIcon.GetIcon(wxSize(wxSystemSettings::GetMetric(wxSYS_ICON_X, this),
                                                   wxSystemSettings::GetMetric(wxSYS_ICON_Y, this)));
        const wxSize client = GetClientSize();
        dc.DrawIcon(icon, (client.x - icon.GetWidth() + 1) / 2, (client.y - icon.GetHeight() + 1) / 2);
        return;
    }
    event.Skip();
}

void CPositionDlg::OnHistory()
{
    // Not inside the click: a screen reader's "click" arrives within its
    // request, and the window's own event loop would keep the tool from
    // reading anything of the program until the window closes.
    if (m_bHistoryPending)
        return;
    m_bHistoryPending = true;
    CallAfter([this] {
        ShowHistory();
        m_bHistoryPending = false;
    });
}

void CPositionDlg::OnSettings()
{
    // Later, as the history window, for screen readers.
    if (m_bSettingsPending)
        return;
    m_bSettingsPending = true;
    CallAfter([this] {
        ShowSettings();
        m_bSettingsPending = false;
    });
}

void CPositionDlg::ShowSettings()
{
    CSettingsDlg settings(this, Settings(), IsGerman());
    if (settings.ShowModal() != settings.GetAffirmativeId())
        return;
    // A run under way keeps what it started with; the next one searches so.
    settings.Apply(m_settings);
    StoreSettings();
    ShowSearchText();
}

void CPositionDlg::ShowHistory()
{
    // What this program start has found so far is in the file first.
    DrainHistory(std::chrono::seconds(5));
    const std::string domain = m_strDomain.empty() ? CleanDomain(m_editDomain->GetValue().utf8_string()) : m_strDomain;
    CHistoryDlg history(this, m_runner.History() ? m_runner.History()->Path() : CHistoryStore::DefaultPath(), domain,
                        IsGerman());
    history.ShowModal();
}

void CPositionDlg::PrepareBrowsers()
{
    if (m_bDestroyed || m_bRunning)
        return;
    // Slot 0 also when its box is empty: the first browser object starts
    // the web engine, which is what takes longest.
    m_runner.Prepare(0);
    for (int n = 1; n < SLOT_COUNT; ++n)
        if (!KeywordEdit(n)->GetValue().Trim().Trim(false).empty())
            m_runner.Prepare(n);
}

void CPositionDlg::OnCancel()
{
    OnDestroy();
    EndDialog(wxID_CANCEL);
}

void CPositionDlg::OnCloseWindow(wxCloseEvent&)
{
    OnCancel();
}

void CPositionDlg::OnDestroy()
{
    if (m_bDestroyed)
        return;
    m_bDestroyed = true;
    // No rotation once the dialog is going, no countdown.
    m_timerBanner.Stop();
    m_timerUserWait.Stop();

    // Reports of the run that arrive from now on are dropped.
    m_lifetime.End();
    // Every worker ends at its next look.
    m_runner.Quit();
    // The last chance to keep the inputs: if they cannot be written, the
    // user is shown them.
    StoreSettings(true);
    // Wait for each worker in slot order, serving the GUI calls they may be
    // blocked in, so that they can reach their next look; one still running
    // then gets no more answers from this window. The history stores what
    // it holds queued.
    m_runner.WaitForWorkers(WORKER_END_TIMEOUT);
}
