#include "checker/groups/Groups.h"

#include <string>
#include <vector>

#include "checker/CheckSession.h"
#include "checker/FrameRuns.h"
#include "checker/ImageDifference.h"
#include "gfx/TextureReadback.h"

namespace {
constexpr int kWidth = 320, kHeight = 180;

// One frame at the given clock, read back; empty when it could not be drawn or read.
struct TimedFrames {
    CheckSession& s;
    BlockInstance& instance;
    RenderTarget* target = nullptr;
    TimedFrames(CheckSession& session, BlockInstance& i) : s(session), instance(i) {
        target = new RenderTarget();
        s.renderer.CreateRenderTarget(target, kWidth, kHeight, kHostTextureFormat);
    }
    ~TimedFrames() { target->Release(); }
    std::vector<std::uint32_t> At(double time, double delta) {
        if (!target->rtv) return {};
        s.RenderFrame(instance, target->texture, target->rtv, time, delta, kClearedColour);
        return ReadPixels(s.renderer.device, s.renderer.context, target->texture);
    }
};

std::string Differs(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
    if (a.size() != b.size()) return "a frame could not be read back";
    std::vector<std::uint32_t> picture;
    const ImageDifference d = CompareImages(a, b, 0, &picture);
    return std::to_string(d.differing) + " of " + std::to_string(d.pixels) + " pixels differ (largest by " +
           std::to_string(d.largest) + ")";
}
}  // namespace

// What a transport and an offline render rely on: a paused clock gives the
// same picture again, stepping back returns to the earlier picture when the
// block keeps no state, and a delta of 0 is survived.
void CheckTime(const CheckOptions& o, CheckReporter& r) {
    CheckSession s(o.block);
    s.UsePicture(o.image);
    BlockInstance* instance = s.Instance();
    if (!instance) {
        r.Add(CheckStatus::Skip, "time", "the block did not open");
        return;
    }
    if (!s.api().MorvaneSetTime) {
        r.Add(CheckStatus::Skip, "time", "the block has no MorvaneSetTime");
        return;
    }
    TimedFrames frames(s, *instance);
    // Played up to 2 s, as a live host would have.
    for (int i = 0; i <= 120; ++i) frames.At(i / 60.0, 1.0 / 60.0);

    r.Begin("delta 0");
    const std::vector<std::uint32_t> first = frames.At(2.0, 0.0);
    const std::vector<std::uint32_t> again = frames.At(2.0, 0.0);
    r.Add(first.empty() ? CheckStatus::Fail : CheckStatus::Pass, "delta 0",
          first.empty() ? "no frame could be read back with a delta of 0" : "renders with a delta of 0");

    r.Begin("paused");
    const bool same = !first.empty() && first == again;
    r.Add(same ? CheckStatus::Pass : CheckStatus::Fail, "paused",
          same ? "two frames at one time with delta 0 are the same picture"
               : "two frames at time 2 s with delta 0 differ: " + Differs(first, again) +
                     "; a paused transport or an offline render cannot show a still frame");

    r.Begin("step back");
    frames.At(2.0 + 1.0 / 60.0, 1.0 / 60.0);
    const std::vector<std::uint32_t> back = frames.At(2.0, -1.0 / 60.0);
    const bool returned = !back.empty() && back == first;
    // A block that keeps state (particles, feedback) cannot go back: reported, not failed.
    r.Add(returned ? CheckStatus::Pass : CheckStatus::Warn, "step back",
          returned ? "a step of +1/60 s then -1/60 s returns the first picture: the picture follows the time"
                   : "a step of +1/60 s then -1/60 s does not return the first picture (" + Differs(first, back) +
                         "): the block keeps state, so going back in time shows something new");
}
