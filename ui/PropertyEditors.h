// The rows of one instance window: the layer selector, then an editor or a
// read-out per property of the current layer. Every editable value is sent to
// its block right before its widget, so the panel is also the value pump.
#pragma once

#include <cstddef>

class BlockInstance;
class GeneratedArrayValues;
class VornalExposedProperty;

// Room for "group.name" of the longest texts a block can hand over, plus the
// longest slider suffix.
constexpr std::size_t kPropertyLabelSize = 2 * 1024 + 32;

// "group.name"; an empty group gives ".name".
void FormatPropertyLabel(char* out, std::size_t size, const VornalExposedProperty& property);

// List boxes offer at most this many entries.
constexpr int kListBoxItemLimit = 256;

void DrawInstanceEditors(BlockInstance& instance, GeneratedArrayValues& generated);

// What the panel writes for one property before its widget (nothing for
// read-outs, images and shapes no widget edits): the value pump on its own.
void SendPropertyValue(BlockInstance& instance, VornalExposedProperty& property, GeneratedArrayValues& generated);
