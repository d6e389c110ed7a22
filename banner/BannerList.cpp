/*
 * Turns the bytes of a banner list file into entries and reads single values out of them.
 * ReadBannerListFile loads the bytes, BannerTextToUtf8 settles their encoding, and ParseBannerList
 * cuts them into lines and keeps those with enough fields. Entries stay whole lines;
 * SplitBannerEntry takes one apart later, and BannerField picks from the result by a number
 * counted from 1. The remaining helpers turn such fields into a picture path and a timer delay.
 * Nothing is cached between calls.
 */
#include "BannerList.h"

#include <climits>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "TokenSplitter.h"

namespace
{
// The longest delay a timer takes; longer and negative ones are cut to it.
constexpr long MAX_DELAY_MS = 0x7FFFFFFF;

bool IsContinuation(unsigned char c)
{
    // Continuation bytes have the bit pattern 10xxxxxx.
    return (c & 0xC0) == 0x80;
}

bool IsValidUtf8(const std::string& text)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    while (p < end)
    {
        const unsigned char c = *p;
        std::size_t length = 0;
        std::uint32_t code = 0;
        if (c < 0x80)
        {
            ++p;
            continue;
        }
        // 0xC0 and 0xC1 could only start overlong forms of ASCII, so they fall through to the
        // rejection.
        if (c >= 0xC2 && c <= 0xDF)
        {
            length = 2;
            code = c & 0x1F;
        }
        else if (c >= 0xE0 && c <= 0xEF)
        {
            length = 3;
            code = c & 0x0F;
        }
        else if (c >= 0xF0 && c <= 0xF4)
        {
            length = 4;
            code = c & 0x07;
        }
        else
        {
            return false;
        }
        // Must come before the loop, which reads p[1] to p[length - 1]; a sequence cut off at the
        // end is invalid.
        if (static_cast<std::size_t>(end - p) < length)
            return false;
        for (std::size_t i = 1; i < length; ++i)
        {
            if (!IsContinuation(p[i]))
                return false;
            // Each byte adds six bits: E2 82 AC goes from 0x02 to 0x82 to 0x20AC, the euro sign.
            code = (code << 6) | (p[i] & 0x3F);
        }
        // Overlong forms, UTF-16 surrogates and code points past U+10FFFF.
        if ((length == 3 && code < 0x800) || (length == 4 && (code < 0x10000 || code > 0x10FFFF)) ||
            (code >= 0xD800 && code <= 0xDFFF))
            return false;
        p += length;
    }
    return true;
}

// Windows-1252 at 0x80..0x9F; the five unassigned bytes become the C1
// control characters of the same value, so that no byte is lost.
const std::uint16_t CP1252_HIGH[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Writes at most three bytes, so the code must stay below 0x10000. The caller keeps to that: its
// codes come from a 16-bit table or a single byte.
void AppendUtf8(std::string& out, std::uint32_t code)
{
    if (code < 0x80)
    {
        out += static_cast<char>(code);
    }
    else if (code < 0x800)
    {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
    else
    {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}
} // namespace

std::string BannerTextToUtf8(const std::string& bytes)
{
    // Text is judged as a whole: one invalid sequence makes every byte of the file be read as
    // Windows-1252. Pure ASCII passes here and reads the same either way.
    if (IsValidUtf8(bytes))
        return bytes;
    std::string out;
    out.reserve(bytes.size() * 2);
    for (char c : bytes)
    {
        const auto byte = static_cast<unsigned char>(c);
        // Only this range differs from Latin-1, where byte and code point are equal: 0x80 becomes
        // 0x20AC, while 0xE4 stays 0xE4 and is written as C3 A4.
        if (byte >= 0x80 && byte <= 0x9F)
            AppendUtf8(out, CP1252_HIGH[byte - 0x80]);
        else
            AppendUtf8(out, byte);
    }
    return out;
}

std::vector<std::string> ParseBannerList(std::string text)
{
    std::string withoutCr;
    withoutCr.reserve(text.size());
    for (char c : text)
    {
        if (c != '\r')
            withoutCr += c;
    }

    std::vector<std::string> entries;
    CTokenSplitter lines(withoutCr, '\n', true, false);
    for (std::string& line : lines.m_arrPieces)
    {
        // Splitting trims the line itself of white space at both ends.
        CTokenSplitter fields(line, ';', true, false);
        if (fields.m_arrPieces.size() >= BANNER_MIN_FIELDS)
            entries.push_back(line);
    }
    return entries;
}

bool ReadBannerListFile(const std::string& path, std::vector<std::string>& entries)
{
    // Cleared first, so that each failing return below leaves the list empty.
    entries.clear();
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    std::string bytes;
    try
    {
        // A directory opens, then fails on the first read by throwing.
        bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    catch (const std::exception&)
    {
        return false;
    }
    if (file.bad())
        return false;
    entries = ParseBannerList(BannerTextToUtf8(bytes));
    return true;
}

std::vector<std::string> SplitBannerEntry(std::string entry)
{
    CTokenSplitter fields(entry, ';', true, false);
    return fields.m_arrPieces;
}

std::string BannerField(const std::vector<std::string>& fields, std::size_t number)
{
    // Zero is caught here because number - 1 would wrap around to a huge index.
    if (number == 0 || number > fields.size())
        return std::string();
    return fields[number - 1];
}

std::string BannerPicturePath(const std::string& appDir, const std::string& name)
{
    std::string dir = appDir;
    if (!dir.empty())
    {
        // A directory of "/" is emptied by this loop and gets its slash back below, so the root
        // still works.
        while (!dir.empty() && dir.back() == '/')
            dir.pop_back();
        dir += '/';
    }
    return dir + name;
}

long BannerDisplayTime(const std::string& field)
{
    std::size_t i = 0;
    while (i < field.size() && (field[i] == ' ' || (field[i] >= '\t' && field[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < field.size() && (field[i] == '+' || field[i] == '-'))
        negative = field[i++] == '-';
    long long value = 0;
    for (; i < field.size() && field[i] >= '0' && field[i] <= '9'; ++i)
    {
        value = value * 10 + (field[i] - '0');
        // Checked after each digit, so value is at most MAX_DELAY_MS before the next
        // multiplication and cannot overflow however many digits follow.
        if (value > MAX_DELAY_MS)
            return MAX_DELAY_MS;
    }
    // "-5" waits the longest delay, but "-0" counts as zero and gets the shortest.
    if (negative && value != 0)
        return MAX_DELAY_MS;
    return value < BANNER_MIN_DELAY_MS ? BANNER_MIN_DELAY_MS : static_cast<long>(value);
}
