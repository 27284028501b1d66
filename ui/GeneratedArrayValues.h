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

// Two buffers of kGeneratedValueCapacity floats, allocated once. The values of
// entry j never depend on the array's length, so the pattern buffer keeps
// every entry already made for the same type and a fill writes only what is
// new. A block is handed the other buffer, copied from the pattern on every
// fill: a block that writes through the pointer it was given cannot change
// what the next call sends.
class GeneratedArrayValues {
public:
    GeneratedArrayValues();
    ~GeneratedArrayValues();
    GeneratedArrayValues(const GeneratedArrayValues&) = delete;
    GeneratedArrayValues& operator=(const GeneratedArrayValues&) = delete;

    // The values for a property of this type with arrayCount entries; *count
    // is the number of floats to send (0 for a type without a pattern).
    const float* Fill(std::int32_t type, std::int32_t arrayCount, int* count);

private:
    float* values_;
    float* sent_;
    std::int32_t filledType_ = -1;
    int filledEntries_ = 0;
};
