#include "WebEngine.h"

#include <cstdio>
#include <mutex>
#include <string>

#include <dlfcn.h>

#include "AppEnvironment.h"
#include "GuiCall.h"

namespace
{
using MakeFn = IPageSource* (*)(const std::atomic<bool>*);

// Loads the module beside the program once, on the GUI thread: its wx and
// WebKit parts register themselves as they load. Null when it cannot be
// loaded; the reason goes to stderr once, and every search of the session
// then ends without an answer instead of the program ending.
MakeFn LoadModule()
{
    static std::mutex mutex;
    static bool tried = false;
    static MakeFn make = nullptr;
    std::lock_guard<std::mutex> lock(mutex);
    if (tried)
        return make;
    std::string error;
    make = CallOnGuiThread([&error]() -> MakeFn {
        const std::string path = CAppEnvironment().m_szAppDir + TREVANO_WEB_MODULE_FILE;
        // RTLD_NOW: a missing symbol is an error here, not a crash later.
        void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (module == nullptr)
        {
            const char* reason = ::dlerror();
            error = reason != nullptr ? reason : path;
            return nullptr;
        }
        auto* entry = reinterpret_cast<MakeFn>(::dlsym(module, TREVANO_WEB_MODULE_ENTRY));
        if (entry == nullptr)
            error = path + ": no " TREVANO_WEB_MODULE_ENTRY;
        return entry; // the module stays loaded for the program's life
    });
    tried = true;
    if (make == nullptr)
        std::fprintf(stderr, "trevano: the web engine could not be loaded: %s\n", error.c_str());
    return make;
}
} // namespace

PageSourceFactory BrowserPageSources()
{
    return [](const std::atomic<bool>& quit) -> std::unique_ptr<IPageSource> {
        const MakeFn make = LoadModule();
        return std::unique_ptr<IPageSource>(make != nullptr ? make(&quit) : nullptr);
    };
}
