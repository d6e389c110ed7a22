#include "BrowserProfile.h"

#include <glib.h>
#include <webkit2/webkit2.h>

#include "XdgDirs.h"

namespace
{
// The store the engine uses now; empty until it is set.
std::string g_strCookieFile;
} // namespace

std::string BrowserProfileDir()
{
    // Read each time (not GLib's cached value), so that a changed
    // environment takes effect.
    return XdgDataHome() + "/trevano";
}

std::string BrowserCookieFile()
{
    return BrowserProfileDir() + "/cookies.sqlite";
}

bool UseLastingBrowserProfile()
{
    const std::string dir = BrowserProfileDir();
    const std::string file = dir + "/cookies.sqlite";
    if (file == g_strCookieFile)
        return true;
    // Private: the cookies are the user's sign-ins and choices.
    if (g_mkdir_with_parents(dir.c_str(), 0700) != 0)
        return false;
    WebKitCookieManager* cookies = webkit_web_context_get_cookie_manager(webkit_web_context_get_default());
    webkit_cookie_manager_set_persistent_storage(cookies, file.c_str(), WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
    g_strCookieFile = file;
    return true;
}
