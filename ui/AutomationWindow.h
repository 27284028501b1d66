// "Automation": the wave that sweeps one property, opened from a row's
// "Automate.." and kept open until closed. Each change is an undo step.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class BlockInstance;
class EditTracker;
class VornalExposedProperty;

class AutomationWindow {
public:
    void Open(BlockInstance& instance, int number, const VornalExposedProperty& property, const char* label);
    // Closes by itself when the instance or property is gone.
    void Draw(const std::vector<BlockInstance*>& all, EditTracker& edits);

private:
    bool open_ = false;
    std::uint64_t serial_ = 0;
    std::string propertyId_;
    std::string title_;  // "Instance 0: group.name"
};
