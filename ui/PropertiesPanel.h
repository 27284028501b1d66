// The Properties window and the instance windows below it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CommandQueue;
class HostInputs;
class BlockInstance;
class AudioMappingWindow;
class AutomationWindow;
class BlockModule;
class EditTracker;
class D3D11Renderer;
class GlyphCoverage;

// Megabytes as the VRAM line shows them: the byte count shifted right by 10,
// taken as a 32-bit integer.
int VramMegabytes(std::uint64_t bytes);

// Output size, the "Load Block.." button (which calls `loadBlock`), frame
// rate, adapter and every library with its lines.
class PropertiesWindow {
public:
    // Where a change of the output size becomes an undo step.
    EditTracker* edits = nullptr;
    // Returns the window's height, which the instance windows are placed below.
    // Under each library, "Add Instance" and "Unload Library" ask for what
    // `addInstance` and `unloadLibrary` do.
    float Draw(int* outputWidth, int* outputHeight, const D3D11Renderer* renderer, const std::string& deviceLossLine,
               const std::vector<BlockModule*>& modules,
               GlyphCoverage& glyphs, const std::function<void()>& loadBlock,
               const std::function<void(BlockModule*)>& addInstance,
               const std::function<void(BlockModule*)>& unloadLibrary);
};

// "Instance k Properties": the block, durations and an editor per property.
class InstanceWindows {
public:
    // Every instance, in creation order: what an image input may follow.
    const std::vector<BlockInstance*>* all = nullptr;
    EditTracker* edits = nullptr;
    AutomationWindow* automation = nullptr;
    AudioMappingWindow* audioMapping = nullptr;
    const HostInputs* inputs = nullptr;  // what drives rows besides their editors
    CommandQueue* commands = nullptr;    // where image inputs' changes are posted
    // Instance `index`'s window, placed at `y` when it first shows; its height.
    // A right-click on its title offers "Reset All to the Block's Values" and
    // "Remove Instance", which ask `resetValues` and `removeInstance`.
    // Below a stopped library's fault line, "Unload Library" (`unloadLibrary`):
    // the Properties window's own button may lie under this window once the
    // fault line made that window taller. A library that faulted while its
    // saved values were restored also offers "Reload Without Saved Values"
    // (`reloadWithoutValues`).
    float Draw(int index, BlockInstance& instance, float y, GlyphCoverage& glyphs,
               const std::function<void(BlockInstance*)>& resetValues,
               const std::function<void(BlockInstance*)>& removeInstance,
               const std::function<void(BlockModule*)>& unloadLibrary,
               const std::function<void(BlockModule*)>& reloadWithoutValues);
};
