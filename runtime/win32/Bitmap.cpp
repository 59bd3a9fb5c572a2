#include "Bitmap.h"

#include <utility>

namespace rt::win32 {

Bitmap::~Bitmap()
{
    if (m_handle)
        DeleteObject(m_handle);
}

Bitmap::Bitmap(Bitmap &&other) noexcept
    : m_handle(std::exchange(other.m_handle, nullptr)), m_size(other.m_size)
{
}

Bitmap &Bitmap::operator=(Bitmap &&other) noexcept
{
    if (this != &other) {
        if (m_handle)
            DeleteObject(m_handle);
        m_handle = std::exchange(other.m_handle, nullptr);
        m_size = other.m_size;
    }
    return *this;
}

} // namespace rt::win32
