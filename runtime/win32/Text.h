#pragma once

#include <string>
#include <string_view>

namespace rt::win32 {

// The program's texts are UTF-8; the system's wide calls take UTF-16.
std::wstring widen(std::string_view text);
std::string narrow(std::wstring_view text);

} // namespace rt::win32
