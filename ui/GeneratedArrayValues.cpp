/*
 * Builds transforms from an entry's index alone: x is the index and y the sine of half of it. Fill
 * finds the entry size and limit for the type, has WriteGeneratedEntry make the entries still
 * missing, and copies the result into the buffer it returns.
 */
#include "ui/GeneratedArrayValues.h"

#include <cmath>
#include <cstring>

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
    const int floats = GeneratedFloatsPerEntry(type);
    // Rounds down to whole entries: 65536 / 9 gives 7281, which uses 65529 floats. The test also
    // avoids dividing by 0 for types without a pattern.
    return floats ? kGeneratedValueCapacity / floats : 0;
}

void WriteGeneratedEntry(std::int32_t type, int j, float* out) {
    const float x = static_cast<float>(j);
    const float s = std::sin(x * 0.5f);
    switch (static_cast<ExposedPropertyType>(type)) {
        case ExposedPropertyType::PosRotScale: {
            const float e[9] = {x, s, 0, x, 0, 0, 1, 1, 1};
            for (int i = 0; i < 9; ++i) out[i] = e[i];
            break;
        }
        case ExposedPropertyType::PosQuatScale: {
            // The four values after the position are the identity quaternion, w last.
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

GeneratedArrayValues::GeneratedArrayValues()
    : values_(new float[kGeneratedValueCapacity]()), sent_(new float[kGeneratedValueCapacity]()) {}

GeneratedArrayValues::~GeneratedArrayValues() {
    delete[] values_;
    delete[] sent_;
}

const float* GeneratedArrayValues::Fill(std::int32_t type, std::int32_t arrayCount, int* count) {
    const int floats = GeneratedFloatsPerEntry(type);
    const int limit = GeneratedEntryLimit(type);
    const int entries = arrayCount < limit ? static_cast<int>(arrayCount) : limit;
    if (floats == 0 || entries <= 0) {
        *count = 0;
        // The pointer is valid even here; only the count says there is nothing to send.
        return sent_;
    }
    if (type != filledType_) {
        filledType_ = type;
        // Entries of another type have another size and layout, so none can be kept.
        filledEntries_ = 0;
    }
    for (int j = filledEntries_; j < entries; ++j) WriteGeneratedEntry(type, j, values_ + j * floats);
    // Never lowered for the same type: after 100 entries, a fill of 20 writes none, and one of 150
    // writes only 100 to 149.
    if (entries > filledEntries_) filledEntries_ = entries;
    *count = floats * entries;
    std::memcpy(sent_, values_, sizeof(float) * static_cast<std::size_t>(*count));
    return sent_;
}
