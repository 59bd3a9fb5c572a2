#include "Twips.h"

#include "Arithmetic.h"
#include "Errors.h"

#include <cmath>

namespace rt {

float twipsPerPixel(double dotsPerInch)
{
    if (!(std::isfinite(dotsPerInch) && dotsPerInch > 0.0))
        throw RuntimeError("The screen reports " + numberText(float(dotsPerInch))
                           + " dots per inch: no twips per pixel follow from it");
    const float factor = static_cast<float>(1440.0 / dotsPerInch);
    if (!(std::isfinite(factor) && factor > 0.0f))
        throw RuntimeError("The screen reports " + numberText(float(dotsPerInch))
                           + " dots per inch: no twips per pixel follow from it");
    return factor;
}

int toPixels(Twips length, float perPixel)
{
    const double pixels = std::nearbyint(double(length.value()) / double(perPixel));
    if (!(pixels >= -maxPixels && pixels <= maxPixels))
        throw RuntimeError(numberText(length.value()) + " twips at " + numberText(perPixel)
                           + " twips per pixel is no pixel count the window system can hold");
    return static_cast<int>(pixels);
}

Twips toTwips(int pixels, float perPixel)
{
    return Twips(static_cast<float>(double(pixels) * double(perPixel)));
}

} // namespace rt
