/*
 * Renders a block at an ordinary and a tiny odd size, reports whether it drew and how long it
 * took, then tries its controls and a range of target sizes. One instance serves the whole group,
 * and the pictures and times come from RenderFrames. A picture counts as drawn once a single pixel
 * differs from the cleared colour.
 */
#include "checker/groups/Groups.h"

#include "checker/CheckSession.h"
#include "checker/CheckTexts.h"
#include "checker/ControlSweep.h"
#include "checker/FrameRuns.h"
#include "checker/ProcessHoldings.h"
#include "gfx/PngFile.h"

namespace {
// What a 4096 x 2160 target takes is 35 MB: a block that keeps less than half
// of it after going back to a small size is taken to have let it go.
constexpr long long kSweepMemorySlack = 16ll << 20;

// The sizes a block meets in the host, from the smallest to a 4K frame, and
// back: it must not crash, must draw at each, and its video memory and the
// process's committed memory must come back to where they were.
void SweepSizes(const CheckOptions& o, CheckReporter& r, CheckSession& s, BlockInstance& instance) {
    struct Size {
        int width, height;
    };
    std::vector<Size> sizes = {{4, 4}, {7, 5}, {640, 360}, {4096, 2160}, {640, 360}};
    // Goes in before the last entry, so index 2 stays the first 640 x 360 and the sweep still ends
    // at that size.
    if (o.maxSize) sizes.insert(sizes.end() - 1, {16384, 16384});
    const BlockApiTable& a = s.api();
    unsigned long long vramAt640 = 0, memoryAt640 = 0;
    std::vector<std::string> blank;
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        const Size size = sizes[i];
        const std::string name = "size sweep at " + std::to_string(size.width) + " x " + std::to_string(size.height);
        // Names the size before it is rendered, so that a crash or hang there is put down to it.
        r.Begin(name);
        const RenderRun run = RenderFrames(s, instance, size.width, size.height, 3);
        bool drew = false;
        for (std::uint32_t p : run.pixels) drew |= p != kClearedPixel;
        // An empty readback leaves drew false and so counts as blank too.
        if (!run.rendered || !drew) blank.push_back(std::to_string(size.width) + " x " + std::to_string(size.height));
        // The baseline is taken after rendering at 640 x 360 and before the large frames, to
        // compare with the same size at the end.
        if (i == 2) {
            vramAt640 = a.MorvaneGetVRAMUsage ? a.MorvaneGetVRAMUsage() : 0;
            memoryAt640 = CommittedPrivateBytes();
        }
    }
    std::string names;
    for (std::size_t i = 0; i < sizes.size(); ++i)
        names += (i ? ", " : "") + std::to_string(sizes[i].width) + " x " + std::to_string(sizes[i].height);
    r.Add(blank.empty() ? CheckStatus::Pass : CheckStatus::Fail, "size sweep",
          blank.empty() ? "drew at " + names : "drew nothing at " + Join(blank));
    // Without the entry point both figures are 0, and the video memory comparison finds nothing.
    const unsigned long long vramAfter = a.MorvaneGetVRAMUsage ? a.MorvaneGetVRAMUsage() : 0;
    // Signed, so that a process that shrank gives a negative number and not a huge one.
    const long long memoryGrew = static_cast<long long>(CommittedPrivateBytes()) - static_cast<long long>(memoryAt640);
    std::vector<std::string> kept;
    if (vramAfter > vramAt640)
        kept.push_back("its video memory figure stays at " + std::to_string(vramAfter) + " kB (" +
                       std::to_string(vramAt640) + " kB before the large frames)");
    // Growth of exactly 16 MB still passes. A kept 4096 x 2160 target of four bytes a pixel is
    // 35,389,440 bytes, well over the limit, and is reported as 33 MB.
    if (memoryGrew > kSweepMemorySlack)
        kept.push_back("the process keeps " + std::to_string(memoryGrew >> 20) + " MB more");
    r.Add(kept.empty() ? CheckStatus::Pass : CheckStatus::Fail, "memory after the size sweep",
          kept.empty() ? "back to where it was at 640 x 360" : Join(kept));
}
}  // namespace

void CheckRendering(const CheckOptions& o, CheckReporter& r) {
    CheckSession s(o.block);
    s.UsePicture(o.image);
    BlockInstance* instance = s.Instance();
    if (!instance) {
        r.Add(CheckStatus::Skip, "renders", "the block did not open");
        return;
    }
    r.Begin("renders at 640 x 360");
    const RenderRun full = RenderFrames(s, *instance, 640, 360, o.frames);
    // A render that returned 0 is only a warning here, while in the size sweep it fails.
    r.Add(full.rendered ? CheckStatus::Pass : CheckStatus::Warn, "renders at 640 x 360",
          std::to_string(o.frames) + " frames" + (full.rendered ? "" : "; MorvaneRenderFrameToRenderTarget returned 0"));
    r.Begin("renders at 17 x 9");
    const RenderRun odd = RenderFrames(s, *instance, 17, 9, o.frames);
    r.Add(odd.rendered ? CheckStatus::Pass : CheckStatus::Warn, "renders at 17 x 9",
          std::to_string(o.frames) + " frames" + (odd.rendered ? "" : "; MorvaneRenderFrameToRenderTarget returned 0"));
    const std::uint32_t cleared = kClearedPixel;
    bool drew = false;
    for (std::uint32_t p : full.pixels) drew |= p != cleared;
    std::string drawn = "the frame differs from the cleared target";
    // A flat colour other than the cleared one still passes; the text just mentions it. Since drew
    // needs at least one pixel, front() has something to return.
    if (drew && IsOneColour(full.pixels)) drawn += ", all of it one flat colour, " + PixelText(full.pixels.front());
    r.Add(drew ? CheckStatus::Pass : CheckStatus::Warn, "draws something",
          drew ? drawn : "every pixel still has the colour the target was cleared to");
    // Informational, with no limit on the times; a list without samples reads "not measured".
    r.Add(CheckStatus::Pass, "render time",
          "640 x 360: CPU " + MedianAndP95(full.cpu) + "; GPU " + MedianAndP95(full.gpu) + ". 17 x 9: CPU " +
              MedianAndP95(odd.cpu) + "; GPU " + MedianAndP95(odd.gpu));
    if (!o.screenshot.empty())
        r.Add(WritePng(o.screenshot, full.pixels, full.width, full.height) ? CheckStatus::Pass : CheckStatus::Fail,
              "screenshot", o.screenshot);
    // Runs before the size sweep, which takes its own memory baseline, so memory the control
    // trials leave behind is not counted as growth there.
    SweepControls(r, s, *instance);
    SweepSizes(o, r, s, *instance);
}
