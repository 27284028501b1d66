/*
 * Turns kinds and test patterns into their names and session keys and back, and holds the number
 * limits the session readers test against. Kinds are answered from their entries in the kind
 * table, patterns from two arrays here that are indexed by the enum's value.
 */
#include "sources/ImageSourceSettings.h"

#include <cmath>

#include "sources/ImageSourceKinds.h"

namespace {
const char* const kPatternNames[kTestPatternCount] = {"Colour bars", "Grid", "Greyscale ramp", "Checkerboard",
                                                      "Moving bar"};
const char* const kPatternKeys[kTestPatternCount] = {"bars", "grid", "ramp", "checker", "sweep"};

// The index found becomes the enum value, so the keys must stand in the enum's order: "checker" is
// at 3, TestPattern::Checker. An unknown key leaves `out` alone.
template <typename Enum, int Count>
bool FromKey(const char* const (&keys)[Count], const std::string& key, Enum* out) {
    for (int i = 0; i < Count; ++i)
        if (key == keys[i]) {
            *out = static_cast<Enum>(i);
            return true;
        }
    return false;
}

template <int Count>
const char* At(const char* const (&texts)[Count], int i) {
    return i >= 0 && i < Count ? texts[i] : "";
}
}  // namespace

// NaN fails too, since every comparison here is false for it.
bool SequenceRateFits(double rate) { return rate > 0.0 && rate <= 1000.0; }
bool VideoSpeedFits(double speed) { return std::isfinite(speed) && std::fabs(speed) <= 100.0; }

bool ImageSourceKindReadsFile(ImageSourceKind kind) { return KindEntry(kind).readsFile; }
const char* ImageSourceKindName(ImageSourceKind kind) { return KindEntry(kind).name; }
const char* ImageSourceKindKey(ImageSourceKind kind) { return KindEntry(kind).key; }

bool ImageSourceKindFromKey(const std::string& key, ImageSourceKind* kind) {
    const ImageSourceKindEntry* entry = KindEntryWithKey(key);
    if (entry) *kind = entry->kind;
    return entry != nullptr;
}
const char* TestPatternName(TestPattern pattern) { return At(kPatternNames, static_cast<int>(pattern)); }
const char* TestPatternKey(TestPattern pattern) { return At(kPatternKeys, static_cast<int>(pattern)); }
bool TestPatternFromKey(const std::string& key, TestPattern* pattern) { return FromKey(kPatternKeys, key, pattern); }
