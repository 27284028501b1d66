/*
 * Renders one repeatable frame and either stores it as a reference PNG or measures it against an
 * existing one. The input files are read before the block is opened; then saved values are
 * restored, sent to the block and the frame is rendered twice. The first rendering is the one that
 * is written or compared, and the second serves only to show whether the block repeats itself. A
 * comparison also leaves a difference image, whether it passed or not.
 */
#include "checker/groups/Groups.h"

#include <cstdio>

#include "checker/CheckSession.h"
#include "checker/CheckTexts.h"
#include "checker/FrameRuns.h"
#include "checker/ImageDifference.h"
#include "checker/ValuesFile.h"
#include "gfx/PngFile.h"
#include "block/GeneratedArrayValues.h"
#include "block/ValuePump.h"

namespace {
// The moment every golden frame shows: a block that animates is caught at
// the same point of its animation on every run.
constexpr double kGoldenTime = 1.0;
// Used only when no golden image is read; otherwise the image's own size replaces it.
constexpr int kGoldenWidth = 640, kGoldenHeight = 360;

// %g drops trailing zeros, so 1.0 reads "1 s".
std::string Seconds(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%g s", seconds);
    return text;
}

// An empty whole gives 0% in place of a division by zero. Four significant digits keep small
// shares visible: 576 of 230400 pixels reads "0.25%", and a single pixel "0.000434%".
std::string Percent(std::size_t part, std::size_t whole) {
    char text[32];
    std::snprintf(text, sizeof text, "%.4g%%", whole ? 100.0 * static_cast<double>(part) / static_cast<double>(whole) : 0.0);
    return text;
}
}  // namespace

// One frame at a fixed time with the discovered defaults (or the values
// file), rendered twice: the two must agree, then it is saved as the golden
// image or compared with it.
void CheckGolden(const CheckOptions& o, CheckReporter& r) {
    // Either path is enough to run. If both are given, the golden image sets the frame size, but
    // the write branch returns before any comparison.
    if (o.writeGolden.empty() && o.golden.empty()) {
        r.Add(CheckStatus::Skip, "golden image", "neither --golden nor --write-golden was given");
        return;
    }
    std::vector<std::uint32_t> golden;
    // ReadPng overwrites both with the size of the golden image, so the block is rendered at the
    // size it will be compared at.
    unsigned width = kGoldenWidth, height = kGoldenHeight;
    if (!o.golden.empty() && !ReadPng(o.golden, &golden, &width, &height))
        ChildCannotRun("cannot read the golden image " + o.golden);
    SavedInstance values;
    std::string error;
    if (!o.values.empty() && !ReadValuesFile(o.values, &values, &error)) ChildCannotRun(error);

    CheckSession s(o.block);
    s.UsePicture(o.image);
    BlockInstance* instance = s.Instance();
    if (!instance) {
        r.Add(CheckStatus::Skip, "golden image", "the block did not open");
        return;
    }
    if (!o.values.empty()) {
        // Values that fit no property are counted and cause a warning, not a stop: the frame is
        // still rendered with those that did fit.
        const int lost = RestoreSavedValues(*instance, values);
        r.Add(lost ? CheckStatus::Warn : CheckStatus::Pass, "golden values",
              lost ? std::to_string(lost) + " of the values in " + o.values + " fit no property of the block"
                   : std::to_string(values.values.size()) + " values from " + o.values);
    }
    r.Begin("golden frame");
    GeneratedArrayValues generated;
    PumpInstanceValues(*instance, generated);  // as the host sends them: the layer, then every value
    // Both runs get the same size, a single frame and the same time, and no values are sent
    // between them, so a difference comes from the block or the device and not from the input.
    const RenderRun first = RenderFrames(s, *instance, static_cast<int>(width), static_cast<int>(height), 1, kGoldenTime);
    const RenderRun second = RenderFrames(s, *instance, static_cast<int>(width), static_cast<int>(height), 1, kGoldenTime);
    if (first.pixels.empty()) ChildCannotRun("the golden frame could not be read back");
    std::vector<std::uint32_t> unused;
    // The tolerance is 0 here whatever the options say, since any change between two identical
    // requests matters. It only warns, and the group goes on with the first picture.
    const ImageDifference again = CompareImages(first.pixels, second.pixels, 0, &unused);
    r.Add(again.differing ? CheckStatus::Warn : CheckStatus::Pass, "deterministic",
          again.differing ? "the same frame rendered twice differs in " + std::to_string(again.differing) + " of " +
                                std::to_string(again.pixels) + " pixels: golden images will be flaky for this block"
                          : "the same frame rendered twice is the same picture");
    const std::string size = std::to_string(width) + " x " + std::to_string(height);
    // Writing ends the group, so a new reference is never compared in the same run.
    if (!o.writeGolden.empty()) {
        if (!WritePng(o.writeGolden, first.pixels, first.width, first.height))
            ChildCannotRun("cannot write the golden image " + o.writeGolden);
        r.Add(CheckStatus::Pass, "golden image written", size + " at " + Seconds(kGoldenTime) + " to " + o.writeGolden);
        return;
    }
    std::vector<std::uint32_t> picture;
    // CompareImages fills picture with the difference image, which is saved before the verdict; if
    // that fails, the result text says so and the status is unaffected.
    const ImageDifference d = CompareImages(golden, first.pixels, o.tolerance, &picture);
    const std::string differencePath = DifferenceImagePath(o);
    const bool pictureWritten = WritePng(differencePath, picture, width, height);
    char mean[32];
    std::snprintf(mean, sizeof mean, "%.3g", d.mean);
    // The largest channel difference alone decides. With a tolerance of 2, one pixel that is off
    // by 3 in one channel fails the check, however small the mean; the mean and the pixel counts
    // are there to help judge how widespread the change is.
    r.Add(d.largest <= o.tolerance ? CheckStatus::Pass : CheckStatus::Fail, "matches the golden image",
          "largest channel difference " + std::to_string(d.largest) + " (tolerance " + std::to_string(o.tolerance) +
              "), mean " + mean + ", " + std::to_string(d.differing) + " of " + std::to_string(d.pixels) + " pixels (" +
              Percent(d.differing, d.pixels) + ") beyond the tolerance at " + size + "; " +
              (pictureWritten ? "difference image " + differencePath : "the difference image could not be written to " + differencePath));
}
