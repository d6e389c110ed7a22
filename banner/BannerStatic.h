// The banner picture at the main dialog's left edge: paints its picture,
// or its text when it has none. Mouse input passes through to the parent,
// which handles the hand cursor and the click on the banner.
#pragma once

#include <memory>
#include <string>

#include <wx/window.h>

#include "AccessibleLink.h"
#include "DibImage.h"

class CBannerStatic : public wxWindow
{
public:
    // The area the picture is stretched to, at the top-left corner.
    static constexpr int PICTURE_WIDTH = 79;
    static constexpr int PICTURE_HEIGHT = 550;

    CBannerStatic(wxWindow* parent, int id, const wxString& text, const wxPoint& pos, const wxSize& size);
    ~CBannerStatic() override;

    void SetLabel(const wxString& label) override;
    wxString GetLabel() const override;
    // A static control never takes the focus.
    bool AcceptsFocus() const override { return false; }
    bool AcceptsFocusFromKeyboard() const override { return false; }

    // Takes ownership of `image` (may be null), deleting the one shown.
    // The caller invalidates the control.
    void SetImage(CDibImage* image);
    // Shows a banner entry: its picture (none when null), its link for the
    // click and its tooltip as the name assistive tools read; repaints.
    void ShowEntry(std::unique_ptr<CDibImage> image, const std::string& link, const std::string& tooltip);

    // What assistive tools read as the banner's name: the tooltip of the
    // picture shown now (UTF-8).
    void SetAccessibleName(const std::string& name);
    const CAccessibleLink& Accessible() const { return m_accessible; }

    // The link opened when the user clicks the banner.
    std::string m_strLink;
    // The picture shown, owned; null when there is none.
    CDibImage* m_pImage = nullptr;

    CBannerStatic(const CBannerStatic&) = delete;
    CBannerStatic& operator=(const CBannerStatic&) = delete;

private:
    void OnPaint(wxPaintEvent& event);
    // Hands a mouse event on to the parent in its client coordinates, as a
    // static control without the notify style lets the mouse through.
    void OnMouse(wxMouseEvent& event);

    wxString m_strText;
    // A link for assistive tools; its action opens m_strLink as a click does.
    CAccessibleLink m_accessible;
};
