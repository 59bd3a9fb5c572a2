#include "TiledPicture.h"

#include "assets/TileFormat.h"
#include "runtime/Errors.h"

#include <algorithm>

namespace rt::win32 {

namespace {

constexpr LONG side = LONG(assets::tileSide);

// Every tile as a DIB of its own, top-down as the tiles are stored.
constexpr BITMAPINFO tileInfo()
{
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = side;
    info.bmiHeader.biHeight = -side;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    return info;
}

} // namespace

TiledPicture::TiledPicture(std::span<const unsigned char> blob)
{
    assets::TilesHeader header{};
    switch (assets::checkTiles(blob, header)) {
    case assets::TilesCheck::Missing:
        throw RuntimeError("The picture cannot be loaded: it is missing from the executable");
    case assets::TilesCheck::NotWhole:
        throw RuntimeError("The picture cannot be loaded: it is not whole in the executable");
    case assets::TilesCheck::NotTiles:
        throw RuntimeError("The picture cannot be loaded: it is no picture in tiles");
    case assets::TilesCheck::Whole:
        break;
    }
    m_blob = blob;
    m_size = SIZE{LONG(header.width), LONG(header.height)};
}

SIZE TiledPicture::paint(HDC dc, SIZE area, const RECT &exposed) const
{
    static constexpr BITMAPINFO info = tileInfo();
    const SIZE shown{std::min(area.cx, m_size.cx), std::min(area.cy, m_size.cy)};
    if (shown.cx <= 0 || shown.cy <= 0)
        return SIZE{0, 0};
    // The tiles the exposed rectangle touches within the shown part, each
    // from its corner: where one reaches past the rectangle it paints the
    // same picture that is there, so it need not be cut at the rectangle.
    const LONG left = std::max(exposed.left, LONG(0)), top = std::max(exposed.top, LONG(0));
    const LONG right = std::min(exposed.right, shown.cx), bottom = std::min(exposed.bottom, shown.cy);
    if (left >= right || top >= bottom)
        return shown;
    for (LONG down = top / side; down <= (bottom - 1) / side; ++down) {
        for (LONG across = left / side; across <= (right - 1) / side; ++across) {
            const unsigned char *bits = m_blob.data()
                + assets::tileOffset(std::uint64_t(across), std::uint64_t(down), std::uint32_t(m_size.cx),
                                     std::uint32_t(m_size.cy));
            const LONG x = across * side, y = down * side;
            const LONG width = std::min(side, shown.cx - x), height = std::min(side, shown.cy - y);
            // The source's y counts from the DIB's bottom row even for a
            // top-down DIB: a tile's top `height` rows start `side - height` up.
            SetDIBitsToDevice(dc, x, y, DWORD(width), DWORD(height), 0, side - height, 0, UINT(side), bits, &info,
                              DIB_RGB_COLORS);
        }
    }
    return shown;
}

} // namespace rt::win32
