/*
 * Hands out heap blocks, zeroed on request, behind a handle. The lock count does not guard the
 * address, which stays valid until GlobalFree.
 */
#include "GlobalBlock.h"

#include <new>

HGLOBAL GlobalAlloc(unsigned flags, std::size_t bytes)
{
    if (bytes == 0 || bytes > GLOBAL_BLOCK_MAX)
        return nullptr;
    std::unique_ptr<unsigned char[]> data((flags & GMEM_ZEROINIT) ? new (std::nothrow) unsigned char[bytes]()
                                                                  : new (std::nothrow) unsigned char[bytes]);
    if (!data)
        return nullptr;
    // If this allocation fails the constructor never runs, so data still owns the bytes and frees
    // them.
    return new (std::nothrow) CGlobalBlock(std::move(data), bytes);
}

void* GlobalLock(HGLOBAL block)
{
    if (block == nullptr)
        return nullptr;
    ++block->m_locks;
    return block->m_data.get();
}

bool GlobalUnlock(HGLOBAL block)
{
    if (block == nullptr || block->m_locks == 0)
        return false;
    // After two locks the first unlock gives true, the second false.
    return --block->m_locks > 0;
}

std::size_t GlobalSize(HGLOBAL block)
{
    return block != nullptr ? block->Size() : 0;
}

HGLOBAL GlobalFree(HGLOBAL block)
{
    delete block;
    return nullptr;
}
