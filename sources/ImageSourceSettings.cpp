/*
 * Translates image source kinds and test patterns to display names and stable text keys, and keys
 * back to enum values. Both directions use the same key tables, indexed by the enum's number, so a
 * key written from a value reads back as that value.
 */
#include "sources/ImageSourceSettings.h"

namespace {
// Rows follow the enum's numbers. Raising a count without adding a row leaves a null pointer at
// the end, which FromKey would compare against.
const char* const kKindNames[kImageSourceKindCount] = {"Test colour", "Test pattern",     "Image file",
                                                       "Image sequence", "Another instance", "Video file"};
const char* const kKindKeys[kImageSourceKindCount] = {"test-colour", "pattern", "file", "sequence", "instance", "video"};
const char* const kPatternNames[kTestPatternCount] = {"Colour bars", "Grid", "Greyscale ramp", "Checkerboard",
                                                      "Moving bar"};
const char* const kPatternKeys[kTestPatternCount] = {"bars", "grid", "ramp", "checker", "sweep"};

// The table's length is deduced from the array. Without a match `out` is left untouched, so the
// caller's default survives; "sequence" matches at 3.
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
    // A number outside the enum gives an empty text, not null.
    return i >= 0 && i < Count ? texts[i] : "";
}
}  // namespace

bool ImageSourceKindReadsFile(ImageSourceKind kind) {
    return kind == ImageSourceKind::File || kind == ImageSourceKind::Sequence || kind == ImageSourceKind::Video;
}

const char* ImageSourceKindName(ImageSourceKind kind) { return At(kKindNames, static_cast<int>(kind)); }
const char* ImageSourceKindKey(ImageSourceKind kind) { return At(kKindKeys, static_cast<int>(kind)); }
bool ImageSourceKindFromKey(const std::string& key, ImageSourceKind* kind) { return FromKey(kKindKeys, key, kind); }
const char* TestPatternName(TestPattern pattern) { return At(kPatternNames, static_cast<int>(pattern)); }
const char* TestPatternKey(TestPattern pattern) { return At(kPatternKeys, static_cast<int>(pattern)); }
bool TestPatternFromKey(const std::string& key, TestPattern* pattern) { return FromKey(kPatternKeys, key, pattern); }
