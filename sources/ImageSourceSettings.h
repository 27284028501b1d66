// What feeds one image input of an instance, as the user chose it in the
// instance window and as a session keeps it.
#pragma once

#include <cstdint>
#include <string>

enum class ImageSourceKind : int { TestColour = 0, Pattern = 1, File = 2, Sequence = 3, Instance = 4, Video = 5 };
constexpr int kImageSourceKindCount = 6;

enum class TestPattern : int { Bars = 0, Grid = 1, Ramp = 2, Checker = 3, Sweep = 4 };
constexpr int kTestPatternCount = 5;

// The limits of the settings, kept alike by the editors and the session reader.
constexpr int kMaxPatternSize = 16384;
// A sequence's rate: above 0, at most 1000 frames a second.
bool SequenceRateFits(double rate);
// A video's speed against the clock: a finite number from -100 to 100.
bool VideoSpeedFits(double speed);

struct ImageSourceSettings {
    ImageSourceKind kind = ImageSourceKind::TestColour;
    TestPattern pattern = TestPattern::Bars;
    // A pattern's size; 0 takes the instance's output size.
    int width = 0;
    int height = 0;
    std::string path;  // an image file, or any file of a sequence; UTF-8
    // A sequence's frames a second, and where in it the clock's 0 falls.
    double rate = 30.0;
    double offsetSeconds = 0.0;
    // A video's speed against the clock, and whether it starts again at its end.
    double speed = 1.0;
    bool loop = true;
    // Stretch the picture to the output size instead of handing it over at its own.
    bool fit = false;
    // Hand a floating-point file (HDR) over as 8-bit, clamped to 0..1: blocks
    // are written against format 28.
    bool eightBit = false;
    // The instance whose output this input shows, by the serial of its
    // inputs record (kept over reloads, never reused); a session keeps its
    // place in the session instead.
    std::uint64_t instanceSerial = 0;
    int instancePlace = -1;

    bool operator==(const ImageSourceSettings& o) const {
        return kind == o.kind && pattern == o.pattern && width == o.width && height == o.height && path == o.path &&
               rate == o.rate && offsetSeconds == o.offsetSeconds && speed == o.speed && loop == o.loop && fit == o.fit &&
               eightBit == o.eightBit &&
               instanceSerial == o.instanceSerial;
    }
    bool operator!=(const ImageSourceSettings& o) const { return !(*this == o); }
};

// The names the instance window and sessions use: "Test colour", "Grid", ...
// (each kind's own, from its entry in ImageSourceKinds)
const char* ImageSourceKindName(ImageSourceKind kind);
const char* ImageSourceKindKey(ImageSourceKind kind);  // "test-colour", "pattern", "file", "sequence", "instance", "video"
// Whether a kind reads a file named by `path` (a picture, a sequence's frame, a video).
bool ImageSourceKindReadsFile(ImageSourceKind kind);
bool ImageSourceKindFromKey(const std::string& key, ImageSourceKind* kind);
const char* TestPatternName(TestPattern pattern);
const char* TestPatternKey(TestPattern pattern);  // "bars", "grid", ...
bool TestPatternFromKey(const std::string& key, TestPattern* pattern);
