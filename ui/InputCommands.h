// The windows' changes to what drives an instance, as commands: each carries
// the entry a session keeps. A change made while a widget is held posts with
// no step of its own, since the window's EditTracker makes the drag one step.
#pragma once

#include <cstdint>
#include <string>

#include "commands/CommandQueue.h"

void PostInputChange(CommandQueue& commands, HostCommand change, bool undoStep);
