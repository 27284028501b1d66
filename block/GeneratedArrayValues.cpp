/*
 * Makes rows of test transforms for float-array properties and hands out a pointer to them. Fill
 * picks the buffer kept for the type, extends it when an array asks for more entries than were
 * made so far, and leaves it read-only again. Entry size, buffer index and pattern each come from
 * a switch over the type, and these switches must agree on which types have a pattern.
 */
#include "block/GeneratedArrayValues.h"

#include <cmath>

#include <windows.h>

#include "properties/ExposedProperty.h"

int GeneratedFloatsPerEntry(std::int32_t type) {
    switch (static_cast<ExposedPropertyType>(type)) {
        case ExposedPropertyType::PosRotScale: return 9;
        case ExposedPropertyType::PosQuatScale: return 10;
        case ExposedPropertyType::Matrix4x4: return 16;
        default: return 0;
    }
}

int GeneratedEntryLimit(std::int32_t type) {
    // Whole entries only: 65536 / 9 gives 7281 for PosRotScale, 65536 / 10 gives 6553 for
    // PosQuatScale. The test for 0 avoids a division by zero.
    const int floats = GeneratedFloatsPerEntry(type);
    return floats ? kGeneratedValueCapacity / floats : 0;
}

void WriteGeneratedEntry(std::int32_t type, int j, float* out) {
    const float x = static_cast<float>(j);
    // Entry 2 sits at x = 2 with y = sin(1), about 0.84.
    const float s = std::sin(x * 0.5f);
    switch (static_cast<ExposedPropertyType>(type)) {
        case ExposedPropertyType::PosRotScale: {
            const float e[9] = {x, s, 0, x, 0, 0, 1, 1, 1};
            for (int i = 0; i < 9; ++i) out[i] = e[i];
            break;
        }
        case ExposedPropertyType::PosQuatScale: {
            // Position, then the identity rotation with its w last, then unit scale.
            const float e[10] = {x, s, 0, 0, 0, 0, 1, 1, 1, 1};
            for (int i = 0; i < 10; ++i) out[i] = e[i];
            break;
        }
        case ExposedPropertyType::Matrix4x4: {
            // The translation sits in the fourth row; the last value stays 0.
            const float e[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, s, 0, 0};
            for (int i = 0; i < 16; ++i) out[i] = e[i];
            break;
        }
        default:
            break;
    }
}

namespace {
int PatternIndex(std::int32_t type) {
    switch (static_cast<ExposedPropertyType>(type)) {
        case ExposedPropertyType::PosRotScale: return 0;
        case ExposedPropertyType::PosQuatScale: return 1;
        case ExposedPropertyType::Matrix4x4: return 2;
        default: return -1;
    }
}

void Protect(float* values, DWORD protection) {
    // VirtualProtect fails without a place to store the old protection, so it gets one though the
    // value is not used.
    DWORD old = 0;
    VirtualProtect(values, sizeof(float) * kGeneratedValueCapacity, protection, &old);
}
}  // namespace

GeneratedArrayValues::~GeneratedArrayValues() {
    for (Pattern& pattern : patterns_)
        if (pattern.values) VirtualFree(pattern.values, 0, MEM_RELEASE);
}

const float* GeneratedArrayValues::Fill(std::int32_t type, std::int32_t arrayCount, int* count) {
    const int floats = GeneratedFloatsPerEntry(type);
    const int limit = GeneratedEntryLimit(type);
    // 10000 PosRotScale entries are cut to 7281, which is 65529 floats. A negative count passes
    // through here and is turned away below.
    const int entries = arrayCount < limit ? static_cast<int>(arrayCount) : limit;
    const int index = PatternIndex(type);
    *count = 0;
    if (floats == 0 || entries <= 0 || index < 0) return none_;
    Pattern& pattern = patterns_[index];
    if (!pattern.values) {
        // Pages of its own, so they can be made read-only.
        pattern.values = static_cast<float*>(
            VirtualAlloc(nullptr, sizeof(float) * kGeneratedValueCapacity, MEM_COMMIT | MEM_RESERVE, PAGE_READONLY));
        if (!pattern.values) return none_;
    }
    // Growing from 10 to 25 entries writes entries 10 to 24; a shorter array later writes nothing
    // and gets the same pointer.
    if (entries > pattern.entries) {
        // Only when an array is longer than any before it.
        Protect(pattern.values, PAGE_READWRITE);
        for (int j = pattern.entries; j < entries; ++j) WriteGeneratedEntry(type, j, pattern.values + j * floats);
        pattern.entries = entries;
        Protect(pattern.values, PAGE_READONLY);
    }
    *count = floats * entries;
    return pattern.values;
}
