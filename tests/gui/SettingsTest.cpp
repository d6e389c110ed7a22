/*
 * Drives the main dialog and its settings window through a profile file on disk, and checks what
 * is shown, what is stored and which search address comes out. A test that needs stored values
 * writes the profile first, because Open is where the dialog loads it; the test then changes
 * controls directly and lets OnDestroy write the values back. Restart chains these steps, so one
 * test can compare what was entered with what a second start loads. The parameterized suites add
 * tables of cases on top of the same fixture, and modal windows are answered by a CModalAnswerer
 * that lives while they may appear.
 */
#include <atomic>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>

#include <sys/stat.h>

#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/spinctrl.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include "DialogFixture.h"
#include "GuiWait.h"
#include "ModalAnswerer.h"
#include "Profile.h"
#include "Resources.h"
#include "SettingsDlg.h"
#include "trevano_config.h"

namespace
{
using namespace std::chrono_literals;

// Keyword and m_dlg can be used once Open has run; WriteProfile and ProfileText work on the file
// alone and need no dialog.
class SettingsTest : public DialogTest
{
protected:
    // Replaces the whole profile. The result of mkdir is ignored because the directory may already
    // exist.
    void WriteProfile(const std::string& text)
    {
        ::mkdir(m_configDir.c_str(), 0755);
        // The stream is a temporary, so it is flushed and closed at the end of this statement and
        // an Open right after it reads the complete text.
        std::ofstream(ProfilePath()) << text;
    }

    // Returns the file byte for byte, so tests can compare order and line ends too. A file that is
    // missing or cannot be read gives an empty string, the same as an empty file.
    std::string ProfileText() const
    {
        std::ifstream in(ProfilePath());
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // The ten keyword boxes have consecutive ids, so n runs from 0 to 9. The cast is unchecked:
    // another n would give a null pointer or a control of another type.
    wxTextCtrl* Keyword(int n) const { return static_cast<wxTextCtrl*>(m_dlg->FindWindow(IDC_KEYWORD_FIRST + n)); }

    // Closes the dialog as the user would and starts the program anew.
    void Restart()
    {
        // OnDestroy writes the profile from the controls, so it has to run before the delete, and
        // Open comes last to load what was written. Control pointers fetched before Restart dangle
        // afterwards.
        m_dlg->OnDestroy();
        delete m_dlg;
        m_dlg = nullptr;
        LeaveGuiCallShutdown();
        Open();
    }
};

TEST_F(SettingsTest, FirstStartShowsTheDefaults)
{
    Open();
    for (int n = 0; n < 10; ++n)
        EXPECT_EQ(Keyword(n)->GetValue(), "") << "keyword " << n;
    EXPECT_EQ(m_dlg->m_editDomain->GetValue(), "");
    // With no profile the page limit is list entry 1, which reads "10"; the stored number is the
    // index, not the count of pages.
    EXPECT_EQ(m_dlg->m_comboPages->GetStringSelection(), "10");
    EXPECT_FALSE(m_dlg->m_chkEnglish->IsChecked());
    EXPECT_EQ(Text(IDC_KEYWORD_LABEL_FIRST), "1. Stichwort:");
}

// One line of the [MAIN] section, what the dialog makes of it at start, and what it writes back
// when closed untouched.
struct StoredCase
{
    const char* what;
    const char* profile;
    int selection;        // shown in the page-limit list, -1 for none
    bool english;         // language at start
    // An index beyond the list is not kept: it loads as no selection and is written back as -1.
    int storedPages;      // NUMPAGES after the next close
    int storedLanguage;   // LANG_US after the next close
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// StoredCase; without it a failing case would be printed as raw bytes.
void PrintTo(const StoredCase& c, std::ostream* os)
{
    *os << c.what;
}

class StoredProfileTest : public SettingsTest, public ::testing::WithParamInterface<StoredCase>
{
};

TEST_P(StoredProfileTest, LoadsAndStoresBack)
{
    const StoredCase& c = GetParam();
    WriteProfile(std::string("[MAIN]\n") + c.profile + "\n");
    Open();
    EXPECT_EQ(m_dlg->m_comboPages->GetSelection(), c.selection);
    EXPECT_EQ(m_dlg->m_chkEnglish->IsChecked(), c.english);
    EXPECT_EQ(Text(IDC_KEYWORD_LABEL_FIRST + 9), c.english ? "Keyword #10:" : "10. Stichwort:")
        << "the first texts are already in the stored language";

    m_dlg->OnDestroy();
    // The fallback 99 matches no expected value, so a key that was not written fails here instead
    // of passing by its default.
    EXPECT_EQ(GetProfileInt("MAIN", "NUMPAGES", 99), c.storedPages);
    EXPECT_EQ(GetProfileInt("MAIN", "LANG_US", 99), c.storedLanguage);
}

// The cases named for their language have no NUMPAGES line and so expect the default index 1; the
// others have no LANG_US line and expect German, stored as 0. Test names are built from the index
// because GoogleTest allows no blanks in them, and the texts in "what" contain some.
INSTANTIATE_TEST_SUITE_P(
    Cases, StoredProfileTest,
    ::testing::Values(StoredCase{"25 pages", "NUMPAGES=4", 4, false, 4, 0},
                      StoredCase{"5 pages", "NUMPAGES=0", 0, false, 0, 0},
                      StoredCase{"index past the list", "NUMPAGES=7", -1, false, -1, 0},
                      StoredCase{"no selection stored", "NUMPAGES=-1", -1, false, -1, 0},
                      StoredCase{"English", "LANG_US=1", 1, true, 1, 1},
                      StoredCase{"any other non-zero language is English", "LANG_US=2", 1, true, 1, 1}),
    [](const ::testing::TestParamInfo<StoredCase>& info) { return "Case" + std::to_string(info.index); });

TEST_F(SettingsTest, WhatWasTypedComesBackAfterARestart)
{
    // Texts that a simple key=value format could damage: outer blanks and a tab, quotes, a
    // backslash, separators and comment signs, non-ASCII letters, a line that looks like a section
    // header, and a lone quote. Entry 5 is longer than what is kept.
    const std::string keywords[10] = {"  red shoes  ",
                                      "\"quoted\" and back\\slash",
                                      "a=b;c#d",
                                      "Müller Straße",
                                      "$HOME %PATH%",
                                      std::string(5000, 'k'),
                                      "",
                                      "\ttab",
                                      "[MAIN]",
                                      "\""};
    Open();
    for (int n = 0; n < 10; ++n)
        Keyword(n)->ChangeValue(wxString::FromUTF8(keywords[n]));
    m_dlg->m_editDomain->ChangeValue("  http://myshop.example/  ");
    m_dlg->m_comboPages->SetSelection(3);
    m_dlg->m_chkEnglish->SetValue(true);

    Restart();
    for (int n = 0; n < 10; ++n)
    {
        // A keyword comes back with at most 4095 characters, so the 5000 typed into box 5 lose
        // their last 905; the others must return unchanged, including their outer blanks.
        const std::string expected = n == 5 ? std::string(4095, 'k') : keywords[n];
        EXPECT_EQ(Keyword(n)->GetValue().utf8_string(), expected) << "keyword " << n;
    }
    EXPECT_EQ(m_dlg->m_editDomain->GetValue(), "  http://myshop.example/  ");
    EXPECT_EQ(m_dlg->m_comboPages->GetStringSelection(), "20");
    EXPECT_TRUE(m_dlg->m_chkEnglish->IsChecked());
}

TEST_F(SettingsTest, EveryKeyIsWrittenAlsoForEmptyKeywords)
{
    Open();
    Keyword(0)->ChangeValue("red shoes");
    Keyword(2)->ChangeValue("blue");
    m_dlg->m_editDomain->ChangeValue("myshop");
    m_dlg->OnDestroy();
    // Compares the whole file, so the order of the keys counts as well. Market, device, pause and
    // parallel loads were not chosen here, and no keys for them are expected.
    EXPECT_EQ(ProfileText(), "[MAIN]\n"
                             "KEY0=red shoes\nKEY1=\nKEY2=blue\nKEY3=\nKEY4=\nKEY5=\nKEY6=\nKEY7=\nKEY8=\nKEY9=\n"
                             "NUMPAGES=1\nURL=myshop\nLANG_US=0\n");
}

TEST_F(SettingsTest, MissingDataFileStoresTheLoadedValuesUnchanged)
{
    // Holds every key in the order the dialog writes them, so an exact comparison is possible. The
    // page index 3 and language 1 differ from the defaults, so defaults written over the loaded
    // values would show up.
    const std::string profile = "[MAIN]\nKEY0=abc\nKEY1=\nKEY2=\nKEY3=\nKEY4=\nKEY5=\nKEY6=\nKEY7=\nKEY8=\nKEY9=xyz\n"
                                "NUMPAGES=3\nURL=http://x\nLANG_US=1\n";
    WriteProfile(profile);
    ::unlink(m_dataFile.c_str());
    // Must exist before RunModal, because a message box that nobody answers would block the test.
    CModalAnswerer answerer(CModalAnswerer::AnswerBoxesWithOk);
    ASSERT_EQ(RunModal(nullptr), wxID_CANCEL);
    EXPECT_EQ(ProfileText(), profile);
}

// A profile that cannot be written (a directory in the file's place, a
// file made read-only): the dialog says so when it closes and shows the
// inputs, so that they are not lost without a word; a read-only file keeps
// what its owner left in it.
struct UnwritableCase
{
    const char* name;
    bool readOnlyFile; // else a directory where the file should be
    bool english;
};

class UnwritableProfileTest : public SettingsTest, public ::testing::WithParamInterface<UnwritableCase>
{
};

TEST_P(UnwritableProfileTest, ClosingTellsAndShowsTheInputs)
{
    const UnwritableCase& c = GetParam();
    ::mkdir(m_configDir.c_str(), 0755);
    if (c.readOnlyFile)
    {
        // The file has to be written before chmod takes the write permission away. Its URL differs
        // from the one typed later, so an overwrite would be noticed.
        WriteProfile(std::string("[MAIN]\nURL=kept.example\nLANG_US=") + (c.english ? "1" : "0") + "\n");
        ASSERT_EQ(::chmod(ProfilePath().c_str(), 0444), 0);
    }
    else
        ::mkdir(ProfilePath().c_str(), 0755);
    // Created before Open, so the count of one below covers start and close together: a box
    // already shown at start would fail the test too.
    CModalAnswerer answerer(CModalAnswerer::AnswerBoxesWithOk);
    Open();
    m_dlg->m_chkEnglish->SetValue(c.english);
    // Setting a wxCheckBox from code sends no event, so the switch of the texts has to be called
    // by hand.
    m_dlg->ApplyLanguage();
    Keyword(0)->ChangeValue("red shoes");
    Keyword(4)->ChangeValue(wxString::FromUTF8("Brötchen"));
    m_dlg->m_editDomain->ChangeValue("myshop.example");
    m_dlg->OnDestroy();
    // An assertion that ends the test, because the next line reads element 0.
    ASSERT_EQ(answerer.Dialogs().size(), 1u) << "one message";
    const std::string& message = answerer.Dialogs()[0].message;
    // The message names the path, then the domain, then the filled keywords; empty ones are left
    // out. Keywords are counted from 1, so box 0 appears as number 1 and box 4 as number 5.
    const std::string expected =
        c.english ? "The inputs could not be saved:\n" + ProfilePath() +
                        "\n\nSo that they are not lost, here they are:\n\nDomain name: myshop.example\n"
                        "Keyword #1: red shoes\nKeyword #5: Brötchen\n"
                  : "Die Eingaben konnten nicht gespeichert werden:\n" + ProfilePath() +
                        "\n\nDamit sie nicht verloren gehen, hier sind sie:\n\nDomainname: myshop.example\n"
                        "1. Stichwort: red shoes\n5. Stichwort: Brötchen\n";
    EXPECT_EQ(message, expected);
    if (c.readOnlyFile)
    {
        EXPECT_EQ(ProfileText(), std::string("[MAIN]\nURL=kept.example\nLANG_US=") + (c.english ? "1" : "0") + "\n")
            << "a read-only file is kept as it was";
    }
}

INSTANTIATE_TEST_SUITE_P(Profiles, UnwritableProfileTest,
                         ::testing::Values(UnwritableCase{"DirectoryInItsPlace", false, false},
                                           UnwritableCase{"ReadOnlyFile", true, false},
                                           UnwritableCase{"ReadOnlyFileInEnglish", true, true}),
                         [](const ::testing::TestParamInfo<UnwritableCase>& info) { return std::string(info.param.name); });

// A profile that can be written says nothing when the dialog closes.
TEST_F(SettingsTest, ClosingWithAWritableProfileSaysNothing)
{
    CModalAnswerer answerer(CModalAnswerer::AnswerBoxesWithOk);
    Open();
    Keyword(0)->ChangeValue("kept");
    m_dlg->OnDestroy();
    // Checked before Restart, which runs OnDestroy a second time on the same dialog; the keyword
    // has to survive both.
    EXPECT_EQ(answerer.Dialogs().size(), 0u);
    Restart();
    EXPECT_EQ(Keyword(0)->GetValue(), "kept");
}

// ---------------------------------------------------------------- addresses

TEST_F(SettingsTest, SearchAddressFollowsTheKeywordBoxAndTheLanguage)
{
    ::unsetenv("TREVANO_SEARCH_HOST_DE");
    ::unsetenv("TREVANO_SEARCH_HOST_INTL");
    // Both host variables are removed beforehand because they replace the built-in hosts, and a
    // value left in the environment would change the expected address.
    Open();
    Keyword(3)->ChangeValue(wxString::FromUTF8("  Müller   Straße "));
    std::string url = "old";
    ASSERT_TRUE(m_dlg->BuildSearchUrl(3, url));
    // Outer blanks are dropped and the run of three inside becomes one plus sign. The letters are
    // escaped as UTF-8 bytes: ü is C3 BC, ß is C3 9F.
    EXPECT_EQ(url, std::string("http://") + TREVANO_SEARCH_HOST_DE +
                       "/search?q=M%C3%BCller+Stra%C3%9Fe&hl=de&lr=lang_de&ie=UTF-8&oe=UTF-8&sa=N");

    // No ApplyLanguage here: the address follows the box as it stands at the moment of the call.
    m_dlg->m_chkEnglish->SetValue(true);
    ASSERT_TRUE(m_dlg->BuildSearchUrl(3, url));
    EXPECT_EQ(url, std::string("http://") + TREVANO_SEARCH_HOST_INTL +
                       "/search?q=M%C3%BCller+Stra%C3%9Fe&ie=UTF-8&oe=UTF-8&sa=N");

    // A keyword of nothing but blanks counts as empty: the call returns false and leaves the
    // caller's string untouched.
    Keyword(4)->ChangeValue(" \t ");
    url = "kept";
    EXPECT_FALSE(m_dlg->BuildSearchUrl(4, url));
    EXPECT_EQ(url, "kept");
}

TEST_F(SettingsTest, WorkersBuildTheAddressThroughTheGuiThread)
{
    ::setenv("TREVANO_SEARCH_HOST_INTL", "127.0.0.1:8080", 1);
    Open();
    Keyword(9)->ChangeValue("c++ tutorial");
    // English texts select the international host, the one overridden above.
    m_dlg->m_chkEnglish->SetValue(true);
    std::string url;
    std::atomic<bool> built{false};
    CWorkerThread worker([&] {
        built = m_dlg->BuildSearchUrl(9, url);
        return 0u;
    });
    // The GUI thread has to keep serving calls while it waits, since the worker reads the controls
    // through it; a plain join here could leave both waiting for each other. url is read after the
    // worker has ended.
    ASSERT_TRUE(WaitForThreadServingGui(worker, 10s));
    ::unsetenv("TREVANO_SEARCH_HOST_INTL");
    ASSERT_TRUE(built);
    // The plus signs of the keyword become %2B because a bare plus stands for a blank in a query.
    // The override may carry a port.
    EXPECT_EQ(url, "http://127.0.0.1:8080/search?q=c%2B%2B+tutorial&ie=UTF-8&oe=UTF-8&sa=N");
}
// ---------------------------------------------------------------- markets

struct MarketCase
{
    const char* name;
    const char* profile; // [MAIN] lines besides the keyword
    const char* address; // of "rote schuhe", after http://
};

// With a known market, its host, language and gl country decide, whatever the language of the
// texts: ch-fr with LANG_US=1 still asks for hl=fr and gl=CH. Without one, the language of the
// texts decides and gl is absent.
const MarketCase MARKET_CASES[] = {
    // No MARKET key, as every profile before markets: the address of then.
    {"NoKeyGerman", "", "www.google.de/search?q=rote+schuhe&hl=de&lr=lang_de&ie=UTF-8&oe=UTF-8&sa=N"},
    {"NoKeyEnglish", "LANG_US=1\n", "www.google.com/search?q=rote+schuhe&ie=UTF-8&oe=UTF-8&sa=N"},
    {"Austria", "MARKET=at\n", "www.google.at/search?q=rote+schuhe&hl=de&gl=AT&lr=lang_de&ie=UTF-8&oe=UTF-8&sa=N"},
    {"SwissFrenchWithEnglishTexts", "MARKET=ch-fr\nLANG_US=1\n",
     "www.google.ch/search?q=rote+schuhe&hl=fr&gl=CH&lr=lang_fr&ie=UTF-8&oe=UTF-8&sa=N"},
    {"UnitedKingdom", "MARKET=co.uk\n", "www.google.co.uk/search?q=rote+schuhe&hl=en&gl=GB&ie=UTF-8&oe=UTF-8&sa=N"},
    // A newer version's market: the language's, until it is chosen anew.
    {"UnknownMarket", "MARKET=xx\n", "www.google.de/search?q=rote+schuhe&hl=de&lr=lang_de&ie=UTF-8&oe=UTF-8&sa=N"},
};

class MarketAddressTest : public SettingsTest, public ::testing::WithParamInterface<MarketCase>
{
};

TEST_P(MarketAddressTest, TheProfilesMarketMakesTheAddress)
{
    ::unsetenv("TREVANO_SEARCH_HOST_DE");
    ::unsetenv("TREVANO_SEARCH_HOST_INTL");
    ::unsetenv("TREVANO_SEARCH_HOST");
    WriteProfile(std::string("[MAIN]\nKEY0=rote schuhe\n") + GetParam().profile);
    Open();
    std::string url;
    ASSERT_TRUE(m_dlg->BuildSearchUrl(0, url));
    // The hosts are set at build time. If they differ from those in the table, the comparison
    // starts at "/search", so the query is still checked.
    if (std::string(TREVANO_SEARCH_HOST_DE) == "www.google.de" && std::string(TREVANO_SEARCH_HOST_INTL) == "www.google.com")
        EXPECT_EQ(url, std::string("http://") + GetParam().address);
    else
        EXPECT_EQ(url.substr(url.find("/search")), std::string(GetParam().address).substr(std::string(GetParam().address).find("/search")));
}

INSTANTIATE_TEST_SUITE_P(Markets, MarketAddressTest, ::testing::ValuesIn(MARKET_CASES),
                         [](const ::testing::TestParamInfo<MarketCase>& info) { return info.param.name; });

TEST_F(SettingsTest, TheSettingsWindowChoosesMarketAndDeviceForTheNextStarts)
{
    WriteProfile("[MAIN]\nKEY0=shoes\nLANG_US=1\n");
    Open();
    EXPECT_EQ(m_dlg->Settings().RunInput().scope.eDevice, EDevice::Desktop);
    int shown = 0;
    // Called for a modal dialog when it opens; the returned id closes it, and dialogs of another
    // type get OK. Expectations in here are EXPECT, because the ASSERT macros return without a
    // value and cannot stand in a lambda that returns an id.
    CModalAnswerer settings([&](wxDialog* dialog) {
        auto* window = dynamic_cast<CSettingsDlg*>(dialog);
        if (window == nullptr)
            return CModalAnswerer::AnswerBoxesWithOk(dialog);
        ++shown;
        EXPECT_EQ(window->GetTitle(), "Settings");
        EXPECT_EQ(window->m_comboMarket->GetSelection(), 0) << "none chosen: by language";
        EXPECT_EQ(window->m_comboDevice->GetStringSelection(), "Desktop computer");
        EXPECT_EQ(window->m_spinPause->GetValue(), 0) << "no pause, as always";
        EXPECT_EQ(window->m_spinParallel->GetValue(), 10);
        window->m_comboMarket->SetStringSelection("United Kingdom (google.co.uk)");
        window->m_comboDevice->SetSelection(1);
        window->m_spinPause->SetValue(2.5);
        window->m_spinParallel->SetValue(3);
        return window->GetAffirmativeId();
    });
    m_dlg->ShowSettings();
    // Without this count the test could pass over the expectations in the lambda if the window
    // never opened.
    EXPECT_EQ(shown, 1);
    // Read before Restart: the choices are in the file as soon as ShowSettings returns, not first
    // when the main dialog closes.
    EXPECT_NE(ProfileText().find("MARKET=co.uk"), std::string::npos) << ProfileText();
    EXPECT_NE(ProfileText().find("DEVICE=mobile"), std::string::npos);
    EXPECT_NE(ProfileText().find("PAUSE=2.5\n"), std::string::npos) << "a point in every locale";
    // The line end is part of the search, so that a value such as 30 would not match.
    EXPECT_NE(ProfileText().find("PARALLEL=3\n"), std::string::npos);
    Restart();
    const CRunInput input = m_dlg->Settings().RunInput();
    EXPECT_EQ(input.scope.strMarket, "co.uk");
    EXPECT_EQ(input.scope.eDevice, EDevice::Mobile);
    // The 2.5 seconds from the window reach the run as 2500 milliseconds.
    EXPECT_EQ(input.pagePause, std::chrono::milliseconds(2500));
    // A limit below ten creates a gate with that capacity; it is asserted because the next line
    // dereferences it.
    ASSERT_NE(input.loadGate, nullptr);
    EXPECT_EQ(input.loadGate->Capacity(), 3);
    EXPECT_EQ(Keyword(0)->GetValue(), "shoes") << "the inputs are kept beside them";
}

TEST_F(SettingsTest, CancelInTheSettingsWindowChangesNothing)
{
    WriteProfile("[MAIN]\nMARKET=at\nDEVICE=mobile\n");
    Open();
    CModalAnswerer settings([&](wxDialog* dialog) {
        auto* window = dynamic_cast<CSettingsDlg*>(dialog);
        if (window == nullptr)
            return CModalAnswerer::AnswerBoxesWithOk(dialog);
        EXPECT_EQ(window->GetTitle(), "Einstellungen");
        EXPECT_EQ(window->m_comboMarket->GetStringSelection().utf8_string(), "Österreich (google.at)");
        EXPECT_EQ(window->m_comboDevice->GetStringSelection().utf8_string(), "Mobiltelefon");
        // Changes a value before leaving through cancel, so that there is something to discard;
        // "at" must still be in force afterwards.
        window->m_comboMarket->SetSelection(0);
        return window->GetEscapeId();
    });
    m_dlg->ShowSettings();
    EXPECT_EQ(m_dlg->Settings().RunInput().scope.strMarket, "at");
    EXPECT_EQ(m_dlg->Settings().RunInput().loadGate, nullptr) << "all ten at once, as always";
    EXPECT_EQ(m_dlg->Settings().RunInput().scope.eDevice, EDevice::Mobile);
}
// The pause as the dialog's language writes a number, shown and typed.
struct PauseCase
{
    const char* name;
    bool german;
    const char* shownFirst; // the stored 0.5
    const char* typed;
    double read;
    const char* shownAfter;
};

// Lets GoogleTest print a case by its name in failure messages.
std::ostream& operator<<(std::ostream& os, const PauseCase& c)
{
    return os << c.name;
}

// Both languages accept comma and point when typing; the language decides just the form shown. In
// German "1.5" is read as 1.5, not as 15, and then rewritten as "1,5".
const PauseCase PAUSE_CASES[] = {
    {"GermanComma", true, "0,5", "2,5", 2.5, "2,5"},
    {"GermanTakesAPointToo", true, "0,5", "1.5", 1.5, "1,5"},
    {"EnglishPoint", false, "0.5", "2.5", 2.5, "2.5"},
    {"EnglishTakesACommaToo", false, "0.5", "1,5", 1.5, "1.5"},
};

class PauseNumberTest : public SettingsTest, public ::testing::WithParamInterface<PauseCase>
{
};

TEST_P(PauseNumberTest, ShownAndReadInTheLanguagesForm)
{
    const PauseCase& c = GetParam();
    WriteProfile(std::string("[MAIN]\nPAUSE=0.5\nLANG_US=") + (c.german ? "0" : "1") + "\n");
    Open();
    // A copy, so Apply below changes this object and not the settings of the main dialog.
    CRunSettings settings = m_dlg->Settings();
    // Lives on the stack as a child of m_dlg and is destroyed when the test body ends. It is
    // opened with Show, not ShowModal, so that the test keeps control and can type into it.
    CSettingsDlg window(m_dlg, settings, c.german);
    window.Show();
    // Simulated keys go to whatever has the focus, so the window must be on screen and the box
    // focused before anything is typed.
    ASSERT_TRUE(WaitFor([&] { return window.m_spinPause->IsShownOnScreen(); }, Seconds(10)));
    EXPECT_EQ(window.m_spinPause->GetTextValue(), c.shownFirst);
    // Typed over the whole text, as a user does.
    window.m_spinPause->SetFocus();
    ASSERT_TRUE(WaitFor([&] { return window.m_spinPause->HasFocus(); }, Seconds(10)));
    wxUIActionSimulator sim;
    // Selects the old text so that typing replaces it; otherwise "2,5" would be inserted into
    // "0,5".
    sim.Char('a', wxMOD_CONTROL);
    sim.Text(c.typed);
    // Key events arrive through the event loop, so the text is awaited. This must come before the
    // tab key, which makes the box rewrite what was typed.
    ASSERT_TRUE(WaitFor([&] { return window.m_spinPause->GetTextValue() == c.typed; }, Seconds(10)))
        << window.m_spinPause->GetTextValue();
    // Read while the box still has the focus: the typed text counts even before the control has
    // taken it over.
    EXPECT_DOUBLE_EQ(window.PauseSeconds(), c.read) << "typed " << c.typed;
    // Written in the language's form once the box is left.
    sim.Char(WXK_TAB);
    EXPECT_TRUE(WaitFor([&] { return window.m_spinPause->GetTextValue() == c.shownAfter; }, Seconds(10)))
        << window.m_spinPause->GetTextValue();
    window.Apply(settings);
    EXPECT_DOUBLE_EQ(settings.dPauseSeconds, c.read);
    window.Hide();
}

INSTANTIATE_TEST_SUITE_P(Languages, PauseNumberTest, ::testing::ValuesIn(PAUSE_CASES),
                         [](const ::testing::TestParamInfo<PauseCase>& info) { return info.param.name; });
} // namespace
