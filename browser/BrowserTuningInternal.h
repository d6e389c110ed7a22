// The browser objects' side of the tuning (GUI thread, WebKit types).
#pragma once

typedef struct _WebKitWebView WebKitWebView;
typedef void* gpointer;

// Engine-wide choices; once, before the first view is made.
void TuneWebEngine();

// Around the making of one view: gives it its settings from the start, and
// relates it to the view whose web process the browser objects share, or
// makes it that view.
class CSharedProcessScope
{
public:
    CSharedProcessScope();
    ~CSharedProcessScope();
    CSharedProcessScope(const CSharedProcessScope&) = delete;
    CSharedProcessScope& operator=(const CSharedProcessScope&) = delete;
    // The view has been made.
    void Made(WebKitWebView* view);

private:
    gpointer m_pAnchor = nullptr;
};

// Choices for one view already made.
void TuneView(WebKitWebView* view);

// Whether the view is hidden from the user now (its loads kept quiet) or
// shown (everything loads); GUI thread. Before the engine has compiled its
// filter, hidden views load everything.
void SetViewHidden(WebKitWebView* view, bool hidden);
