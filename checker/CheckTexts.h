// Reading a block's texts the way the checks need them.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "block/BlockApi.h"
#include "block/BlockExports.h"
#include "properties/ExposedProperty.h"

// "a, b, c, and 4 more": a list short enough for one report line.
std::string Join(const std::vector<std::string>& items, std::size_t most = 6);
std::vector<std::string> PropertyIds(const BlockApiTable& api);
// What a by-id text getter writes, bounded to its buffer; empty when it returns 0 or is missing.
std::string TextOf(int (*getter)(char*, const char*), const std::string& id, std::size_t size = kBlockTextBufferSize);
// Exactly `want` comma-separated numbers: what a careful block writes as a value.
bool ParsesAsNumbers(const std::string& text, int want);
// The same numbers, give or take the last printed digit.
bool SameNumbers(const std::string& a, const std::string& b);
bool IsEditable(const VornalExposedProperty& p);
