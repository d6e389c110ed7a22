// The data a dragged link offers to drop targets.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include <wx/dataobj.h>

// The named format "UniformResourceLocator", for drop targets that read a
// dragged address from it.
const wxDataFormat& UrlClipboardFormat();

// Size of the block under UrlClipboardFormat(): at most this many bytes of
// the address, then always a zero byte.
constexpr std::size_t URL_BLOCK_TEXT_MAX = 4096;
constexpr std::size_t URL_BLOCK_SIZE = URL_BLOCK_TEXT_MAX + 1;

// The block for `address`: its first URL_BLOCK_TEXT_MAX bytes, zero-filled
// to URL_BLOCK_SIZE. Throws std::bad_alloc when the memory cannot be had.
std::vector<char> MakeUrlBlock(const std::string& address);

// A left drag's data: the block under "UniformResourceLocator" and the whole
// address as a URL (text/uri-list and text on GTK). wxDataObjectComposite
// cannot hold wxURLDataObject, itself a composite on GTK, so this object
// offers the formats of both itself.
class CLinkDragData : public wxDataObject
{
public:
    // Throws std::bad_alloc like MakeUrlBlock.
    explicit CLinkDragData(const std::string& address);

    const std::vector<char>& Block() const { return m_block; }

    wxDataFormat GetPreferredFormat(Direction dir = Get) const override;
    size_t GetFormatCount(Direction dir = Get) const override;
    void GetAllFormats(wxDataFormat* formats, Direction dir = Get) const override;
    size_t GetDataSize(const wxDataFormat& format) const override;
    bool GetDataHere(const wxDataFormat& format, void* buf) const override;
    bool SetData(const wxDataFormat& format, size_t len, const void* buf) override;

private:
    std::vector<char> m_block;
    wxURLDataObject m_url;
};

// A right drag's data: nothing. GTK starts no drag without a format, so it
// announces one private format that holds no bytes and no target takes.
class CEmptyDragData : public wxDataObjectSimple
{
public:
    CEmptyDragData();

    size_t GetDataSize() const override { return 0; }
    bool GetDataHere(void*) const override { return true; }
    bool SetData(size_t, const void*) override { return false; }
};
