#pragma once

#include "runtime/Runtime.h"

#include <array>
#include <string_view>

// The window object: its five handlers, written against the runtime interface
// alone so that they run unchanged on every backend and on a test runtime.
// None of them catches an error; none keeps state between calls.
class Форма1 {
public:
    explicit Форма1(rt::Runtime &runtime);

    Форма1(const Форма1 &) = delete;
    Форма1 &operator=(const Форма1 &) = delete;

    struct Binding {
        std::string_view source;
        rt::Event event;
        void (Форма1::*handler)();
    };
    // Which handler answers which event. Every other event is left unhandled.
    static const std::array<Binding, 5> bindings;

private:
    void Форма1_Load();
    void Комманда1_Click();
    void Комманда2_Click();
    void Комманда3_Click();
    void Комманда4_Click();

    void reportPosition(window::Control box, window::Control topLabel, window::Control leftLabel);
    void probe(rt::Twips (rt::Runtime::*read)(), void (rt::Runtime::*write)(rt::Twips),
               window::Control label, std::string_view prefix);

    rt::Runtime &m_runtime;
};
