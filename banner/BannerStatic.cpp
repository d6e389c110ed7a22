#include "BannerStatic.h"

#include <wx/dcclient.h>

#include "PaintDib.h"
#include "Shell.h"
#include "trevano_config.h"

CBannerStatic::CBannerStatic(wxWindow* parent, int id, const wxString& text, const wxPoint& pos,
                             const wxSize& size)
    : wxWindow(parent, id, pos, size, wxBORDER_NONE | wxFULL_REPAINT_ON_RESIZE)
    , m_strLink(HOMEPAGE_URL)
    , m_strText(text)
{
    // Painted on the parent's background, as a static control is.
    SetBackgroundColour(parent->GetBackgroundColour());
    Bind(wxEVT_PAINT, &CBannerStatic::OnPaint, this);
    for (const wxEventTypeTag<wxMouseEvent>& type :
         {wxEVT_MOTION, wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_LEFT_DCLICK, wxEVT_RIGHT_DOWN, wxEVT_RIGHT_UP,
          wxEVT_RIGHT_DCLICK, wxEVT_MIDDLE_DOWN, wxEVT_MIDDLE_UP, wxEVT_MIDDLE_DCLICK})
        Bind(type, &CBannerStatic::OnMouse, this);
    m_accessible.Attach(this, [this] { ShellOpen(m_strLink); });
}

CBannerStatic::~CBannerStatic()
{
    delete m_pImage;
    m_pImage = nullptr;
}

void CBannerStatic::SetLabel(const wxString& label)
{
    m_strText = label;
    Refresh();
}

wxString CBannerStatic::GetLabel() const
{
    return m_strText;
}

void CBannerStatic::SetAccessibleName(const std::string& name)
{
    m_accessible.SetName(name);
}

void CBannerStatic::SetImage(CDibImage* image)
{
    if (image != m_pImage)
        delete m_pImage;
    m_pImage = image;
}

void CBannerStatic::ShowEntry(std::unique_ptr<CDibImage> image, const std::string& link, const std::string& tooltip)
{
    SetImage(image.release());
    // Repaints with the new picture, or with none when it did not decode.
    Refresh(true);
    m_strLink = link;
    SetAccessibleName(tooltip);
}

void CBannerStatic::OnPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    if (m_pImage == nullptr)
    {
        // What a plain static control shows: its text, left-aligned at the top.
        dc.SetFont(GetFont());
        dc.SetTextForeground(GetForegroundColour());
        dc.DrawText(m_strText, 0, 0);
        return;
    }
    // The whole picture, stretched to the banner area whatever its own size;
    // the strip beyond it keeps the erased background.
    PaintDibImage(&dc, wxRect(0, 0, PICTURE_WIDTH, PICTURE_HEIGHT),
                  wxRect(0, 0, m_pImage->m_nWidth, m_pImage->m_nHeight), m_pImage);
}

void CBannerStatic::OnMouse(wxMouseEvent& event)
{
    event.Skip();
    wxWindow* parent = GetParent();
    if (parent == nullptr)
        return;
    wxMouseEvent relayed(event);
    relayed.SetPosition(event.GetPosition() + GetPosition());
    relayed.SetEventObject(parent);
    relayed.SetId(parent->GetId());
    parent->GetEventHandler()->ProcessEvent(relayed);
}
