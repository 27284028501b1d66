// Test values the host sends to float-array properties (transform lists)
// every frame: a row of objects along x, bobbing on a sine in y.
#pragma once

#include <cstdint>

constexpr int kGeneratedValueCapacity = 65536;

// Floats one entry of this property type takes (0: the type gets no values).
int GeneratedFloatsPerEntry(std::int32_t type);
// The most entries of this type that fit in the buffer.
int GeneratedEntryLimit(std::int32_t type);
// Writes entry j of the type's pattern into out (GeneratedFloatsPerEntry floats).
void WriteGeneratedEntry(std::int32_t type, int j, float* out);

// A buffer of kGeneratedValueCapacity floats for each type with a pattern,
// made when first needed. The values of entry j never depend on the array's
// length, so a buffer keeps every entry already made and a fill writes only
// what is new. Between fills the buffer's pages are read-only: a block that
// writes through the pointer it was handed faults (and the crash guard stops
// it) instead of changing what every later call sends.
class GeneratedArrayValues {
public:
    GeneratedArrayValues() = default;
    ~GeneratedArrayValues();
    GeneratedArrayValues(const GeneratedArrayValues&) = delete;
    GeneratedArrayValues& operator=(const GeneratedArrayValues&) = delete;

    // The values for a property of this type with arrayCount entries; *count
    // is the number of floats to send (0 for a type without a pattern).
    const float* Fill(std::int32_t type, std::int32_t arrayCount, int* count);

private:
    struct Pattern {
        float* values = nullptr;
        int entries = 0;
    };
    static constexpr int kPatternTypes = 3;  // PosRotScale, PosQuatScale, Matrix4x4
    Pattern patterns_[kPatternTypes];
    float none_[1] = {};
};
