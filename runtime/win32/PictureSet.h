#pragma once

#include "ResourcePicture.h"
#include "window/Layout.h"

#include <windows.h>

#include <array>
#include <optional>

namespace rt::win32 {

// Every picture the layout shows, found in the executable once at start.
class PictureSet {
public:
    // RuntimeError when a picture is missing or unusable.
    explicit PictureSet(HINSTANCE instance);

    // The picture a box shows; nullptr for a box whose row has none.
    const ResourcePicture *find(window::Picture picture) const;

private:
    std::array<std::optional<ResourcePicture>, 3> m_pictures; // by window::Picture
};

} // namespace rt::win32
