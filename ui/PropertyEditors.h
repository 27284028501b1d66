// The rows of one instance window: the layer selector, then an editor or a
// read-out per property of the current layer. The editors only change the
// property objects; the value pump sends them.
#pragma once

#include <cstddef>
#include <vector>

class AudioMappingWindow;
class AutomationWindow;
class BlockInstance;
class CommandQueue;
class HostInputs;
class EditTracker;
class GlyphCoverage;
class VornalExposedProperty;

// Room for "group.name" of the longest texts a block can hand over, plus the
// longest slider suffix.
constexpr std::size_t kPropertyLabelSize = 2 * 1024 + 32;

// "group.name"; an empty group gives ".name".
void FormatPropertyLabel(char* out, std::size_t size, const VornalExposedProperty& property);

// List boxes offer at most this many entries.
constexpr int kListBoxItemLimit = 256;

// Notes every text the instance window shows that may need glyphs beyond
// Latin-1: names, list entries, read-outs and string values.
void NoteInstanceTexts(const BlockInstance& instance, GlyphCoverage& glyphs);

// What an instance window's editors need beyond the instance.
struct EditorContext {
    int number = 0;  // as the window's title shows it: what OSC addresses it by
    // Every instance: those an image input may follow, and where undo finds them again.
    const std::vector<BlockInstance*>* all = nullptr;
    EditTracker* edits = nullptr;             // where a person's changes become undo steps
    AutomationWindow* automation = nullptr;  // what "Automate.." opens
    AudioMappingWindow* audioMapping = nullptr;  // what "Drive by Audio.." opens
    // What drives rows besides the editor, named on each row it drives; null: nothing does.
    const HostInputs* inputs = nullptr;
    // Where an image input's change is posted; null: the row shows its input and changes nothing.
    CommandQueue* commands = nullptr;
};

// The widgets of one instance window, editing the property objects the next
// frame's pump sends. A right-click on a row offers "Copy OSC Address",
// "Automate.." and "Drive by Audio.." (numbers and colours) and "Reset to the
// block's value"; an automated row, or one the sound drives, shows the value
// it is given and cannot be dragged.
void DrawInstanceEditors(BlockInstance& instance, EditorContext& context);
