// The banner list file: one entry per line, fields separated by ';'.
#pragma once

#include <string>
#include <vector>

// The name of the list file in the application directory.
constexpr const char* BANNER_LIST_FILE_NAME = "banner1.txt";

// Fields of an entry, counted from 1 as people write the file.
enum : std::size_t
{
    BANNER_FIELD_PICTURE = 2,
    BANNER_FIELD_LINK = 3,
    BANNER_FIELD_DISPLAY_TIME = 4,
    BANNER_FIELD_TOOLTIP = 6,
    BANNER_MIN_FIELDS = 7,
};

// The shortest delay a timer can wait; a display time below it waits this long.
constexpr long BANNER_MIN_DELAY_MS = 10;

// The file's bytes as UTF-8 text: kept as they are when they are valid
// UTF-8, else read as Windows-1252 (files written on Windows).
std::string BannerTextToUtf8(const std::string& bytes);

// The accepted entries of the list text, in file order: CRs removed, split
// at LFs, each line trimmed; a line is kept, trimmed as a whole, when it has
// at least seven fields. The text ends at its first NUL byte.
std::vector<std::string> ParseBannerList(std::string text);

// Reads and parses the list file. False, with `entries` empty, when the file
// cannot be read.
bool ReadBannerListFile(const std::string& path, std::vector<std::string>& entries);

// The fields of one entry, spaces around each removed.
std::vector<std::string> SplitBannerEntry(std::string entry);

// Field `number` (from 1) of the split entry; empty when the entry is shorter.
std::string BannerField(const std::vector<std::string>& fields, std::size_t number);

// The picture's path: the directory without its trailing '/'s, one '/', the
// name. An empty directory stays empty.
std::string BannerPicturePath(const std::string& appDir, const std::string& name);

// A display time field read as atol reads it (leading blanks and a sign,
// then the digits up to the first other character; none reads as 0), as a
// timer delay in milliseconds: at least BANNER_MIN_DELAY_MS; negative values
// and values beyond a signed 32-bit count wait the longest delay a timer
// takes.
long BannerDisplayTime(const std::string& field);
