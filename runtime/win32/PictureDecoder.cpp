/*
 * Decodes an image resource through WIC into a 32-bit top-down DIB section, clipped to the visible
 * size. Each COM object lives in a Com holder that is released on scope exit, also when check
 * throws on a failed HRESULT. The resource is read in place through a memory stream and converted
 * to 32bppBGR, and only the clipped rectangle is copied into the DIB's pixels.
 */
#include "PictureDecoder.h"

#include "runtime/Errors.h"

#include <objbase.h>
#include <wincodec.h>

#include <algorithm>
#include <string>

namespace rt::win32 {

namespace {

// Just enough of a COM smart pointer for this file; Release on every path.
template <class T> class Com {
public:
    Com() = default;
    ~Com()
    {
        if (m_pointer)
            m_pointer->Release();
    }
    Com(const Com &) = delete;
    Com &operator=(const Com &) = delete;

    T *operator->() const { return m_pointer; }
    T *get() const { return m_pointer; }
    // The address for a creating call to fill; each holder here is filled once, while it is still
    // empty.
    T **out() { return &m_pointer; }

private:
    T *m_pointer = nullptr;
};

std::string hex(HRESULT result)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string text = "0x";
    // Eight hex digits, the highest first: a result with the bits 0x80001234 gives the text
    // 0x80001234.
    for (int shift = 28; shift >= 0; shift -= 4)
        text += digits[(static_cast<unsigned long>(result) >> shift) & 0xF];
    return text;
}

void check(HRESULT result, const char *step)
{
    if (FAILED(result))
        throw RuntimeError(std::string("The picture cannot be loaded: ") + step + " failed (" + hex(result) + ")");
}

} // namespace

Bitmap decodePictureResource(HINSTANCE instance, const wchar_t *resourceName, SIZE visible)
{
    HRSRC resource = FindResourceW(instance, resourceName, RT_RCDATA);
    HGLOBAL loaded = resource ? LoadResource(instance, resource) : nullptr;
    const void *bytes = loaded ? LockResource(loaded) : nullptr;
    const DWORD size = resource ? SizeofResource(instance, resource) : 0;
    // A missing resource, a failed load or lock, and an empty resource all end here.
    if (!bytes || size == 0)
        throw RuntimeError("The picture cannot be loaded: it is missing from the executable");

    // Everything through the factory: the process imports nothing of WIC, so
    // its library loads on the decoding thread, not before the window.
    Com<IWICImagingFactory> factory;
    check(CoCreateInstance(CLSID_WICImagingFactory1, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(factory.out())),
          "creating the imaging factory");
    // Resources stay mapped for the life of the process: the stream reads them in place.
    Com<IWICStream> stream;
    check(factory->CreateStream(stream.out()), "creating a stream");
    check(stream->InitializeFromMemory(static_cast<BYTE *>(const_cast<void *>(bytes)), size), "reading the resource");
    Com<IWICBitmapDecoder> decoder;
    check(factory->CreateDecoderFromStream(stream.get(), nullptr, WICDecodeMetadataCacheOnDemand, decoder.out()),
          "reading the image");
    Com<IWICBitmapFrameDecode> frame;
    check(decoder->GetFrame(0, frame.out()), "reading the first frame");
    Com<IWICFormatConverter> converted;
    check(factory->CreateFormatConverter(converted.out()), "creating a pixel converter");
    // 32bppBGR matches the 32-bit BI_RGB section below: four bytes per pixel, blue first.
    check(converted->Initialize(frame.get(), GUID_WICPixelFormat32bppBGR, WICBitmapDitherTypeNone, nullptr, 0.0,
                                WICBitmapPaletteTypeCustom),
          "converting the pixels");

    UINT imageWidth = 0;
    UINT imageHeight = 0;
    check(converted->GetSize(&imageWidth, &imageHeight), "reading the size");
    // Each side is the smaller of the image and the visible size, with a negative visible size
    // counting as zero: an image of 800 by 600 with a visible size of 300 by 700 keeps 300 by 600.
    const UINT width = std::min<UINT>(imageWidth, static_cast<UINT>(std::max<LONG>(visible.cx, 0)));
    const UINT height = std::min<UINT>(imageHeight, static_cast<UINT>(std::max<LONG>(visible.cy, 0)));
    // A zero side gives an empty Bitmap rather than a zero-sized DIB section.
    if (width == 0 || height == 0)
        return Bitmap();

    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = static_cast<LONG>(width);
    info.bmiHeader.biHeight = -static_cast<LONG>(height); // top-down, as WIC hands out rows
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void *pixels = nullptr;
    HBITMAP handle = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &pixels, nullptr, 0);
    if (!handle)
        throw RuntimeError("The picture cannot be loaded: no memory for a bitmap");
    Bitmap bitmap(handle, SIZE{static_cast<LONG>(width), static_cast<LONG>(height)});
    // Rows are packed without padding, since 32-bit pixels keep every row DWORD-aligned; 300 wide
    // gives 1200 bytes a row and 720000 bytes for 600 rows.
    const UINT stride = width * 4;
    const WICRect part{0, 0, static_cast<INT>(width), static_cast<INT>(height)};
    check(converted->CopyPixels(&part, stride, stride * height, static_cast<BYTE *>(pixels)), "decoding the pixels");
    return bitmap;
}

} // namespace rt::win32
