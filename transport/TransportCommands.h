// The transport's settings as a command and back, so every sender (the
// window, a script, a remote control) sets them the same way.
#pragma once

#include <string>

#include "commands/HostCommand.h"
#include "transport/Transport.h"

HostCommand TransportSettingsCommand(const TransportSettings& settings);
// The settings a SetTransport command asks for; false with `reason` when
// they are not numbers the transport can take (the transport then keeps its own).
bool SettingsOfCommand(const Cmd::SetTransport& command, TransportSettings* settings, std::string* reason);
// Applies a transport command (play, pause, seek, step, settings, fixed
// step); false with `reason` when its arguments do not fit, changing nothing.
bool ApplyTransportCommand(const Cmd::Play& command, Transport& transport, std::string* reason);
bool ApplyTransportCommand(const Cmd::Pause& command, Transport& transport, std::string* reason);
bool ApplyTransportCommand(const Cmd::Seek& command, Transport& transport, std::string* reason);
bool ApplyTransportCommand(const Cmd::Step& command, Transport& transport, std::string* reason);
bool ApplyTransportCommand(const Cmd::SetFixedRate& command, Transport& transport, std::string* reason);
bool ApplyTransportCommand(const Cmd::SetTransport& command, Transport& transport, std::string* reason);
