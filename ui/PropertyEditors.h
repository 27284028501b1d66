// The rows of one instance window: the layer selector, then an editor or a
// read-out per property of the current layer. The editors only change the
// property objects; the value pump sends them.
#pragma once

#include <cstddef>
#include <vector>

class BlockInstance;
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

// The widgets of one instance window, editing the property objects the next
// frame's pump sends.
// `all` (every instance) offers the instances an image input may follow.
void DrawInstanceEditors(BlockInstance& instance, const std::vector<BlockInstance*>* all = nullptr);
