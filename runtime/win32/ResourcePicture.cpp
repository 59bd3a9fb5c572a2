#include "ResourcePicture.h"

#include "runtime/Errors.h"

#include <algorithm>
#include <cstdlib>

namespace rt::win32 {

ResourcePicture ResourcePicture::load(HINSTANCE instance, const wchar_t *name)
{
    HRSRC resource = FindResourceW(instance, name, MAKEINTRESOURCEW(2)); // RT_BITMAP
    HGLOBAL loaded = resource ? LoadResource(instance, resource) : nullptr;
    const auto *info = static_cast<const BITMAPINFO *>(loaded ? LockResource(loaded) : nullptr);
    const DWORD size = resource ? SizeofResource(instance, resource) : 0;
    if (!info || size < sizeof(BITMAPINFOHEADER))
        throw RuntimeError("The picture cannot be loaded: it is missing from the executable");
    const BITMAPINFOHEADER &header = info->bmiHeader;
    const unsigned long long width = static_cast<unsigned long long>(std::abs(header.biWidth));
    const unsigned long long height = static_cast<unsigned long long>(std::abs(header.biHeight));
    const unsigned long long stride = (width * 3 + 3) / 4 * 4; // rows end on 32 bits
    if (header.biSize < sizeof(BITMAPINFOHEADER) || header.biBitCount != 24 || header.biCompression != BI_RGB
        || header.biPlanes != 1 || width == 0 || height == 0 || header.biSize + stride * height > size)
        throw RuntimeError("The picture cannot be loaded: it is no uncompressed 24-bit bitmap");
    return ResourcePicture(info, reinterpret_cast<const BYTE *>(info) + header.biSize);
}

SIZE ResourcePicture::size() const
{
    return SIZE{std::abs(m_info->bmiHeader.biWidth), std::abs(m_info->bmiHeader.biHeight)};
}

SIZE ResourcePicture::paint(HDC dc, SIZE area) const
{
    const SIZE whole = size();
    const SIZE shown{std::min(area.cx, whole.cx), std::min(area.cy, whole.cy)};
    if (shown.cx <= 0 || shown.cy <= 0)
        return SIZE{0, 0};
    // A bottom-up bitmap counts its source rows from the bottom.
    const int sourceY = m_info->bmiHeader.biHeight > 0 ? whole.cy - shown.cy : 0;
    SetDIBitsToDevice(dc, 0, 0, static_cast<DWORD>(shown.cx), static_cast<DWORD>(shown.cy), 0, sourceY, 0,
                      static_cast<UINT>(whole.cy), m_bits, m_info, DIB_RGB_COLORS);
    return shown;
}

} // namespace rt::win32
