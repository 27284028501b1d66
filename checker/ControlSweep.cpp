#include "checker/ControlSweep.h"

#include <algorithm>
#include <cstdio>

#include "checker/CheckTexts.h"
#include "checker/FrameRuns.h"

namespace {
// Big enough for a control that moves a few pixels to show, small enough that
// a few hundred frames take seconds.
constexpr int kSweepWidth = 320, kSweepHeight = 180;
// Every trial renders this time, so a block whose picture follows the clock
// alone shows the same picture for a dead control. Frame 82 at 60 frames a
// second: at a whole second a pulse at a whole-number speed is back where it
// started whatever the speed, and a live control would look dead.
constexpr double kSweepTime = 82.0 / 60.0;
// A block with thousands of properties gets an even sample of them.
constexpr std::size_t kMostControls = 64;
constexpr std::size_t kMostTrials = 8;

std::vector<std::size_t> EvenSample(std::size_t count, std::size_t most) {
    std::vector<std::size_t> picked;
    if (count <= most) {
        for (std::size_t i = 0; i < count; ++i) picked.push_back(i);
        return picked;
    }
    for (std::size_t k = 0; k < most; ++k) picked.push_back(k * count / most);
    return picked;
}

// What a property holds before its trials, to put back after them.
struct HeldValue {
    std::vector<float> floats;
    int number = 0;
    std::string text;
};

HeldValue Hold(const VornalExposedProperty& p) {
    HeldValue held;
    if (p.GetValueKind() == KindCode(ExposedValueKind::Float)) {
        const auto& f = static_cast<const VornalExposedPropertyFloat&>(p);
        held.floats.assign(f.Values(), f.Values() + f.valueCount);
    } else if (p.GetValueKind() == KindCode(ExposedValueKind::Int)) {
        held.number = static_cast<const VornalExposedPropertyInt&>(p).value;
    } else {
        held.text = static_cast<const VornalExposedPropertyString&>(p).editBuffer;
    }
    return held;
}

void Send(BlockInstance& instance, const VornalExposedProperty& p, const std::vector<float>& floats, int number,
          const std::string& text) {
    static const float none = 0.0f;  // an empty list still hands the block a pointer
    if (p.GetValueKind() == KindCode(ExposedValueKind::Float))
        instance.SetFloats(p, floats.empty() ? &none : floats.data(), static_cast<int>(floats.size()));
    else if (p.GetValueKind() == KindCode(ExposedValueKind::Int))
        instance.SetInt(p, number);
    else
        instance.SetValueText(p, text.c_str());
}

std::string ValueSaid(const VornalExposedProperty& p, const ControlTrial& t) {
    if (p.GetValueKind() == KindCode(ExposedValueKind::String)) return "\"" + t.text + "\"";
    return t.label;
}
}  // namespace

std::vector<ControlTrial> ControlTrials(const VornalExposedProperty& p, std::size_t most) {
    std::vector<ControlTrial> trials;
    if (p.GetValueKind() == KindCode(ExposedValueKind::Float)) {
        const auto& f = static_cast<const VornalExposedPropertyFloat&>(p);
        if (f.arrayCount > 0) {
            // As discovered a list is often all zeros, which draws what no list
            // does: matrices become the identity, other entries ones, which
            // place transforms near the origin where they are seen.
            const bool matrices = f.type == TypeCode(ExposedPropertyType::Matrix4x4);
            const bool onesFit = f.rangeMax <= f.rangeMin || (f.rangeMin <= 1.0f && 1.0f <= f.rangeMax);
            if (f.valueCount > 0) {
                std::vector<float> values(f.valueCount, onesFit ? 1.0f : f.rangeMax);
                if (matrices)
                    for (std::size_t k = 0; k < values.size(); ++k) values[k] = k % 16 % 5 == 0 ? 1.0f : 0.0f;
                trials.push_back({matrices ? "identity matrices" : onesFit ? "every value 1" : "every value at its maximum",
                                  values, 0, {}, false});
                trials.push_back({"an empty list", {}, 0, {}, false});
            }
            return trials;
        }
        const std::size_t n = static_cast<std::size_t>(std::max(1, static_cast<int>(f.valueCount)));
        const float low = std::min(f.rangeMin, f.rangeMax), high = std::max(f.rangeMin, f.rangeMax);
        char text[64];
        for (float end : {low, high == low ? low + 1.0f : high}) {
            std::snprintf(text, sizeof text, "%g", static_cast<double>(end));
            trials.push_back({text, std::vector<float>(n, end), 0, {}, false});
        }
        return trials;
    }
    if (p.GetValueKind() == KindCode(ExposedValueKind::Int)) {
        const auto& i = static_cast<const VornalExposedPropertyInt&>(p);
        if (i.enums.empty()) {
            for (int other : {i.value + 1, i.value == 0 ? -1 : 0})
                trials.push_back({std::to_string(other), {}, other, {}, false});
            return trials;
        }
        for (std::size_t k : EvenSample(i.enums.size(), most))
            if (static_cast<int>(k) != i.value)
                trials.push_back({"\"" + i.enums[k] + "\"", {}, static_cast<int>(k), {}, true});
        return trials;
    }
    if (p.GetValueKind() == KindCode(ExposedValueKind::String)) {
        const std::string held = static_cast<const VornalExposedPropertyString&>(p).editBuffer;
        trials.push_back({"a changed text", {}, 0, held == "Tavrin" ? "tavrin" : "Tavrin", false});
    }
    return trials;
}

bool IsOneColour(const std::vector<std::uint32_t>& pixels) {
    return !pixels.empty() &&
           std::all_of(pixels.begin(), pixels.end(), [&](std::uint32_t p) { return p == pixels.front(); });
}

std::string PixelText(std::uint32_t pixel) {
    char text[16];
    std::snprintf(text, sizeof text, "#%02X%02X%02X%02X", static_cast<unsigned>(pixel & 0xFFu),
                  static_cast<unsigned>(pixel >> 8 & 0xFFu), static_cast<unsigned>(pixel >> 16 & 0xFFu),
                  static_cast<unsigned>(pixel >> 24));
    return text;
}

namespace {
// A render may make the block's property set change and the instance find its
// properties again, so a property is looked up by id before each use.
VornalExposedProperty* PropertyWithId(BlockInstance& instance, const std::string& id) {
    for (VornalExposedProperty* p : instance.properties)
        if (p->id == id) return p;
    return nullptr;
}
}  // namespace

void SweepControls(CheckReporter& r, CheckSession& s, BlockInstance& instance) {
    const std::string name = "controls change the picture";
    // Only the current layer's: a property of another layer changes nothing here by design.
    std::vector<std::string> editable;
    for (VornalExposedProperty* p : instance.CurrentProperties())
        if (IsEditable(*p)) editable.push_back(p->id);
    if (editable.empty()) {
        r.Add(CheckStatus::Pass, name, "no editable properties");
        return;
    }
    r.Begin(name);
    r.Detail("rendering with every property as discovered");
    const RenderRun base = RenderFrames(s, instance, kSweepWidth, kSweepHeight, 1, kSweepTime);
    if (!base.rendered || base.pixels.empty()) {
        r.Add(CheckStatus::Skip, name, "the block did not render with its values as discovered");
        return;
    }
    const bool baseFlat = IsOneColour(base.pixels);
    std::vector<std::string> dead, flat;
    const std::vector<std::size_t> picked = EvenSample(editable.size(), kMostControls);
    for (std::size_t index : picked) {
        const std::string& id = editable[index];
        const VornalExposedProperty* before = PropertyWithId(instance, id);
        if (!before) continue;
        const std::vector<ControlTrial> trials = ControlTrials(*before, kMostTrials);
        if (trials.empty()) continue;
        const HeldValue held = Hold(*before);
        bool changed = false;
        for (const ControlTrial& t : trials) {
            const VornalExposedProperty* p = PropertyWithId(instance, id);
            if (!p) break;
            r.Detail("setting \"" + id + "\" to " + ValueSaid(*p, t));
            Send(instance, *p, t.floats, t.number, t.text);
            const RenderRun run = RenderFrames(s, instance, kSweepWidth, kSweepHeight, 1, kSweepTime);
            changed |= run.pixels != base.pixels;
            if (t.isEntry && !baseFlat && IsOneColour(run.pixels))
                flat.push_back("property \"" + id + "\" at " + t.label + " draws one flat colour, " +
                               PixelText(run.pixels.front()));
        }
        r.Detail("setting \"" + id + "\" back");
        if (const VornalExposedProperty* p = PropertyWithId(instance, id))
            Send(instance, *p, held.floats, held.number, held.text);
        if (!changed) dead.push_back("property \"" + id + "\" never changed the picture");
    }
    std::vector<std::string> found = dead;
    found.insert(found.end(), flat.begin(), flat.end());
    const std::string sampled = picked.size() < editable.size() ? " (an even sample of " + std::to_string(picked.size()) +
                                                                      " of " + std::to_string(editable.size()) + ")"
                                                                : std::string();
    if (!found.empty()) {
        // A block that draws nothing would list every property: the first few say enough.
        constexpr std::size_t kMostSaid = 8;
        std::string reason;
        for (std::size_t i = 0; i < found.size() && i < kMostSaid; ++i) reason += (i ? "; " : "") + found[i];
        if (found.size() > kMostSaid) reason += "; and " + std::to_string(found.size() - kMostSaid) + " more";
        r.Add(CheckStatus::Warn, name, reason + sampled + "; tried at " + std::to_string(kSweepWidth) + " x " +
                                           std::to_string(kSweepHeight) + ", the other properties as discovered");
        return;
    }
    r.Add(CheckStatus::Pass, name,
          std::to_string(picked.size()) + " properties" + sampled +
              " each changed the picture at its range ends, another list entry, another number or a changed text");
}
