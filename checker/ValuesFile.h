// The values a golden frame is rendered with, from a JSON file shaped like a
// session's instance: {"values": {"id": "text", ...}, "layer": "GUID"}. A
// whole session file gives its first block's first instance.
#pragma once

#include <string>

#include "block/SavedValues.h"

bool ReadValuesFile(const std::string& path, SavedInstance* out, std::string* error);
