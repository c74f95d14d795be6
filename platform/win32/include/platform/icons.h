// The pictures behind the icons LoadIconA hands out, for the window system's side (a dialog
// host shows a dialog's WM_SETICON icon as its window icon).
#pragma once

#include "win32/types.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace platform {

struct IconPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> argb; // 0xAARRGGBB, rows from the top
};

// The picture of an icon LoadIconA gave; nullopt for any other handle.
std::optional<IconPicture> icon_picture(HICON icon);

} // namespace platform
