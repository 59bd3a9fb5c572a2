#pragma once

#include "TiledPicture.h"
#include "window/Layout.h"

#include <array>
#include <optional>

namespace rt::win32 {

// Every picture the layout shows, found in the executable once at start.
class PictureSet {
public:
    // RuntimeError when a picture is not whole.
    PictureSet();

    // The picture a box shows; nullptr for a box whose row has none.
    const TiledPicture *find(window::Picture picture) const;

private:
    std::array<std::optional<TiledPicture>, 3> m_pictures; // by window::Picture
};

} // namespace rt::win32
