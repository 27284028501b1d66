/*
 * Compares two images byte by byte, gathering the statistics and painting the difference picture
 * in the same pass. Alpha counts like any colour channel.
 */
#include "checker/ImageDifference.h"

#include <algorithm>
#include <cstdlib>

ImageDifference CompareImages(const std::vector<std::uint32_t>& golden, const std::vector<std::uint32_t>& frame,
                              int tolerance, std::vector<std::uint32_t>* picture) {
    ImageDifference d;
    // If the sizes differ, only the common front part is compared, and the picture has that
    // length.
    d.pixels = std::min(golden.size(), frame.size());
    picture->assign(d.pixels, 0xFF000000u);
    unsigned long long total = 0;
    for (std::size_t i = 0; i < d.pixels; ++i) {
        int largest = 0;
        for (int shift = 0; shift < 32; shift += 8) {
            const int a = static_cast<int>(golden[i] >> shift & 0xFFu), b = static_cast<int>(frame[i] >> shift & 0xFFu);
            const int diff = std::abs(a - b);
            largest = std::max(largest, diff);
            total += static_cast<unsigned>(diff);
        }
        d.largest = std::max(d.largest, largest);
        if (largest > tolerance) {
            ++d.differing;
            (*picture)[i] = 0xFF0000FFu;  // red
        } else if (largest > 0) {
            (*picture)[i] = 0xFF00FFFFu;  // yellow
        } else {
            const std::uint32_t p = golden[i];
            // Dividing the sum of three channels by 9 averages them and takes a third: white gives
            // 765 / 9 = 85.
            const std::uint32_t grey = ((p & 0xFFu) + (p >> 8 & 0xFFu) + (p >> 16 & 0xFFu)) / 9;  // a third as bright
            (*picture)[i] = 0xFF000000u | grey << 16 | grey << 8 | grey;
        }
    }
    if (d.pixels) d.mean = static_cast<double>(total) / (4.0 * static_cast<double>(d.pixels));
    return d;
}
