// The log callback a block is given carries no context, so every library
// load gets a callback of its own that knows the block's name. A callback is
// never handed out twice: libraries stay loaded, and the threads of a
// reloaded build may still log.
#pragma once

#include <string>

#include "block/BlockApi.h"

// A callback that records into TheBlockLog() under `blockName`. When every
// callback of the pool is taken, one shared callback names the block by the
// module its caller's code lies in.
BlockLogCallbackFn TakeLogCallback(const std::string& blockName);

// A line of Tavrin's own about a block, in the same log.
void LogHostLine(const std::string& blockName, const std::string& text);
