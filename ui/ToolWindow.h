// The windows View opens (Transport, OSC, Remote, Audio, Outputs, Cues …):
// each at its usual place, or, the first time it opens while another of them
// stands there, where it covers none of them.
#pragma once

#include "imgui.h"

// As ImGui::Begin, after placing the window: `place` with `pivot` is its
// usual place, `size` its first size (0 x 0 for one that fits its content).
bool BeginToolWindow(const char* name, bool* open, ImVec2 place, ImVec2 pivot, ImVec2 size,
                     ImGuiWindowFlags flags = 0);
