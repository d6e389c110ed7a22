/*
 * Offers one dragged address in two forms: a fixed-size block ending in a zero byte, and the
 * formats of wxURLDataObject. The constructor builds both; size and data queries test for the
 * block's format first and pass any other to m_url. Format count, format list and data sizes must
 * agree, because callers size their buffers from them.
 */
#include "LinkDragData.h"

#include <algorithm>
#include <cstring>

const wxDataFormat& UrlClipboardFormat()
{
    static const wxDataFormat format(wxString("UniformResourceLocator"));
    return format;
}

std::vector<char> MakeUrlBlock(const std::string& address)
{
    std::vector<char> block(URL_BLOCK_SIZE, '\0');
    // An address of 5000 bytes is cut to 4096, perhaps inside a UTF-8 character; m_url is built
    // from the whole.
    std::memcpy(block.data(), address.data(), std::min(address.size(), URL_BLOCK_TEXT_MAX));
    block[URL_BLOCK_TEXT_MAX] = '\0';
    return block;
}

CLinkDragData::CLinkDragData(const std::string& address)
    : m_block(MakeUrlBlock(address))
    , m_url(wxString::FromUTF8(address))
{
}

wxDataFormat CLinkDragData::GetPreferredFormat(Direction) const
{
    return UrlClipboardFormat();
}

size_t CLinkDragData::GetFormatCount(Direction dir) const
{
    // Offered only: nothing can be set into it.
    return dir == Get ? 1 + m_url.GetFormatCount(Get) : 0;
}

void CLinkDragData::GetAllFormats(wxDataFormat* formats, Direction dir) const
{
    if (dir != Get)
        return;
    // `formats` needs room for GetFormatCount(Get) entries: one here, the rest from m_url.
    formats[0] = UrlClipboardFormat();
    m_url.GetAllFormats(formats + 1, Get);
}

size_t CLinkDragData::GetDataSize(const wxDataFormat& format) const
{
    if (format == UrlClipboardFormat())
        return m_block.size();
    return m_url.IsSupported(format, Get) ? m_url.GetDataSize(format) : 0;
}

bool CLinkDragData::GetDataHere(const wxDataFormat& format, void* buf) const
{
    if (format == UrlClipboardFormat())
    {
        std::memcpy(buf, m_block.data(), m_block.size());
        return true;
    }
    return m_url.IsSupported(format, Get) && m_url.GetDataHere(format, buf);
}

bool CLinkDragData::SetData(const wxDataFormat&, size_t, const void*)
{
    return false;
}

CEmptyDragData::CEmptyDragData() : wxDataObjectSimple(wxDataFormat(wxString("application/x-trevano-no-data")))
{
}
