/*
 * Takes a numbered file name apart, builds such names again, and turns a clock time into a frame
 * index.
 */
#include "sources/ImageSequence.h"

#include <cmath>
#include <cstdio>

bool SplitNumberedName(const std::string& name, std::string* prefix, int* digits, int* number, std::string* suffix) {
    // The last run of digits before the extension, or anywhere in a name without one.
    std::size_t end = name.find_last_of('.');
    // A dot in first place does not start an extension. Digits in a real extension are ignored, so
    // "clip.mp4" has no number.
    if (end == std::string::npos || end == 0) end = name.size();
    std::size_t last = std::string::npos;
    for (std::size_t i = end; i-- > 0;)
        if (name[i] >= '0' && name[i] <= '9') {
            last = i;
            break;
        }
    if (last == std::string::npos) return false;
    std::size_t first = last;
    while (first > 0 && name[first - 1] >= '0' && name[first - 1] <= '9') --first;
    const std::size_t width = last - first + 1;
    if (width > 9) return false;  // not a frame number an int holds
    *prefix = name.substr(0, first);
    *suffix = name.substr(last + 1);
    *digits = static_cast<int>(width);
    *number = std::atoi(name.substr(first, width).c_str());
    return true;
}

std::string SequenceFiles::Pattern() const {
    return prefix + "%0" + std::to_string(digits) + "d" + suffix;
}

std::string SequenceFiles::PathOf(int number) const {
    char digitsText[16];
    std::snprintf(digitsText, sizeof digitsText, "%0*d", digits, number);
    return folder + "\\" + prefix + digitsText + suffix;
}

// The index counts from 0 and is not a file's number. With 48 frames at 24 a second, 2.5 s is
// frame 60 and shows 12; -0.5 s is frame -12 and shows 36.
int SequenceFrameAt(double seconds, double rate, double offsetSeconds, int count) {
    if (count <= 0 || !(rate > 0.0)) return 0;
    // The small addition stops a product just under a whole number, such as 0.29 * 100, from
    // falling back a frame.
    const double frame = std::floor((seconds + offsetSeconds) * rate + 1e-9);
    if (!std::isfinite(frame)) return 0;
    const double looped = std::fmod(frame, static_cast<double>(count));
    const int index = static_cast<int>(looped < 0 ? looped + count : looped);
    return index < count ? index : 0;
}
