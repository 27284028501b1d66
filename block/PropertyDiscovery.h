// Limits that keep discovery sound when a block reports absurd numbers.
#pragma once

#include <cstdint>

// A block that claims more properties than this is asked about this many.
constexpr int kMaxDiscoveredProperties = 65536;
// A float property needing more storage than this (64 MiB) is not mirrored.
constexpr std::int64_t kMaxPropertyFloats = std::int64_t(1) << 24;

// Total floats of a float property, or -1 when it cannot be held.
std::int64_t PropertyFloatTotal(int floatsPerElement, std::int32_t arrayCount);
