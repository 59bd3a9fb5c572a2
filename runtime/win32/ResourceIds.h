#pragma once

// Shared by the resource script and the code: plain macros only.

// The application's icon. The lowest ID, so that Explorer and the taskbar
// show it for the executable.
#define COORDBOARD_ICON 1
