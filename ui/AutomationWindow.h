// "Automation": the wave that sweeps one property, opened from a row's
// "Automate.." and kept open until closed. Each change is an undo step.
#pragma once

#include <vector>

#include "ui/PropertyWindow.h"

class BlockInstance;
class CommandQueue;
class EditTracker;
class VornalExposedProperty;

class AutomationWindow {
public:
    void Open(BlockInstance& instance, int number, const VornalExposedProperty& property, const char* label) {
        window_.Open(instance, number, property, label);
    }
    // Closes by itself when the instance or property is gone.
    void Draw(const std::vector<BlockInstance*>& all, EditTracker& edits, CommandQueue& commands);

private:
    PropertyWindow window_{"Automation", 120.0f};
};
