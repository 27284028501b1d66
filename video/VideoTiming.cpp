/*
 * Turns file names and clock times into plain answers, keeping no state: a yes or no by extension,
 * and an index into the sorted `starts`.
 */
#include <algorithm>
#include <cctype>
#include <cmath>

#include "video/VideoDecoder.h"

bool IsVideoPath(const std::string& path) {
    const std::size_t dot = path.find_last_of('.');
    if (dot == std::string::npos) return false;
    std::string ext = path.substr(dot + 1);
    // std::tolower is undefined for negative char values, hence the unsigned cast.
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const char* known : {"mov", "mp4", "m4v", "avi", "mkv", "wmv", "webm"})
        if (ext == known) return true;
    return false;
}

std::size_t VideoFrameAt(const VideoInfo& info, double t, double speed, double offset, bool loop) {
    if (info.starts.empty()) return 0;
    double at = offset + t * speed;
    const double duration = info.duration;
    if (!std::isfinite(at)) at = 0.0;
    if (duration > 0.0) {
        if (loop) {
            // fmod keeps the sign of `at`: with duration 10, -3 stays -3, then becomes 7.
            at = std::fmod(at, duration);
            if (at < 0.0) at += duration;
        } else {
            at = std::clamp(at, 0.0, duration);
        }
    }
    // A time computed as k / fps may land a hair before frame k's start: a
    // nanosecond's slack keeps it on k.
    const auto after = std::upper_bound(info.starts.begin(), info.starts.end(), at + 1e-9);
    // `after` is the first start past `at`, so the frame before it shows: starts 0, 0.5, 1 at 0.7
    // give 1.
    return after == info.starts.begin() ? 0 : static_cast<std::size_t>(after - info.starts.begin() - 1);
}
