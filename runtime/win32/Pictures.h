#pragma once

#include "window/Layout.h"

namespace rt::win32 {

// The executable's bitmap resource that holds a picture; none for a box whose
// row has no picture, which then shows the plain face.
constexpr const wchar_t *pictureResource(window::Picture picture)
{
    switch (picture) {
    case window::Picture::A:
        return L"PICTURE_A";
    case window::Picture::B:
        return L"PICTURE_B";
    case window::Picture::None:
        break;
    }
    return nullptr;
}

} // namespace rt::win32
