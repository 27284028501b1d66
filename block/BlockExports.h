// For block authors: include this in a block library and define the entry
// points it implements with MORVANE_EXPORT. Every one of them is declared here
// from the very types the host calls it through, so a definition whose
// arguments or result differ from what the host passes does not compile.
// Only the entry points a block defines are exported; the host treats all but
// MorvaneCreate, MorvaneLoadQVB and MorvaneInitRenderDeviceD3D11 as optional.
//
// Texts a block writes must end with a NUL inside the host's buffer (the
// kBlock...BufferSize constants). In an entry list (enums, resources, layer
// names) each comma is followed by one character the host skips unread:
// write "Low, Medium, High", never "Low,Medium,High". MorvaneGetVRAMUsage
// reports kilobytes: the host shows it divided by 1024 as megabytes.
#pragma once

#include <type_traits>

#include "block/BlockApiTable.h"

#define MORVANE_EXPORT extern "C" __declspec(dllexport)

#define TAVRIN_DECLARE_BLOCK_EXPORT(name) MORVANE_EXPORT std::remove_pointer_t<name##Fn> name;
TAVRIN_BLOCK_ENTRY_POINTS(TAVRIN_DECLARE_BLOCK_EXPORT)
#undef TAVRIN_DECLARE_BLOCK_EXPORT
