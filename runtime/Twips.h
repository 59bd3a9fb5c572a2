#pragma once

namespace rt {

// A length in twips (1/1440 inch), single precision as the window system's
// forms measure it. Kept apart from pixels by type: the only conversion between
// the two lives in the runtime implementation.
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

} // namespace rt
