#pragma once

#include "Bitmap.h"

namespace rt::win32 {

// Decodes the image stored in the executable as an RCDATA resource of that
// name, through WIC, into a 32-bit top-down bitmap, unscaled. Only the
// top-left part up to `visible` is decoded and kept: a picture box shows no
// more, and the JPEG decoder stops after the last row asked for. COM must be
// initialised on the calling thread. Throws RuntimeError.
Bitmap decodePictureResource(HINSTANCE instance, const wchar_t *resourceName, SIZE visible);

} // namespace rt::win32
