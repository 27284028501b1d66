// Chase's settings as a command and back, so the window, the command line,
// a session and a remote control set them the same way.
#pragma once

#include <string>

#include "commands/HostCommand.h"
#include "timecode/TimecodeSettings.h"

HostCommand TimecodeCommand(const TimecodeSettings& settings);
// The settings a SetTimecode command asks for; false with `reason` when they do not fit.
bool SettingsOfTimecodeCommand(const Cmd::SetTimecode& command, TimecodeSettings* settings, std::string* reason);
