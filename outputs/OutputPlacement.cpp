/*
 * Pure arithmetic and parsing, with no window or device calls, so each result depends on the
 * arguments alone. PlacePicture sizes the rectangle by its fit and then centres it, with negative
 * offsets where the picture overhangs. MonitorForOutput prefers a remembered device name to a
 * number, and ParseOutputTarget accepts a text only when both of its halves are valid.
 */
#include "outputs/OutputPlacement.h"

#include <cmath>
#include <cstdlib>

namespace {
struct FitName {
    OutputFit fit;
    const char* key;
};
// Both directions of the key conversion read this table, so a new fit needs an entry here and a
// case in PlacePicture.
constexpr FitName kFits[] = {{OutputFit::Fit, "fit"}, {OutputFit::Fill, "fill"}, {OutputFit::Stretch, "stretch"},
                             {OutputFit::OneToOne, "1:1"}};

// Rounds down, also below zero: a picture wider than its target starts left of it.
int HalfDown(int difference) { return difference >= 0 ? difference / 2 : -((-difference + 1) / 2); }

// Digits only: signs, spaces and an empty text fail. Nine digits at most keep atoi inside an int.
// The value is written even when it turns out to be above `most`.
bool WholeNumber(const std::string& text, int most, int* value) {
    if (text.empty() || text.size() > 9) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    *value = std::atoi(text.c_str());
    return *value <= most;
}
}  // namespace

const char* OutputFitKey(OutputFit fit) {
    for (const FitName& f : kFits)
        if (f.fit == fit) return f.key;
    return "fit";
}

bool OutputFitFromKey(const std::string& key, OutputFit* fit) {
    for (const FitName& f : kFits)
        if (key == f.key) {
            *fit = f.fit;
            return true;
        }
    return false;
}

bool operator==(const PixelRect& a, const PixelRect& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

PixelRect PlacePicture(int width, int height, int targetWidth, int targetHeight, OutputFit fit) {
    PixelRect r;
    if (width <= 0 || height <= 0 || targetWidth <= 0 || targetHeight <= 0) return r;
    switch (fit) {
        // Starts at 0,0 and needs no centring, so it returns at once; the other fits go on to the
        // offsets below.
        case OutputFit::Stretch: r.width = targetWidth, r.height = targetHeight; return r;
        case OutputFit::OneToOne: r.width = width, r.height = height; break;
        case OutputFit::Fit:
        case OutputFit::Fill: {
            // Compared as products, so a picture of the target's shape is exact.
            const long long across = static_cast<long long>(targetWidth) * height;
            const long long down = static_cast<long long>(targetHeight) * width;
            // A 1920 × 1080 picture on 1024 × 768 gives across = 1105920 and down = 1474560. Fit
            // is then bound by the width: 1024 × 576 at y 96. Fill is bound by the height: 1365 ×
            // 768 at x -171. When the products are equal, both take the width.
            const bool widthBound = fit == OutputFit::Fit ? across <= down : across >= down;
            if (widthBound) {
                r.width = targetWidth;
                r.height = static_cast<int>(std::llround(static_cast<double>(targetWidth) * height / width));
            } else {
                r.height = targetHeight;
                r.width = static_cast<int>(std::llround(static_cast<double>(targetHeight) * width / height));
            }
            break;
        }
    }
    r.x = HalfDown(targetWidth - r.width);
    r.y = HalfDown(targetHeight - r.height);
    return r;
}

int MonitorForOutput(const std::vector<MonitorInfo>& monitors, const std::string& deviceName, int number, bool* moved) {
    *moved = false;
    if (monitors.empty()) return -1;
    // The name goes first because numbers shift when monitors come and go.
    if (!deviceName.empty())
        for (std::size_t i = 0; i < monitors.size(); ++i)
            if (monitors[i].deviceName == deviceName) return static_cast<int>(i);
    // Without a name (a session's or the command line's number) the number
    // holds; with one that is gone, so is the monitor.
    if (deviceName.empty() && number >= 1 && number <= static_cast<int>(monitors.size())) return number - 1;
    *moved = true;
    // Reached when the named monitor is gone or the number is outside the list.
    for (std::size_t i = 0; i < monitors.size(); ++i)
        if (monitors[i].primary) return static_cast<int>(i);
    return 0;
}

bool ParseOutputTarget(const std::string& text, OutputTarget* target, std::string* why) {
    const std::size_t at = text.find('@');
    if (at == std::string::npos || text.find('@', at + 1) != std::string::npos) {
        *why = "an output is WHAT@MONITOR, for example 0@2, tiles@1 or testcard@2";
        return false;
    }
    const std::string what = text.substr(0, at), monitor = text.substr(at + 1);
    // Filled on the side, so `target` is unchanged when the text is refused.
    OutputTarget t;
    // WholeNumber accepts 0, which is no monitor number here.
    if (!WholeNumber(monitor, 64, &t.monitor) || t.monitor < 1) {
        *why = "the monitor is a number from 1, as the Outputs window lists them";
        return false;
    }
    if (what == "tiles") t.kind = OutputTarget::Kind::Tiles;
    else if (what == "testcard") t.kind = OutputTarget::Kind::TestCard;
    else if (WholeNumber(what, 100000, &t.instance)) t.kind = OutputTarget::Kind::Instance;
    else {
        *why = "what an output shows is an instance's number (from 0), tiles or testcard";
        return false;
    }
    *target = t;
    return true;
}
