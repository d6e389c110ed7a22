// Memory blocks for the image code: one owned, contiguous block at a fixed
// address, with a size query and lock/unlock.
// A handle is owned by whoever holds it and released with GlobalFree.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

class CGlobalBlock
{
public:
    CGlobalBlock(const CGlobalBlock&) = delete;
    CGlobalBlock& operator=(const CGlobalBlock&) = delete;

    std::size_t Size() const { return m_size; }
    unsigned char* Data() { return m_data.get(); }
    int LockCount() const { return m_locks; }

private:
    friend CGlobalBlock* GlobalAlloc(unsigned, std::size_t);
    friend void* GlobalLock(CGlobalBlock*);
    friend bool GlobalUnlock(CGlobalBlock*);

    CGlobalBlock(std::unique_ptr<unsigned char[]> data, std::size_t size) : m_data(std::move(data)), m_size(size) {}

    std::unique_ptr<unsigned char[]> m_data;
    std::size_t m_size;
    int m_locks = 0;
};

using HGLOBAL = CGlobalBlock*;

constexpr unsigned GMEM_MOVEABLE = 0x0002;
constexpr unsigned GMEM_ZEROINIT = 0x0040;

// No block is larger than this: sizes read from files must never ask for
// unbounded memory.
constexpr std::size_t GLOBAL_BLOCK_MAX = std::size_t(1) << 28;

// A new block of `bytes` bytes (zeroed with GMEM_ZEROINIT); null when it
// cannot be had, when `bytes` is 0 or larger than GLOBAL_BLOCK_MAX.
HGLOBAL GlobalAlloc(unsigned flags, std::size_t bytes);
// The block's address (it never moves); null for a null handle.
void* GlobalLock(HGLOBAL block);
// True while the block is still locked after this call.
bool GlobalUnlock(HGLOBAL block);
std::size_t GlobalSize(HGLOBAL block);
// Frees the block; returns null.
HGLOBAL GlobalFree(HGLOBAL block);
