#pragma once

#include "Labels.h"
#include "PixelLayout.h"

#include <windows.h>

#include <array>
#include <string>
#include <utility>

namespace rt::win32 {

// What the form paints on its own surface: the labels (their texts live
// here, not in windows) and the lines, stacked as the table orders them,
// all under the buttons and picture boxes.
class FormSurface {
public:
    // The label font: Tahoma, which every Windows has, at 7 points, the size
    // that fits every report text on one line in its label from 100 % to
    // 250 % (at 8 points "twipsperpixely= 8.571428" overflows its label at
    // 175 %). The layout is read at every paint: the runtime fills it in
    // once the window knows its monitor.
    static constexpr wchar_t fontFace[] = L"Tahoma";
    explicit FormSurface(const PixelLayout &layout);
    ~FormSurface();

    FormSurface(const FormSurface &) = delete;
    FormSurface &operator=(const FormSurface &) = delete;

    // The label's text; the caller repaints its rect().
    void setText(std::size_t label, std::wstring text);
    const std::wstring &text(std::size_t label) const { return m_texts[label]; }
    const RECT &rect(std::size_t label) const;
    // What a label's number is and where it came from, for assistive
    // technology (the tooltip says the same); empty for a label without.
    void setDescription(std::size_t label, std::wstring text) { m_descriptions[label] = std::move(text); }
    const std::wstring &description(std::size_t label) const { return m_descriptions[label]; }
    // The label that shows this control, labelCount when none.
    static std::size_t labelOf(window::Control control);

    // Makes the label font, 7 points in device pixels at the run's scale,
    // before anything is painted. RuntimeError when it cannot be made.
    void makeFont(int fontPixelHeight);

    void paint(HDC dc, const RECT &dirty) const;
    // The label font, also the buttons'.
    HFONT font() const { return m_font; }

private:
    void paintLabel(HDC dc, std::size_t label) const;
    void paintLine(HDC dc, std::size_t row) const;

    const PixelLayout &m_layout;
    HFONT m_font = nullptr;
    std::array<std::wstring, labelCount> m_texts;
    std::array<std::wstring, labelCount> m_descriptions;
};

} // namespace rt::win32
