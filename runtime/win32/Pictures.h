#pragma once

#include "window/Layout.h"

#include <span>

// Each picture's tiles (assets/TileFormat.h), page-aligned in the
// executable's section of them; the build makes them from the JPEGs.
extern "C" {
extern const unsigned char coordboard_picture_a_tiles[], coordboard_picture_a_tiles_end[];
extern const unsigned char coordboard_picture_b_tiles[], coordboard_picture_b_tiles_end[];
}

namespace rt::win32 {

// The tiles of the picture a box shows; none for a box whose row has no
// picture, which then shows the plain face.
inline std::span<const unsigned char> pictureTiles(window::Picture picture)
{
    switch (picture) {
    case window::Picture::A:
        return {coordboard_picture_a_tiles, coordboard_picture_a_tiles_end};
    case window::Picture::B:
        return {coordboard_picture_b_tiles, coordboard_picture_b_tiles_end};
    case window::Picture::None:
        break;
    }
    return {};
}

} // namespace rt::win32
