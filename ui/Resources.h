// Identifiers and fixed texts of the program's windows.
#pragma once

// Controls of the main dialog.
enum : int
{
    IDC_START = 1, // Start/Stop, the default button
    IDC_CLOSE = 2, // Close
    IDC_PAGES = 1001,
    IDC_LABEL_BEFORE_PAGES = 1032,
    IDC_LABEL_AFTER_PAGES = 1033,
    IDC_PROGRESS = 1034,
    IDC_LABEL_DOMAIN = 1035,
    IDC_ENGLISH = 1036,
    IDC_HOMEPAGE = 1038,
    IDC_DESCRIPTION = 1041,
    IDC_LABEL_HOMEPAGE = 1042,
    IDC_BANNER = 1043,
    IDC_HISTORY = 1050, // opens the history window
    IDC_SETTINGS = 1051, // opens the settings window
    IDC_KEYWORD_FRAME = 1052, // the frame around domain and keywords, titled with the market and device
    IDC_KEYWORD_LABEL_FIRST = 2007, // 2007..2016
    IDC_RESULT_FIRST = 3014,        // 3014..3023
    IDC_RESULT_DETAIL_FIRST = 3030, // 3030..3039: the line under each result
    IDC_KEYWORD_FIRST = 4002,       // 4002..4011
    IDC_DOMAIN = 5000,
};

// The dialog's banner timer, and the tooltip tool over the banner.
constexpr int BANNER_TIMER_ID = 2;
constexpr unsigned BANNER_TOOL_ID = 100;

// The About entry of the dialog's menu; ids 16..31 all mean it.
constexpr int IDM_ABOUTBOX = 0x0010;
constexpr int IDS_ABOUTBOX = 101;
// The history window's entry beside the About entry.
constexpr int IDM_HISTORY = 0x0020;
// The settings window's entry beside it.
constexpr int IDM_SETTINGS = 0x0030;

constexpr const char* DIALOG_TITLE = "Trevano Version 1";
constexpr const char* ABOUT_TITLE = "Info über Trevano";
constexpr const char* ABOUT_MENU_TEXT = "Inf&o über Trevano...";
constexpr const char* ABOUT_VERSION_TEXT = "Trevano Version 1.0";
constexpr const char* MAKER_NOTICE = "© 2026 Trevano-Team";
constexpr const char* TRADEMARK_NOTICE =
    "Die in dieser Software erwähnten Produktbezeichnungen sind z.T. eingetragene Warenzeichen (auch wenn sie "
    "nicht so gekennzeichnet sind) und unterliegen als solche den gesetzlichen Bedingungen.";
constexpr const char* DATA_FILE_NAME = "berechnung1.dat";
constexpr const char* DATA_FILE_MISSING_FORMAT = "Die Datei\n\n'%s'\n\nkonnte nicht gefunden werden!";
constexpr const char* ERROR_CAPTION = "Fehler";
