#include "checker/groups/Groups.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>

#include <nlohmann/json.hpp>

#include "properties/PropertyText.h"
#include "checker/CheckSession.h"
#include "checker/CheckTexts.h"
#include "gfx/TextureReadback.h"
#include "block/GeneratedArrayValues.h"

namespace {
// A generator whose sequence is the same on every machine and compiler, so a
// seed repeats a fuzz run exactly.
class FuzzRandom {
public:
    explicit FuzzRandom(std::uint32_t seed) : state_(seed ? seed : 0x9E3779B9u) {}
    std::uint32_t Next() {  // xorshift32
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return state_;
    }
    std::uint32_t Below(std::uint32_t n) { return n ? Next() % n : 0; }
    float Unit() { return static_cast<float>(Next() >> 8) / 16777216.0f; }

private:
    std::uint32_t state_;
};

std::string FloatText(float v) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(v));
    return text;
}

// In range, at and beyond its ends, huge, NaN and the infinities.
float FuzzFloat(FuzzRandom& random, float lo, float hi) {
    const float span = hi > lo ? hi - lo : 1.0f;
    switch (random.Below(9)) {
        case 0: return lo;
        case 1: return hi;
        case 2: return lo - span * (0.01f + random.Unit());
        case 3: return hi + span * (0.01f + random.Unit());
        case 4: return random.Below(2) ? 1e30f : -1e30f;
        case 5: return std::nanf("");
        case 6: return random.Below(2) ? INFINITY : -INFINITY;
        default: return lo + span * random.Unit();
    }
}

// Random UTF-8 up to 1023 bytes: ASCII, two- and three-byte characters.
std::string FuzzText(FuzzRandom& random) {
    std::string text;
    const std::uint32_t length = random.Below(4) == 0 ? 0 : random.Below(1024);
    while (text.size() < length) {
        const std::uint32_t kind = random.Below(4);
        std::string c;
        if (kind < 2) c = std::string(1, static_cast<char>(0x20 + random.Below(0x5F)));
        else if (kind == 2) c = "\xC3\xA9";       // é
        else c = "\xE6\xB8\xAC";                   // 測
        if (text.size() + c.size() > length) break;
        text += c;
    }
    return text;
}

// One round: every editable value set to something a careless panel or a
// DMX desk might send, described so the author can send it again; the
// values are sent afterwards. `exact` gets each value as a text that brings
// it back exactly (a values file's "values"), for the report.
std::string FuzzRound(FuzzRandom& random, BlockInstance& instance, const std::set<std::string>& lists,
                      nlohmann::json* exact) {
    std::string described;
    *exact = nlohmann::json::object();
    for (VornalExposedProperty* p : instance.CurrentProperties()) {
        if (!IsEditable(*p)) continue;
        std::string value;
        const std::int32_t kind = p->GetValueKind();
        if (kind == KindCode(ExposedValueKind::Float)) {
            auto& f = static_cast<VornalExposedPropertyFloat&>(*p);
            if (lists.count(f.id)) {
                const int limit = GeneratedEntryLimit(f.type);
                f.arrayCount = static_cast<std::int32_t>(random.Below(static_cast<std::uint32_t>(limit) + 1));
                value = std::to_string(f.arrayCount) + " entries";
            } else {
                for (int k = 0; k < f.valueCount; ++k) {
                    f.Values()[k] = FuzzFloat(random, f.rangeMin, f.rangeMax);
                    value += (k ? ", " : "") + FloatText(f.Values()[k]);
                }
            }
        } else if (kind == KindCode(ExposedValueKind::Int)) {
            auto& n = static_cast<VornalExposedPropertyInt&>(*p);
            const std::uint32_t count = static_cast<std::uint32_t>(n.enums.size());
            if (count > 0) {
                const std::uint32_t pick = random.Below(3);
                n.value = pick == 0 ? -1 : pick == 1 ? static_cast<int>(count) : static_cast<int>(random.Below(count));
            } else {
                n.value = static_cast<int>(random.Next());
            }
            value = std::to_string(n.value);
        } else if (kind == KindCode(ExposedValueKind::String)) {
            auto& t = static_cast<VornalExposedPropertyString&>(*p);
            const std::string text = FuzzText(random);
            std::snprintf(t.editBuffer, sizeof t.editBuffer, "%s", text.c_str());
            value = "a text of " + std::to_string(text.size()) + " bytes";
        } else {
            continue;
        }
        described += (described.empty() ? "" : "; ") + p->id + " = " + value;
        std::string text;
        if (SavedValueText(*p, &text)) (*exact)[p->id] = text;
    }
    return described;
}

}  // namespace

// Rounds of random values, each followed by a frame: a crash or hang fails
// the group during the round (with its values), a value a getter no longer
// reads back as numbers fails the round.
void CheckFuzz(const CheckOptions& o, CheckReporter& r) {
    CheckSession s(o.block);
    s.UsePicture(o.image);
    BlockInstance* instance = s.Instance();
    if (!instance) {
        r.Add(CheckStatus::Skip, "fuzz rounds", "the block did not open");
        return;
    }
    // Transform lists, as discovery found them: a round may give one 0
    // entries, and it stays a list (never a plain value) for the next.
    std::set<std::string> lists;
    for (VornalExposedProperty* p : instance->properties)
        if (p->GetValueKind() == KindCode(ExposedValueKind::Float) &&
            static_cast<VornalExposedPropertyFloat*>(p)->arrayCount > 0)
            lists.insert(p->id);
    FuzzRandom random(o.seed);
    GeneratedArrayValues generated;
    // With --float-target the frames keep what an 8-bit target would clamp away: NaN and infinities.
    RenderTarget* target = new RenderTarget();
    s.renderer.CreateRenderTarget(target, 64, 64, o.floatTarget ? DXGI_FORMAT_R16G16B16A16_FLOAT : kHostTextureFormat);
    if (!target->rtv) ChildCannotRun("no 64 x 64 render target could be made");
    std::string problem;  // what failed the round
    int failedRound = -1;
    std::string failedValues;
    for (int round = 1; round <= o.rounds; ++round) {
        r.Begin("fuzz round " + std::to_string(round));
        instance->MakeCurrent();
        // Described before they are sent: a crash while sending still names them.
        nlohmann::json exact;
        const std::string values = FuzzRound(random, *instance, lists, &exact);
        r.Detail(values, exact.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
        SendEditableValues(*instance, generated);
        const float cleared[4] = {0, 0, 0, 0};
        s.RenderFrame(*instance, target->texture, target->rtv, round / 60.0, 1.0 / 60.0, cleared);
        std::vector<std::string> unreadable;
        for (VornalExposedProperty* p : instance->CurrentProperties()) {
            if (!IsEditable(*p) || p->GetValueKind() == KindCode(ExposedValueKind::String)) continue;
            auto* f = p->GetValueKind() == KindCode(ExposedValueKind::Float)
                          ? static_cast<VornalExposedPropertyFloat*>(p) : nullptr;
            if (lists.count(p->id)) continue;
            instance->ReadValueText(*p);
            if (!ParsesAsNumbers(p->valueText, f ? std::max(1, static_cast<int>(f->valueCount)) : 1))
                unreadable.push_back(p->id + " (\"" + p->valueText + "\")");
        }
        if (!unreadable.empty()) problem = "left values a getter no longer reads as numbers: " + Join(unreadable);
        if (problem.empty() && o.floatTarget) {
            const std::vector<std::uint16_t> channels =
                ReadHalfFloatPixels(s.renderer.device, s.renderer.context, target->texture);
            const std::size_t bad = CountNonFiniteHalves(channels);
            if (bad > 0)
                problem = "drew NaN or infinity in " + std::to_string(bad) + " of " + std::to_string(channels.size()) +
                          " channels of its 16-bit float frame";
        }
        if (!problem.empty()) {
            failedRound = round;
            failedValues = values;
            break;
        }
    }
    target->Release();
    const std::string seed = "seed " + std::to_string(o.seed);
    r.Add(failedRound < 0 ? CheckStatus::Pass : CheckStatus::Fail, "fuzz rounds",
          failedRound < 0 ? std::to_string(o.rounds) + " rounds of random values took and rendered" +
                                (o.floatTarget ? " into a 16-bit float target without NaN or infinity, " : ", ") + seed
                          : "round " + std::to_string(failedRound) + " (" + seed + ") " + problem +
                                "; the round sent " + failedValues);
}
