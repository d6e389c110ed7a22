// A tooltip that covers rectangles of a window, each with its own text.
#pragma once

#include <string>
#include <vector>

#include <wx/gdicmn.h>

class wxWindow;

// GTK keeps tooltips per widget, not per area, so a tool's text goes to
// every child of its window that lies inside the tool's rectangle; the
// toolkit then shows it as the pointer rests there, with no relaying of
// mouse messages.
class CToolTipCtrl
{
public:
    CToolTipCtrl() = default;

    // Adds tool `id` over `rect` of `window` (client coordinates).
    bool AddTool(wxWindow* window, const std::string& text, const wxRect& rect, unsigned id);
    void SetToolRect(wxWindow* window, unsigned id, const wxRect& rect);
    void UpdateTipText(const std::string& text, wxWindow* window, unsigned id);
    // Inactive tools show nothing.
    void Activate(bool active);
    // The text of a tool; empty when there is no such tool.
    std::string GetToolText(wxWindow* window, unsigned id) const;

private:
    struct Tool
    {
        wxWindow* window;
        unsigned id;
        wxRect rect;
        std::string text;
    };
    Tool* Find(wxWindow* window, unsigned id);
    const Tool* Find(wxWindow* window, unsigned id) const;
    void Apply(const Tool& tool) const;

    std::vector<Tool> m_tools;
    bool m_bActive = false;
};
