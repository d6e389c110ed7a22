/*
 * Wraps one C stream that reads or writes a disk file, or reads a private copy of memory; opening
 * again first closes what was open.
 */
#include "File.h"

bool CFile::Open(const char* path, Mode mode)
{
    Close();
    m_file = std::fopen(path, mode == Mode::Read ? "rb" : "wb");
    return m_file != nullptr;
}

bool CFile::OpenMemory(const void* data, std::size_t size)
{
    Close();
    m_memory.assign(static_cast<const char*>(data), size);
    // fmemopen refuses an empty buffer: one spare byte that is never read.
    m_memory.push_back('\0');
    // The stream reads straight from m_memory, so that string must stay unchanged until Close. For
    // size 0 the length is 1, and the seek to the end makes the first Read return 0.
    m_file = ::fmemopen(m_memory.data(), size == 0 ? 1 : size, "rb");
    if (m_file != nullptr && size == 0)
        std::fseek(m_file, 0, SEEK_END);
    return m_file != nullptr;
}

void CFile::Close()
{
    if (m_file != nullptr)
        std::fclose(m_file);
    m_file = nullptr;
    m_memory.clear();
}

std::size_t CFile::Read(void* buffer, std::size_t count)
{
    if (m_file == nullptr || count == 0)
        return 0;
    return std::fread(buffer, 1, count, m_file);
}

void CFile::Write(const void* buffer, std::size_t count)
{
    // Flushing every time lets a full disk fail this call, not a later one.
    if (m_file == nullptr || std::fwrite(buffer, 1, count, m_file) != count || std::fflush(m_file) != 0)
        throw CFileError("write failed");
}

std::int64_t CFile::Seek(std::int64_t offset, From from)
{
    if (m_file == nullptr || ::fseeko(m_file, offset, from == From::Begin ? SEEK_SET : SEEK_CUR) != 0)
        throw CFileError("seek failed");
    return GetPosition();
}

std::int64_t CFile::GetPosition() const
{
    return m_file != nullptr ? ::ftello(m_file) : -1;
}
