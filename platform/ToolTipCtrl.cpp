/*
 * Keeps a list of tools and carries their texts to the child windows inside their rectangles. A
 * change is stored in the tool first and then applied to the children; until Activate(true) the
 * texts are only kept.
 */
#include "ToolTipCtrl.h"

#include <wx/window.h>

bool CToolTipCtrl::AddTool(wxWindow* window, const std::string& text, const wxRect& rect, unsigned id)
{
    // Window and id together name a tool, so a second one with the same pair is refused.
    if (window == nullptr || Find(window, id) != nullptr)
        return false;
    m_tools.push_back(Tool{window, id, rect, text});
    Apply(m_tools.back());
    return true;
}

void CToolTipCtrl::SetToolRect(wxWindow* window, unsigned id, const wxRect& rect)
{
    if (Tool* tool = Find(window, id))
    {
        tool->rect = rect;
        Apply(*tool);
    }
}

void CToolTipCtrl::UpdateTipText(const std::string& text, wxWindow* window, unsigned id)
{
    if (Tool* tool = Find(window, id))
    {
        tool->text = text;
        Apply(*tool);
    }
}

void CToolTipCtrl::Activate(bool active)
{
    m_bActive = active;
    for (const Tool& tool : m_tools)
        Apply(tool);
}

std::string CToolTipCtrl::GetToolText(wxWindow* window, unsigned id) const
{
    const Tool* tool = Find(window, id);
    return tool ? tool->text : std::string();
}

CToolTipCtrl::Tool* CToolTipCtrl::Find(wxWindow* window, unsigned id)
{
    for (Tool& tool : m_tools)
    {
        if (tool.window == window && tool.id == id)
            return &tool;
    }
    return nullptr;
}

const CToolTipCtrl::Tool* CToolTipCtrl::Find(wxWindow* window, unsigned id) const
{
    return const_cast<CToolTipCtrl*>(this)->Find(window, id);
}

void CToolTipCtrl::Apply(const Tool& tool) const
{
    // Reaches the children the window has now; one added or moved later gets its text at the next
    // Apply.
    for (wxWindow* child : tool.window->GetChildren())
    {
        if (child->IsTopLevel())
            continue;
        // A child must lie wholly inside the rectangle to get the text; one that only overlaps it
        // loses its tooltip.
        if (m_bActive && !tool.text.empty() && tool.rect.Contains(child->GetRect()))
            child->SetToolTip(wxString::FromUTF8(tool.text));
        else if (tool.rect.Intersects(child->GetRect()))
            child->UnsetToolTip();
    }
}
