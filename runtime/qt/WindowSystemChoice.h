#pragma once

#include "WindowSystem.h"

#include <memory>

namespace rt::qt {

// The one place that asks which window system Qt runs on, once, when the
// runtime is built. RuntimeError when there is no screen to measure.
std::unique_ptr<WindowSystem> chooseWindowSystem();

} // namespace rt::qt
