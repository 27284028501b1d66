// The rows of one instance window: the layer selector, then an editor or a
// read-out per property of the current layer. Every editable value is sent to
// its block on every frame, so the panel is also the value pump.
#pragma once

#include <cstddef>

class BlockInstance;
class GeneratedArrayValues;
class GlyphCoverage;
class VornalExposedProperty;

// Room for "group.name" of the longest texts a block can hand over, plus the
// longest slider suffix.
constexpr std::size_t kPropertyLabelSize = 2 * 1024 + 32;

// "group.name"; an empty group gives ".name".
void FormatPropertyLabel(char* out, std::size_t size, const VornalExposedProperty& property);

// List boxes offer at most this many entries.
constexpr int kListBoxItemLimit = 256;

// The value pump of one instance: the layer selector, then every editable
// value of the current layer sent and every read-out read, in row order. Only
// block calls: the panel runs it as one guarded section before the widgets.
void PumpInstanceValues(BlockInstance& instance, GeneratedArrayValues& generated);

// Notes every text the instance window shows that may need glyphs beyond
// Latin-1: names, list entries, read-outs and string values.
void NoteInstanceTexts(const BlockInstance& instance, GlyphCoverage& glyphs);

// The widgets of one instance window, editing the property objects the next
// frame's pump sends.
void DrawInstanceEditors(BlockInstance& instance);

// What the panel writes for one property (nothing for read-outs, images and
// shapes no widget edits).
void SendPropertyValue(BlockInstance& instance, VornalExposedProperty& property, GeneratedArrayValues& generated);
