// The plain decisions of output windows: where a picture goes on a monitor
// (fit, fill, stretch, pixel for pixel), which monitor an output is on once
// the monitors change, and what --output WHAT@MONITOR names.
#pragma once

#include <string>
#include <vector>

// A monitor as Windows reports it: its device name ("\\.\DISPLAY2"), where it
// stands on the desktop and its size, in pixels.
struct MonitorInfo {
    std::string deviceName;
    int x = 0, y = 0, width = 0, height = 0;
    bool primary = false;
};

enum class OutputFit { Fit, Fill, Stretch, OneToOne };
// "fit", "fill", "stretch", "1:1".
const char* OutputFitKey(OutputFit fit);
bool OutputFitFromKey(const std::string& key, OutputFit* fit);

struct PixelRect {
    int x = 0, y = 0, width = 0, height = 0;
};
bool operator==(const PixelRect& a, const PixelRect& b);

// Where a picture of `width` × `height` is drawn on a target of `targetWidth`
// × `targetHeight`, in the target's pixels: fit, the whole picture as large
// as fits, centred; fill, the target covered (the picture's overhang off its
// edges); stretch, the whole target; 1:1, pixel for pixel, centred (an odd
// difference puts the extra pixel right and below; a picture larger than the
// target hangs off it). Centring rounds down, so the rectangle's pixels fall
// on whole pixels. An empty picture or target gives an empty rectangle.
PixelRect PlacePicture(int width, int height, int targetWidth, int targetHeight, OutputFit fit);

// The monitor an output shows on, among `monitors`: the one with its device
// name when it is still there, else the one numbered `number` (from 1, as the
// Outputs window lists them) when that is, else the primary (else the first).
// -1 when there are none. `moved` says that it is not the one it was on.
int MonitorForOutput(const std::vector<MonitorInfo>& monitors, const std::string& deviceName, int number, bool* moved);

// What an output shows: an instance (by number, from 0), the tile grid, or the test card.
struct OutputTarget {
    enum class Kind { Instance, Tiles, TestCard };
    Kind kind = Kind::Instance;
    int instance = 0;
    int monitor = 1;  // from 1
};
// "0@2", "tiles@1", "testcard@2"; false with `why` for anything else.
bool ParseOutputTarget(const std::string& text, OutputTarget* target, std::string* why);
