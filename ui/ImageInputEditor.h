// An image property's row in the instance window: its caption, the source
// that feeds it (test colour, a pattern, a file) with that source's
// settings, a small live thumbnail, and what went wrong when something did.
#pragma once

#include <vector>

class BlockInstance;
class CommandQueue;
class EditTracker;
class VornalExposedProperty;

// `all`: every instance, in creation order, for "Another instance". A
// change of source or setting is posted to `commands` (none: nothing
// changes) and is an undo step in `edits`.
void DrawImageInput(BlockInstance& instance, const VornalExposedProperty& property,
                    const std::vector<BlockInstance*>* all, EditTracker* edits = nullptr,
                    CommandQueue* commands = nullptr);
