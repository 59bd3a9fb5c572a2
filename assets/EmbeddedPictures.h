#pragma once

// Each picture's tiles (TileFormat.h), page-aligned in the program's
// read-only data, where the build puts them (assets/CMakeLists.txt on Linux,
// the Windows part of the top-level CMakeLists.txt).

#include "window/Layout.h"

#include <span>

extern "C" {
extern const unsigned char coordboard_picture_a_tiles[], coordboard_picture_a_tiles_end[];
extern const unsigned char coordboard_picture_b_tiles[], coordboard_picture_b_tiles_end[];
}

namespace assets {

// The tiles of the picture a box shows; none for a box whose row has none.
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

} // namespace assets
