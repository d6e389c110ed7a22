// How the browser objects use the web engine. Ten hidden views that load
// page after page need far less than a browser: these choices, measured
// with the benchmarks (bench/, scripts/bench.sh), cut the memory of a run
// to about a third and make each page cheaper. Each can be switched off
// for a comparison.
#pragma once

// Benchmarks built against older states ask for the two choices below.
#define TREVANO_TUNING_QUIET_AND_READY 1

struct CBrowserTuning
{
    // Every browser object in one web process (each keeps its own view,
    // history and page): one process to start and to fill instead of ten.
    bool bShareWebProcess = true;
    // Views draw without hardware acceleration. Without a GPU (a virtual
    // screen, a remote desktop) the engine would otherwise emulate one in
    // every hidden view, at twice the memory and time per page.
    bool bNoAcceleration = true;
    // No back-forward page cache: a browser object never goes back, and
    // the cache would keep the previous result pages alive in memory.
    bool bNoPageCache = true;
    // The engine's cache model for a document viewer (no memory cache).
    // Off: measured no gain on a run, and real result pages share scripts
    // and styles from page to page.
    bool bDocumentViewerCache = false;
    // Lower memory-pressure thresholds. WebKit takes them here for its
    // network process only (a web process's are fixed with the engine's
    // default context, which wx makes); measured: no effect on a run.
    bool bMemoryPressure = false;
    // Hidden views load no images, fonts, media and pings: a result page is
    // read there, never looked at. A window shown to the user loads them
    // (the page's images fetched then).
    bool bQuietHiddenViews = true;
    // A result page is read as soon as its document is parsed with its
    // result list, the rest of its load stopped (the engine's ReadyScript).
    bool bReadWhenReady = true;
    // With bShareWebProcess: how many web processes the browser objects
    // share, taken in turn (1: all in one); 0, one for each core the
    // program may use, at most four. A real result page keeps its web
    // process busy for a fifth of a second: one process leaves the other
    // cores idle, one per browser object compiles every page's scripts ten
    // times over. Each further process costs about 40 MiB.
    int nWebProcesses = 0;
};

// How many web processes the browser objects share now.
int WebProcessPoolSize();

// Whether pages may be read before their load is complete.
bool ReadsWhenReady();

// Whether the engine has compiled the filter of hidden views (GUI thread);
// until then they load everything.
bool IsHiddenViewFilterReady();

// Replaces the tuning; takes full effect only before the first browser
// object is made (benchmarks compare the choices this way).
void SetBrowserTuning(const CBrowserTuning& tuning);
