/*
 * Fades instance properties towards the values of cues, frame by frame. Start turns a cue's
 * numbers into targets_, writes at once what cannot fade, and serves both Fire and the clock's
 * StartTimed; Apply then moves the targets along their curves. A target remembers the numbers last
 * written, and a property found holding others has been changed elsewhere and is let go, so code
 * here that moves a fading property must refresh `written` too. Targets also keep raw pointers,
 * which Apply checks against the current instance list before following them.
 */
#include "cues/CueList.h"

#include <algorithm>
#include <cmath>

#include "block/BlockInstance.h"
#include "block/BlockModule.h"
#include "properties/PropertyText.h"
#include "inputs/InstanceInputs.h"
#include "inputs/InstanceSerials.h"
#include "inputs/PropertyDrivers.h"
#include "properties/ExposedProperty.h"
#include "properties/PropertyValues.h"

namespace {
constexpr int kMost = CueList::kMostValuesPerProperty;

BlockInstance* Running(const std::vector<BlockInstance*>& instances, std::uint64_t serial) {
    BlockInstance* instance = InstanceWithSerial(instances, serial);
    return instance && !(instance->owner && instance->owner->faulted) ? instance : nullptr;
}

VornalExposedProperty* PropertyOf(BlockInstance& instance, const std::string& id, std::size_t* place) {
    for (std::size_t i = 0; i < instance.properties.size(); ++i)
        if (instance.properties[i]->id == id) {
            *place = i;
            return instance.properties[i];
        }
    return nullptr;
}

// How many numbers fade in the property: a float's values (not a transform
// list's), an int's one; 0 for what switches instead.
int FadingCount(const VornalExposedProperty& p) {
    if (p.GetValueKind() == KindCode(ExposedValueKind::Float)) {
        const auto& f = static_cast<const VornalExposedPropertyFloat&>(p);
        // The limit is the size of the fixed buffers in Target: 16 floats fade, 17 count as 0 and
        // switch as text.
        return f.arrayCount == 0 && f.valueCount >= 1 && f.valueCount <= kMost ? f.valueCount : 0;
    }
    if (p.GetValueKind() == KindCode(ExposedValueKind::Int) && !IsListProperty(p)) return 1;
    return 0;
}

// Call it only for a property FadingCount accepts: whatever is not an int is cast to a float
// property. `out` needs room for kMost numbers.
int ReadNumbers(const VornalExposedProperty& p, double* out) {
    if (p.GetValueKind() == KindCode(ExposedValueKind::Int)) {
        out[0] = static_cast<const VornalExposedPropertyInt&>(p).value;
        return 1;
    }
    const auto& f = static_cast<const VornalExposedPropertyFloat&>(p);
    const float* v = f.Values();
    for (int i = 0; i < f.valueCount && i < kMost; ++i) out[i] = v[i];
    return std::min(f.valueCount, kMost);
}

// The numbers a value's text stands for, read by the property's own parser
// (written, read back, and the property given back what it held).
bool NumbersOfText(VornalExposedProperty& p, const std::string& text, double* out) {
    double held[kMost];
    const int count = ReadNumbers(p, held);
    if (WriteValueText(p, text)) return false;
    ReadNumbers(p, out);
    // The old numbers must be back before returning, since Start reads the fade's start from the
    // property afterwards.
    WriteNumbers(p, held, count, RangeRule::AsGiven);
    return true;
}

bool Driven(const HostInputs* drivers, const BlockInstance& instance, const VornalExposedProperty& p) {
    if (drivers) return DriverOf(*drivers, instance, p) != PropertyDriver::None;
    return instance.inputs && !instance.inputs->automation.All().empty() && instance.inputs->automation.Automates(p);
}

std::string LayerName(const BlockInstance& instance) {
    const VornalExposedPropertyInt* layer = instance.layerProperty;
    if (!layer || layer->value < 0 || layer->value >= static_cast<int>(layer->enums.size())) return std::string();
    return layer->enums[static_cast<std::size_t>(layer->value)];
}
}  // namespace

void CueList::Replace(std::vector<Cue> cues) {
    cues_ = std::move(cues);
    timed_.clear();
    for (std::size_t i = 0; i < cues_.size(); ++i)
        if (cues_[i].hasAt) timed_.push_back(static_cast<int>(i));
    // timed_ holds places in cues_, so it is rebuilt with each new list. The stable sort lets cues
    // with equal times fire in list order: times 5, 2, 5 give the places 1, 0, 2.
    std::stable_sort(timed_.begin(), timed_.end(), [this](int a, int b) {
        return cues_[static_cast<std::size_t>(a)].at < cues_[static_cast<std::size_t>(b)].at;
    });
    targets_.clear();
    // With -1 here the next Apply sees a timed cue already due as new and runs StartTimed. before_
    // is left alone, so the values from before the first timed cue outlive an edit.
    lastTimed_ = -1;
    if (lastFired_ >= static_cast<int>(cues_.size())) lastFired_ = -1;
    // Nothing fades after an edit: the last cue fired shows as done.
    lastFade_ = 0.0;
    progress_ = lastFired_ >= 0 ? 1.0 : 0.0;
    fading_ = false;
}

void CueList::Reset(std::vector<Cue> cues) {
    // These go first because Replace works out progress_ from lastFired_.
    before_.clear();
    lastLook_.clear();
    lastFired_ = -1;
    progress_ = 0.0;
    Replace(std::move(cues));
}

int CueList::NextCue() const {
    if (cues_.empty()) return -1;
    return lastFired_ + 1 < static_cast<int>(cues_.size()) ? lastFired_ + 1 : -1;
}

int CueList::PreviousCue() const { return lastFired_ > 0 ? lastFired_ - 1 : -1; }

int CueList::Find(const std::string& text) const {
    // Up to nine digits fit an int, so stoi does not throw. Such a text is taken as a number only:
    // a cue named "12" is not found by that name, and "0" finds nothing. Longer digits are looked
    // up as a name, where the first match wins.
    if (!text.empty() && text.size() <= 9 && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        const int number = std::stoi(text);
        return number >= 1 && number <= static_cast<int>(cues_.size()) ? number - 1 : -1;
    }
    for (std::size_t i = 0; i < cues_.size(); ++i)
        if (cues_[i].name == text) return static_cast<int>(i);
    return -1;
}

// One target per property, so a later cue takes over the fade of an earlier one. The pointer lasts
// only until targets_ grows or is erased from. A new target is blank: the caller fills in serial
// and property, by which it is found again.
CueList::Target* CueList::TargetFor(std::uint64_t serial, const VornalExposedProperty* property) {
    for (Target& t : targets_)
        if (t.serial == serial && t.property == property) return &t;
    targets_.emplace_back();
    return &targets_.back();
}

void CueList::Start(const Cue& cue, double fired, const std::vector<BlockInstance*>& instances, bool timed) {
    for (const CueValue& v : cue.values) {
        BlockInstance* instance = Running(instances, v.instance);
        if (!instance) continue;
        if (v.layer) {
            if (instance->layerProperty) WriteEntryName(*instance->layerProperty, v.text.data(), v.text.size());
            continue;
        }
        std::size_t place = 0;
        VornalExposedProperty* p = PropertyOf(*instance, v.property, &place);
        if (!p || WhyNotWritable(*p) || Driven(drivers, *instance, *p)) continue;
        const int count = FadingCount(*p);
        if (count == 0) {
            WriteValueOrEntryName(*p, v.text);
            continue;
        }
        double target[kMost];
        // For a cue fired by hand, a text the property cannot read ends here, before TargetFor, so
        // a fade already running on it is not replaced.
        if (!NumbersOfText(*p, v.text, target)) continue;
        Target& t = *TargetFor(v.instance, p);
        t.serial = v.instance;
        t.instance = instance;
        t.place = place;
        t.property = p;
        t.count = count;
        t.integer = p->GetValueKind() == KindCode(ExposedValueKind::Int);
        t.fired = fired;
        t.fade = cue.fade;
        t.curve = cue.curve;
        t.over = false;
        t.timed = timed;
        // Fired by hand in the middle of a fade, this picks up the value reached so far, so
        // nothing jumps. For a timed cue StartTimed has already stored the start.
        if (!timed) ReadNumbers(*p, t.start);
        std::copy(target, target + count, t.target);
        // Without this the first Apply would find numbers it did not write and take them for a
        // change from elsewhere.
        ReadNumbers(*p, t.written);
    }
}

// Rebuilds the clock's look from before_ and the timed cues up to `upTo`, whichever way the clock
// moved. With -1, before the first timed cue, the loops over cues do nothing and only the values
// in before_ are put back.
void CueList::StartTimed(int upTo, const std::vector<BlockInstance*>& instances) {
    // What each property held before the first timed cue, once.
    for (int j = 0; j <= upTo; ++j)
        for (const CueValue& v : cues_[static_cast<std::size_t>(timed_[static_cast<std::size_t>(j)])].values) {
            const Key key(v.instance, v.layer ? std::string() : v.property);
            // The first value noted stays. On a later call the property may hold what a cue wrote,
            // and noting that would lose the value to go back to.
            if (before_.count(key)) continue;
            BlockInstance* instance = Running(instances, v.instance);
            if (!instance) continue;
            std::size_t place = 0;
            const VornalExposedProperty* p = v.layer ? nullptr : PropertyOf(*instance, v.property, &place);
            std::string text;
            if (v.layer) before_[key] = LayerName(*instance);
            else if (p && SavedValueText(*p, &text)) before_[key] = text;
        }
    // Back to that first: then the cues up to `upTo` in order, each number's
    // fade starting where the cue before had got to at this one's time.
    // The clock's targets are made again; fades fired by hand go on unless a timed cue takes their property.
    targets_.erase(std::remove_if(targets_.begin(), targets_.end(), [](const Target& t) { return t.timed || t.over; }),
                   targets_.end());
    for (const auto& entry : before_) {
        BlockInstance* instance = Running(instances, entry.first.first);
        if (!instance) continue;
        if (entry.first.second.empty()) {
            if (instance->layerProperty)
                WriteEntryName(*instance->layerProperty, entry.second.data(), entry.second.size());
            continue;
        }
        std::size_t place = 0;
        if (VornalExposedProperty* p = PropertyOf(*instance, entry.first.second, &place))
            if (!WhyNotWritable(*p) && !Driven(drivers, *instance, *p)) WriteValueText(*p, entry.second);
    }
    for (int j = 0; j <= upTo; ++j) {
        const Cue& cue = cues_[static_cast<std::size_t>(timed_[static_cast<std::size_t>(j)])];
        // Each target's start is the value reached so far, which the property holds now.
        for (const CueValue& v : cue.values) {
            BlockInstance* instance = Running(instances, v.instance);
            if (!instance || v.layer) continue;
            std::size_t place = 0;
            VornalExposedProperty* p = PropertyOf(*instance, v.property, &place);
            if (!p || FadingCount(*p) == 0 || WhyNotWritable(*p) || Driven(drivers, *instance, *p)) continue;
            // Start looks up the same serial and property and finds this target, so the start
            // stored here survives into the fade.
            Target* t = TargetFor(v.instance, p);
            t->serial = v.instance;
            t->property = p;
            ReadNumbers(*p, t->start);
        }
        Start(cue, cue.at, instances, true);
        // The last cue's fades are left to Apply, which moves them to the frame's time right after
        // this.
        if (j == upTo) break;
        // Where this cue's fades have got to when the next one fires.
        const double next = cues_[static_cast<std::size_t>(timed_[static_cast<std::size_t>(j + 1)])].at;
        // A fade from 0 to 8 whose progress is 0.5 when the next cue is due is written as 4, and
        // the next cue then starts from 4. Fades fired by hand are passed over, as they are not
        // part of the clock's program.
        for (Target& t : targets_) {
            if (!t.property || !t.timed) continue;
            const double x = CueProgress(next, t.fired, t.fade, t.curve);
            double reached[kMost];
            for (int i = 0; i < t.count; ++i) {
                reached[i] = t.start[i] + (t.target[i] - t.start[i]) * x;
                if (t.integer) reached[i] = std::round(reached[i]);
            }
            WriteNumbers(*const_cast<VornalExposedProperty*>(t.property), reached, t.count, RangeRule::AsGiven);
            ReadNumbers(*t.property, t.written);
        }
    }
}

// lastTimed_ is left as it is, so a cue fired by hand does not disturb the clock's program and the
// next timed cue still comes at its time. A bad index changes nothing but `reason`, where it
// counts from 1: index 4 of three cues reports cue 5.
bool CueList::Fire(int index, double time, const std::vector<BlockInstance*>& instances, std::string* reason) {
    if (index < 0 || index >= static_cast<int>(cues_.size())) {
        *reason = cues_.empty() ? "there are no cues" : "there is no cue " + std::to_string(index + 1) + " (there are " +
                                                         std::to_string(cues_.size()) + ")";
        return false;
    }
    // Over fades make room; the rest go on unless this cue takes their property.
    targets_.erase(std::remove_if(targets_.begin(), targets_.end(), [](const Target& t) { return t.over; }), targets_.end());
    Start(cues_[static_cast<std::size_t>(index)], time, instances, false);
    lastFired_ = index;
    lastFiredAt_ = time;
    lastFade_ = cues_[static_cast<std::size_t>(index)].fade;
    lastCurve_ = cues_[static_cast<std::size_t>(index)].curve;
    progress_ = CueProgress(time, time, lastFade_, lastCurve_);
    NoteLook(instances);
    return true;
}

Cue CueList::Record(const std::vector<BlockInstance*>& instances, CueRecordScope scope, std::uint64_t serial) const {
    Cue cue;
    cue.name = "Cue " + std::to_string(cues_.size() + 1);
    for (const BlockInstance* instance : instances) {
        const std::uint64_t s = SerialOf(*instance);
        if (scope == CueRecordScope::Instance && s != serial) continue;
        if (instance->owner && instance->owner->faulted) continue;
        auto take = [&](const std::string& id, const std::string& text, bool layer) {
            if (scope == CueRecordScope::Changed) {
                const auto at = lastLook_.find(Key(s, layer ? std::string() : id));
                if (at != lastLook_.end() && at->second == text) return;
            }
            CueValue v;
            v.instance = s;
            v.layer = layer;
            v.property = layer ? std::string() : id;
            v.text = text;
            cue.values.push_back(v);
        };
        if (instance->layerProperty) take(std::string(), LayerName(*instance), true);
        for (const VornalExposedProperty* p : instance->properties) {
            std::string text;
            if (WhyNotWritable(*p) || !SavedValueText(*p, &text)) continue;
            take(p->id, text, false);
        }
    }
    return cue;
}

void CueList::NoteLook(const std::vector<BlockInstance*>& instances) {
    lastLook_.clear();
    for (const BlockInstance* instance : instances) {
        const std::uint64_t s = SerialOf(*instance);
        if (instance->layerProperty) lastLook_[Key(s, std::string())] = LayerName(*instance);
        for (const VornalExposedProperty* p : instance->properties) {
            std::string text;
            // The keys and tests match those in Record, so the two compare like with like. A
            // property that Record takes but this skips would count as changed every time.
            if (!WhyNotWritable(*p) && SavedValueText(*p, &text)) lastLook_[Key(s, p->id)] = text;
        }
    }
}

void CueList::Apply(const std::vector<BlockInstance*>& instances, double time) {
    if (!timed_.empty()) {
        // k is the last timed cue due: times 0, 2, 5 at time 3 give 1, and -1 means none. Only a
        // change of k, forwards or back, rebuilds; a jump within one cue needs no more than the
        // loop below, which works from the time and not from the last frame.
        int k = -1;
        while (k + 1 < static_cast<int>(timed_.size()) &&
               cues_[static_cast<std::size_t>(timed_[static_cast<std::size_t>(k + 1)])].at <= time)
            ++k;
        if (k != lastTimed_) {
            StartTimed(k, instances);
            lastTimed_ = k;
            if (k >= 0) {
                lastFired_ = timed_[static_cast<std::size_t>(k)];
                const Cue& cue = cues_[static_cast<std::size_t>(lastFired_)];
                lastFiredAt_ = cue.at;
                lastFade_ = cue.fade;
                lastCurve_ = cue.curve;
            }
        }
    }
    fading_ = false;
    // Targets come instance by instance: each instance is looked for once a run of them.
    const BlockInstance* checked = nullptr;
    bool present = false;
    double lastFired = 0.0, lastFade = -1.0, lastX = 0.0;
    CueCurve lastCurve = CueCurve::Linear;
    for (Target& t : targets_) {
        // Cleared before any skip, so ForEachDriven does not offer a write from an earlier frame.
        t.written_ = false;
        if (t.over || !t.property) continue;
        // The instance and its property are where they were when the cue fired (not removed, not rediscovered).
        BlockInstance* instance = t.instance;
        if (instance != checked) {
            checked = instance;
            // The pointer may belong to an instance that is gone, so it is only compared until it
            // is found in the list; the owner is read after that.
            present = std::find(instances.begin(), instances.end(), instance) != instances.end() &&
                      !(instance->owner && instance->owner->faulted);
        }
        // A new instance can sit at the address of an old one, which the serial shows. `present`
        // must come first, since SerialOf reads the instance.
        if (!present || SerialOf(*instance) != t.serial || t.place >= instance->properties.size() ||
            instance->properties[t.place] != t.property) {
            t.over = true;
            continue;
        }
        VornalExposedProperty& p = *instance->properties[t.place];
        // Read straight from the object (no call per value): a frame reads every faded number.
        bool same = true;
        if (t.integer) {
            same = static_cast<const VornalExposedPropertyInt&>(p).value == t.written[0];
        } else {
            const float* v = static_cast<const VornalExposedPropertyFloat&>(p).Values();
            for (int i = 0; i < t.count && same; ++i) same = v[i] == t.written[i];
        }
        if (!same || Driven(drivers, *instance, p)) {
            t.over = true;  // something else changed it: its value stands
            continue;
        }
        // The targets of one cue share their fade: its progress is worked out once.
        if (t.fired != lastFired || t.fade != lastFade || t.curve != lastCurve) {
            lastFired = t.fired;
            lastFade = t.fade;
            lastCurve = t.curve;
            lastX = CueProgress(time, t.fired, t.fade, t.curve);
        }
        const double x = lastX;
        double value[kMost];
        for (int i = 0; i < t.count; ++i) {
            // Start 2, target 10 and progress 0.25 give 4. An int on its way from 0 to 5 is 2.5 at
            // the half and is written as 3, as std::round takes halves away from zero.
            value[i] = t.start[i] + (t.target[i] - t.start[i]) * x;
            if (t.integer) value[i] = std::round(value[i]);
        }
        WriteNumbers(p, value, t.count, RangeRule::AsGiven);
        // What the property now holds, as it holds it (a float's precision), for the next frame's comparison.
        for (int i = 0; i < t.count; ++i) t.written[i] = t.integer ? value[i] : static_cast<double>(static_cast<float>(value[i]));
        t.written_ = true;
        if (x < 1.0) fading_ = true;
        // A fade fired by hand lets go once it is over; the clock's program
        // holds its values while its cue is the one running, so a jump back
        // within it shows the fade again.
        else if (!t.timed) t.over = true;
    }
    // Progress comes from the times alone, not from the targets: it runs on even if something else
    // took over the cue's properties.
    if (lastFired_ >= 0 && lastFired_ < static_cast<int>(cues_.size()))
        progress_ = CueProgress(time, lastFiredAt_, lastFade_, lastCurve_);
}
