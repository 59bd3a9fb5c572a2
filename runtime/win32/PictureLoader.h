#pragma once

#include "Bitmap.h"
#include "PixelLayout.h"
#include "window/Layout.h"

#include <windows.h>

#include <array>
#include <string>

namespace rt::win32 {

// Decodes every picture the layout shows on a thread of its own, started at
// once, so that loading COM and WIC and decoding overlap building the window
// instead of delaying it. wait() hands the pictures over before the first
// show. Each picture is decoded only as far as the largest box showing it
// reaches: the rest is never seen.
class PictureLoader {
public:
    // Throws RuntimeError when no thread can be started.
    PictureLoader(HINSTANCE instance, const PixelLayout &pixels);
    ~PictureLoader();

    PictureLoader(const PictureLoader &) = delete;
    PictureLoader &operator=(const PictureLoader &) = delete;

    // Blocks until decoding has ended; RuntimeError when a picture failed.
    void wait();
    // After wait(): the picture, or nullptr for Picture::None.
    const Bitmap *bitmap(window::Picture picture) const;

private:
    static DWORD WINAPI threadMain(void *self);
    void decodeAll();

    HINSTANCE m_instance;
    HANDLE m_thread = nullptr;
    std::array<SIZE, 3> m_visible{}; // by window::Picture
    std::array<Bitmap, 3> m_bitmaps;
    std::string m_error;
};

} // namespace rt::win32
