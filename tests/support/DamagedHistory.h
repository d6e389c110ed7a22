// A history file damaged inside, as a disk or an editor damages one: its
// second page (a table's, behind the header page) written over with junk,
// the file's length and its header left as they were.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

inline void WriteJunkOverSecondPage(const std::string& path)
{
    const std::size_t pageSize = 4096; // SQLite's default, which the store keeps
    ASSERT_GE(std::filesystem::file_size(path), 3 * pageSize) << "a file of a few pages";
    std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
    file.seekp(static_cast<std::streamoff>(pageSize));
    const std::string junk(pageSize, 'x');
    file.write(junk.data(), static_cast<std::streamsize>(junk.size()));
    ASSERT_TRUE(file.flush());
}
