// Entry-point functions for isolated libraries. A C function pointer carries
// no context, so each library slot has a fixed set of its own that forwards
// to the BlockProxy in that slot.
#pragma once

#include <cstdint>

#include "block/BlockApiTable.h"
#include "isolation/BlockProxy.h"

extern BlockProxy* g_blockProxies[BlockProxy::kMaxLibraries];

// Points `api` at slot `slot`'s functions for the entry points whose bit is
// set in `exported` (bit i: slot i of the table); the rest are nulled.
void BindProxyThunks(int slot, std::uint64_t exported, BlockApiTable* api);
