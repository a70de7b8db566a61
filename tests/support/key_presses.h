// Real key presses into the launcher's window under Xvfb, by xdotool, for the
// end-to-end tests of the Linux build and of the Windows build under Wine.
#pragma once

#include <string>
#include <vector>

// Waits until the window titled "Project Tarn" is visible and focuses it,
// then presses the keys (xdotool's names) one after another. Each is held for
// a few frames: a press and release within one frame is missed by the
// window's input.
void PressKeys(const std::vector<std::string>& keys);
