#pragma once

#include <compare>

namespace rt {

// A length in twips (1/1440 inch), single precision as the window system's
// forms measure it. Kept apart from pixels by type: the only conversion between
// the two lives in the runtime implementation.
class Twips {
public:
    constexpr Twips() = default;
    constexpr explicit Twips(float value) : m_value(value) {}

    constexpr float value() const { return m_value; }

    friend constexpr auto operator<=>(Twips, Twips) = default;

private:
    float m_value = 0.0f;
};

} // namespace rt
