// A thin file class: read returning a count, write throwing on failure,
// seek, position.
#pragma once

#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>

class CFileError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

class CFile
{
public:
    enum class Mode
    {
        Read,
        Create, // truncates or creates, for writing
    };
    enum class From
    {
        Begin,
        Current,
    };

    CFile() = default;
    ~CFile() { Close(); }
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;

    bool Open(const char* path, Mode mode);
    // Reads from a copy of `size` bytes in memory (tests and fuzzing).
    bool OpenMemory(const void* data, std::size_t size);
    void Close();
    bool IsOpen() const { return m_file != nullptr; }

    // Bytes actually read; 0 at the end or on an error.
    std::size_t Read(void* buffer, std::size_t count);
    // Throws CFileError when not every byte could be written.
    void Write(const void* buffer, std::size_t count);
    // The new position; throws CFileError when the seek fails.
    std::int64_t Seek(std::int64_t offset, From from);
    std::int64_t GetPosition() const;

private:
    std::FILE* m_file = nullptr;
    std::string m_memory;
};
