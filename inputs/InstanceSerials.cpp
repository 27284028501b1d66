/*
 * Finds an instance by walking the list for a serial, and reads an instance's serial from its
 * record.
 */
#include "inputs/InstanceSerials.h"

#include "block/BlockInstance.h"
#include "inputs/InstanceInputs.h"

BlockInstance* InstanceWithSerial(const std::vector<BlockInstance*>& all, std::uint64_t serial) {
    // Zero is SerialOf's answer for an instance without a record, so it must match none.
    if (serial == 0) return nullptr;
    for (BlockInstance* instance : all)
        if (instance->inputs && instance->inputs->serial == serial) return instance;
    return nullptr;
}

std::uint64_t SerialOf(const BlockInstance& instance) { return instance.inputs ? instance.inputs->serial : 0; }
