// The search engines the program knows, and the one it searches with. The
// rules' interface (SerpRules.cpp) knows none of them.
#include "SerpRules.h"

#include "GoogleSerp.h"

const CSerpRules& DefaultSerpRules()
{
    return GoogleSerp();
}
