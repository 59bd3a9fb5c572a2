#pragma once

#include <windows.h>

namespace rt::win32 {

// A picture stored in the executable as an uncompressed 24-bit bitmap
// resource, painted straight from the mapped image: nothing is decoded or
// copied, and only the rows a box shows are ever read. The build makes the
// bitmaps from the JPEGs, so the process needs neither COM nor WIC.
class ResourcePicture {
public:
    // The BITMAP resource of that name. RuntimeError when it is missing or
    // no uncompressed 24-bit bitmap.
    static ResourcePicture load(HINSTANCE instance, const wchar_t *name);

    SIZE size() const;
    // Paints the picture unscaled from the top-left corner of the device
    // context, cut off at `area`; returns the size painted.
    SIZE paint(HDC dc, SIZE area) const;

private:
    ResourcePicture(const BITMAPINFO *info, const void *bits) : m_info(info), m_bits(bits) {}

    const BITMAPINFO *m_info;
    const void *m_bits;
};

} // namespace rt::win32
