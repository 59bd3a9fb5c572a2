#include "FormSurface.h"

#include "Text.h"
#include "runtime/Errors.h"

#include <algorithm>

namespace rt::win32 {

FormSurface::FormSurface(const PixelLayout &layout) : m_layout(layout)
{
    for (std::size_t i = 0; i < labelCount; ++i)
        m_texts[i] = widen(labels[i].spec().caption);
}

FormSurface::~FormSurface()
{
    if (m_font)
        DeleteObject(m_font);
}

void FormSurface::makeFont(int fontPixelHeight)
{
    LOGFONTW font{};
    font.lfHeight = -fontPixelHeight; // the character height, as point sizes measure
    font.lfWeight = FW_NORMAL;
    font.lfCharSet = DEFAULT_CHARSET;
    font.lfQuality = DEFAULT_QUALITY;
    std::copy(std::begin(fontFace), std::end(fontFace), font.lfFaceName);
    HFONT made = CreateFontIndirectW(&font);
    if (!made)
        throw RuntimeError("The label font cannot be created");
    if (m_font)
        DeleteObject(m_font);
    m_font = made;
}

void FormSurface::setText(std::size_t label, std::wstring text)
{
    m_texts[label] = std::move(text);
}

const RECT &FormSurface::rect(std::size_t label) const
{
    return m_layout.rects[labels[label].index];
}

std::size_t FormSurface::labelOf(window::Control control)
{
    return static_cast<std::size_t>(std::find(labels.begin(), labels.end(), control) - labels.begin());
}

// From the bottommost row of the table up, so that each label or line covers
// those listed after it.
void FormSurface::paint(HDC dc, const RECT &dirty) const
{
    const int saved = SaveDC(dc);
    SelectObject(dc, m_font);
    SelectObject(dc, GetStockObject(DC_PEN));
    SetDCPenColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    std::size_t label = labelCount;
    for (std::size_t row = window::layout.size(); row-- > 0;) {
        const window::Kind kind = window::layout[row].kind;
        if (kind == window::Kind::Label) {
            --label;
            RECT overlap{};
            if (IntersectRect(&overlap, &dirty, &rect(label)))
                paintLabel(dc, label);
        } else if (kind == window::Kind::Line) {
            paintLine(dc, row);
        }
    }
    RestoreDC(dc, saved);
}

// An opaque label: the face colour, then its text from the top-left corner,
// wrapped at words.
void FormSurface::paintLabel(HDC dc, std::size_t label) const
{
    RECT box = rect(label);
    FillRect(dc, &box, GetSysColorBrush(COLOR_BTNFACE));
    const std::wstring &text = m_texts[label];
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &box, DT_LEFT | DT_TOP | DT_WORDBREAK | DT_NOPREFIX);
}

void FormSurface::paintLine(HDC dc, std::size_t row) const
{
    const POINT from = m_layout.lineFrom[row];
    const POINT to = m_layout.lineTo[row];
    MoveToEx(dc, from.x, from.y, nullptr);
    LineTo(dc, to.x, to.y);
    SetPixelV(dc, to.x, to.y, GetSysColor(COLOR_WINDOWTEXT)); // LineTo leaves out the last point
}

} // namespace rt::win32
