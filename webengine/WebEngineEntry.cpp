/*
 * Makes a page source and releases it, so the caller owns the pointer.
 */
#include "WebEngine.h"

#include "BrowserPageSource.h"

extern "C" __attribute__((visibility("default"))) IPageSource* trevano_make_page_source(const std::atomic<bool>* quit)
{
    return CBrowserPageSource::Make(*quit).release();
}
