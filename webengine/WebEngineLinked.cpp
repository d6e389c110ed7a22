/*
 * Supplies page sources by giving out the address of their factory function.
 */
#include "WebEngine.h"

#include "BrowserPageSource.h"

PageSourceFactory BrowserPageSources()
{
    return &CBrowserPageSource::Make;
}
