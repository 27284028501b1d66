// The monitors Windows reports, in its order (what the Outputs window
// numbers from 1): each one's device name, place on the desktop and size.
#pragma once

#include <vector>

#include "outputs/OutputPlacement.h"

std::vector<MonitorInfo> ListMonitors();
