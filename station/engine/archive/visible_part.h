// The piece of the viewer's picture that is on the screen, as a picture of its own: what the
// print and both exports of the recording viewer take.
#pragma once

#include "jpeg_picture.h"

#include <optional>

namespace archive {

// How the viewer shows its picture: the zoom factor and the pan centre, in pixels of the
// stored picture.
struct PictureView {
    double Zoom = 1.0;
    double PanX = 0;
    double PanY = 0;
};

// The visible part of `shown` (W x H): a 24-bit picture of trunc(W / Zoom) by trunc(H / Zoom)
// (a 768 x 288 picture, whose rows are one field, twice that height) stretched from the source
// rectangle centred on the pan centre. Source pixels outside the picture read black. Nothing
// when the piece would have no pixel (a zoom larger than a side of the picture, a zoom that is
// not a positive number) or would exceed the picture size limits of jpeg_picture.h.
std::optional<Picture> VisiblePart(const Picture& shown, const PictureView& view);

} // namespace archive
