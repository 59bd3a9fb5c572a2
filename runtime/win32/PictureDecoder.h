#pragma once

#include "Bitmap.h"

namespace rt::win32 {

// Decodes the image stored in the executable as an RCDATA resource of that
// name, through WIC, into a 32-bit top-down bitmap at the image's own pixel
// size. COM must be initialised on the calling thread. Throws RuntimeError.
Bitmap decodePictureResource(HINSTANCE instance, const wchar_t *resourceName);

} // namespace rt::win32
