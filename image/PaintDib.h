// Drawing a DIB image on a wx device context.
#pragma once

#include <wx/gdicmn.h>
#include <wx/image.h>

class CDibImageBase;
class wxDC;

// The image's pixels as a wxImage: 1, 4 and 8 bits with palette, 16 and 32
// bits plain or with colour masks, 24 bits. An invalid image when there is
// nothing to convert.
wxImage DibToImage(const CDibImageBase& image);

// Draws the source rectangle of the image (y measured from the bottom row,
// as in a bottom-up DIB) stretched to the destination rectangle. False for a
// null DC, an empty image or empty rectangles.
bool PaintDibImage(wxDC* dc, const wxRect& dst, const wxRect& src, const CDibImageBase* image);
