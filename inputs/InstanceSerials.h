// Instances by their serial: the name commands, undo steps and image inputs
// use for an instance, since its place in the tiles changes when another goes.
#pragma once

#include <cstdint>
#include <vector>

class BlockInstance;

// Null when no instance has it (it was removed, or never was).
BlockInstance* InstanceWithSerial(const std::vector<BlockInstance*>& all, std::uint64_t serial);
// 0 for an instance without an inputs record.
std::uint64_t SerialOf(const BlockInstance& instance);
