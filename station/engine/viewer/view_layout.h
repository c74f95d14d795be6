// The picture of the recording viewer laid out in its panel (zoom and pan centre), the red
// frame around the zone of an alarm record, and the midpoint of the time search's bisection.
#pragma once

#include "archive/archive_files.h"
#include "archive/jpeg_picture.h"

#include <cstdint>

namespace station {

inline constexpr double kZoomMin = 1.0;
inline constexpr double kZoomMax = 4.0;
inline constexpr double kZoomStep = 0.1;

// Where the picture control stands in the panel, in panel pixels.
struct ImageRect {
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
    bool operator==(const ImageRect&) const = default;
};

// ImageReShow: the picture control of a W x H picture in a PW x PH panel at `zoom`, centred on
// (panX, panY) in picture pixels and held inside the panel; a pan centre that had to move is
// written back. Nothing changes when W or H is not positive.
void LayOutImage(int w, int h, int pw, int ph, double zoom, double& panX, double& panY,
                 ImageRect& image);

// A click on the picture control at (x, y): the picture pixel under it becomes the pan centre.
void PanAtClick(int x, int y, int w, int h, const ImageRect& image, double& panX, double& panY);

// The two-pixel red frame around the record's zone (centre and size per mille of the picture),
// computed in 64 bits and held inside the picture.
void DrawZoneFrame(archive::Picture& picture, const archive::FrameRecord& record);

// (low + high) div 2, truncating, without overflow.
std::int64_t Midpoint(std::int64_t low, std::int64_t high);

} // namespace station
