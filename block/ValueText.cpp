/*
 * Writes a run of floats as one comma-separated text into the caller's buffer.
 */
#include "block/ValueText.h"

#include <cstdio>

#include "properties/FloatLists.h"

void FormatFloatList(char* buffer, std::size_t size, const float* values, int n) {
    const int count = IsFloatListCount(n) ? n : 1;
    std::size_t used = 0;
    for (int i = 0; i < count && used < size; ++i) {
        const int written = std::snprintf(buffer + used, size - used, i == 0 ? "%.4f" : ", %.4f",
                                          static_cast<double>(values[i]));
        if (written < 0) break;
        // snprintf returns the uncut length, so a cut text brings used to size or beyond and ends
        // the loop.
        used += static_cast<std::size_t>(written);
    }
}
