#pragma once

#include <windows.h>

namespace rt::win32 {

// A device-independent bitmap owned by value; the picture boxes only borrow it.
class Bitmap {
public:
    Bitmap() = default;
    explicit Bitmap(HBITMAP handle, SIZE size) : m_handle(handle), m_size(size) {}
    ~Bitmap();
    Bitmap(Bitmap &&other) noexcept;
    Bitmap &operator=(Bitmap &&other) noexcept;
    Bitmap(const Bitmap &) = delete;
    Bitmap &operator=(const Bitmap &) = delete;

    HBITMAP handle() const { return m_handle; }
    SIZE size() const { return m_size; }

private:
    HBITMAP m_handle = nullptr;
    SIZE m_size{};
};

} // namespace rt::win32
