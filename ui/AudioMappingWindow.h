// "Drive by Audio": how the sound drives one number or colour, opened from a
// row's "Drive by Audio.." and kept open until closed: the source, gain,
// attack and release, the part of the range it covers, on or off, which
// values, and Remove. Each change is an undo step.
#pragma once

#include <vector>

#include "ui/PropertyWindow.h"

class AudioInput;
class BlockInstance;
class CommandQueue;
class EditTracker;
class VornalExposedProperty;

class AudioMappingWindow {
public:
    void Open(BlockInstance& instance, int number, const VornalExposedProperty& property, const char* label) {
        window_.Open(instance, number, property, label);
    }
    // Closes by itself when the instance or property is gone.
    void Draw(const std::vector<BlockInstance*>& all, const AudioInput& sound, EditTracker& edits, CommandQueue& commands);

private:
    PropertyWindow window_{"Drive by Audio", 160.0f};
};
