#pragma once

namespace rt {

// A length in twips (1/1440 inch), single precision as the window system's
// forms measure it. Kept apart from pixels by type: the functions below are
// the only conversion between the two, shared by every backend.
class Twips {
public:
    constexpr Twips() = default;
    constexpr explicit Twips(float value) : m_value(value) {}

    constexpr float value() const { return m_value; }

    friend constexpr bool operator==(Twips, Twips) = default;
    friend constexpr bool operator<(Twips a, Twips b) { return a.m_value < b.m_value; }

private:
    float m_value = 0.0f;
};

// The largest pixel coordinate or size the runtime hands to a window system:
// X11 keeps positions in 16 signed bits, and GDI and Win32 messages are no
// wider in places. Anything past it would be cut silently by the system.
inline constexpr int maxPixels = 32767;

// Twips per device pixel along one axis of a screen with this many device
// pixels per inch: 1440 / dpi. RuntimeError when the DPI is no usable value
// (zero, negative, not finite) or gives no finite factor.
float twipsPerPixel(double dotsPerInch);

// The nearest whole number of device pixels, ties to even. RuntimeError when
// there is none within +-maxPixels (NaN, infinity, a factor of 0, a value
// past the range): a window system would cut such a value silently.
int toPixels(Twips length, float perPixel);

// Pixels back to twips, in single precision.
Twips toTwips(int pixels, float perPixel);

} // namespace rt
