#pragma once

#include <windows.h>

#include <span>

namespace rt::win32 {

// A picture as the executable carries it, decoded in page-sized tiles
// (assets/TileFormat.h) in a section of its own, painted straight from the
// mapped image: nothing is decoded or copied, and only the pages of the
// tiles a box shows are ever read. The build decodes the JPEGs, so the
// process needs neither COM nor WIC.
class TiledPicture {
public:
    // RuntimeError when the blob is not whole tiles of the size its header says.
    explicit TiledPicture(std::span<const unsigned char> blob);

    SIZE size() const { return m_size; }
    // Paints the picture unscaled from the top-left corner of the device
    // context, cut off at `area`; tiles wholly outside `exposed` are left
    // alone. Returns the size of the picture's part inside `area`.
    SIZE paint(HDC dc, SIZE area, const RECT &exposed) const;

private:
    std::span<const unsigned char> m_blob;
    SIZE m_size{};
};

} // namespace rt::win32
