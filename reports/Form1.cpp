#include "Form1.h"

#include <string>

using window::control;

const std::array<Форма1::Binding, 5> Форма1::bindings = {{
    {"Форма1", rt::Event::Load, &Форма1::Форма1_Load},
    {"Комманда1", rt::Event::Click, &Форма1::Комманда1_Click},
    {"Комманда2", rt::Event::Click, &Форма1::Комманда2_Click},
    {"Комманда3", rt::Event::Click, &Форма1::Комманда3_Click},
    {"Комманда4", rt::Event::Click, &Форма1::Комманда4_Click},
}};

Форма1::Форма1(rt::Runtime &runtime) : m_runtime(runtime)
{
    for (const Binding &binding : bindings)
        m_runtime.bind(binding.source, binding.event, [this, handler = binding.handler] { (this->*handler)(); });
}

// Each label is written as soon as its value is read, so a failure half-way
// leaves the labels before it already updated.
void Форма1::reportPosition(window::Control box, window::Control topLabel, window::Control leftLabel)
{
    m_runtime.setCaption(topLabel, "Top= " + m_runtime.text(m_runtime.top(box).value()));
    m_runtime.setCaption(leftLabel, "Left= " + m_runtime.text(m_runtime.left(box).value()));
}

void Форма1::Комманда1_Click()
{
    reportPosition(control("pic1"), control("m1"), control("m2"));
    reportPosition(control("pic2"), control("m3"), control("m4"));
}

void Форма1::Комманда2_Click()
{
    reportPosition(control("pic3"), control("m5"), control("m6"));
    reportPosition(control("pic4"), control("m7"), control("m8"));
}

void Форма1::Комманда3_Click()
{
    m_runtime.end();
}

// Height first, even on a portrait screen; no space between "ширина" and the
// width's digits.
void Форма1::Комманда4_Click()
{
    // One read per statement: the order of reads is part of the behaviour
    // when one of them fails.
    const float screenHeight = m_runtime.screenHeight().value();
    const float perPixelY = m_runtime.twipsPerPixelY();
    const std::int32_t height = m_runtime.wholeQuotient(screenHeight, perPixelY);
    const float screenWidth = m_runtime.screenWidth().value();
    const float perPixelX = m_runtime.twipsPerPixelX();
    const std::int32_t width = m_runtime.wholeQuotient(screenWidth, perPixelX);
    const std::string heightText = m_runtime.text(height);
    const std::string widthText = m_runtime.text(width);
    m_runtime.setCaption(control("m40"), "высота " + heightText + " x " + "ширина" + widthText);
}

// Asks for an outer size of 1 twip and reads back what the window system kept:
// its smallest allowed size. The saved size goes back before anything else
// happens, so the window opens at its layout size.
void Форма1::probe(rt::Twips (rt::Runtime::*read)(), void (rt::Runtime::*write)(rt::Twips),
                   window::Control label, std::string_view prefix)
{
    const rt::Twips saved = (m_runtime.*read)();
    (m_runtime.*write)(rt::Twips(1.0f));
    const rt::Twips smallest = (m_runtime.*read)();
    (m_runtime.*write)(saved);
    m_runtime.setCaption(label, std::string(prefix) + m_runtime.text(smallest.value()));
}

void Форма1::Форма1_Load()
{
    const float perPixelX = m_runtime.twipsPerPixelX();
    const float perPixelY = m_runtime.twipsPerPixelY();
    m_runtime.setCaption(control("m30"), "twipsperpixelx= " + m_runtime.text(perPixelX));
    m_runtime.setCaption(control("m31"), "twipsperpixely= " + m_runtime.text(perPixelY));

    Комманда1_Click();
    Комманда2_Click();

    probe(&rt::Runtime::formHeight, &rt::Runtime::setFormHeight, control("m10"), "Высота заголовка: ");
    probe(&rt::Runtime::formWidth, &rt::Runtime::setFormWidth, control("m11"), "ширина рамки?: ");

    Комманда4_Click();
}
