/*
 * Turns a frame's AudioFeatures into property values: a source is picked, smoothed over time,
 * scaled by a gain and written into a range. SourceTable and SourceIndex share one layout, which
 * makes reading a source an array lookup. InstanceAudio::Apply ties entries to properties once,
 * keeps the result in targets_ while resolved_ is set, then smooths and writes each active entry.
 * The smoothed value stays in the entry, so a result depends on the frames before it.
 */
#include "audio/AudioMapping.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "properties/ExposedProperty.h"
#include "properties/PropertyValues.h"

namespace {
// Indexed by AudioSourceId::Kind, so the order must follow that enum. "band" only holds a place:
// without a number it does not parse.
const char* const kNames[] = {"level", "peak", "low", "mid", "high", "band", "onset"};
}

// The band number counts only when the kind is Band.
bool operator==(const AudioSourceId& a, const AudioSourceId& b) {
    return a.kind == b.kind && (a.kind != AudioSourceId::Kind::Band || a.band == b.band);
}

bool operator==(const AudioMappingSettings& a, const AudioMappingSettings& b) {
    return a.source == b.source && a.gain == b.gain && a.attack == b.attack && a.release == b.release &&
           a.wholeRange == b.wholeRange && a.low == b.low && a.high == b.high && a.on == b.on && a.component == b.component;
}

bool ParseAudioSource(const std::string& name, AudioSourceId* source) {
    for (int k = 0; k < 7; ++k) {
        if (k == static_cast<int>(AudioSourceId::Kind::Band)) continue;
        if (name == kNames[k]) {
            source->kind = static_cast<AudioSourceId::Kind>(k);
            source->band = 0;
            return true;
        }
    }
    // One or two digits after "band", with no leading zero: "band7" and "band15" parse, "band07"
    // and "band16" do not. A refused name leaves *source untouched.
    if (name.size() < 5 || name.size() > 6 || name.compare(0, 4, "band") != 0) return false;
    const std::string digits = name.substr(4);
    if ((digits.size() == 2 && digits[0] == '0') || digits.find_first_not_of("0123456789") != std::string::npos) return false;
    const int band = std::atoi(digits.c_str());
    if (band >= AudioFeatures::kBands) return false;
    source->kind = AudioSourceId::Kind::Band;
    source->band = band;
    return true;
}

std::string AudioSourceName(const AudioSourceId& source) {
    if (source.kind == AudioSourceId::Kind::Band) return "band" + std::to_string(source.band);
    return kNames[static_cast<int>(source.kind)];
}

namespace {
// Every source of a frame in one table, in the order SourceIndex counts them.
constexpr int kSourceCount = 6 + AudioFeatures::kBands;

// The table's order is not the enum's: onset is 5 and bands start at 6, so band 3 is 9. The clamp
// keeps a band number out of range inside the table.
int SourceIndex(const AudioSourceId& source) {
    switch (source.kind) {
        case AudioSourceId::Kind::Band: return 6 + std::clamp(source.band, 0, AudioFeatures::kBands - 1);
        case AudioSourceId::Kind::Onset: return 5;
        default: return static_cast<int>(source.kind);  // level, peak, low, mid, high: 0 to 4
    }
}

void SourceTable(const AudioFeatures& f, double out[kSourceCount]) {
    out[0] = f.rms;
    out[1] = f.peak;
    out[2] = f.low;
    out[3] = f.mid;
    out[4] = f.high;
    out[5] = f.onset ? 1.0 : 0.0;
    for (int k = 0; k < AudioFeatures::kBands; ++k) out[6 + k] = f.bands[k];
}
}  // namespace

double AudioSourceValue(const AudioFeatures& f, const AudioSourceId& source) {
    double table[kSourceCount];
    SourceTable(f, table);
    return table[SourceIndex(source)];
}

// Exponential approach, independent of how time is cut into frames while the target holds. From 0
// towards 1 with dt and attack both 0.1 s it gives 1 - exp(-1), about 0.63.
double SmoothAudio(double smoothed, double target, double dt, double attack, double release) {
    const double tau = target > smoothed ? attack : release;
    // Written as negations so that a NaN time or step also goes straight to the target.
    if (!(tau > 0.0) || !(dt >= 0.0)) return target;
    return target + (smoothed - target) * std::exp(-dt / tau);
}

// The gain applies before the clamp: low 2, high 10, gain 2 and smoothed 0.25 give 2 + 8 * 0.5 =
// 6. A low above high simply inverts the mapping.
double AudioMappedValue(double low, double high, double gain, double smoothed) {
    return low + (high - low) * std::clamp(gain * smoothed, 0.0, 1.0);
}

bool CanDriveByAudio(const VornalExposedProperty& p) {
    if (WhyNotWritable(p) || IsListProperty(p)) return false;
    if (p.GetValueKind() == KindCode(ExposedValueKind::Int)) return true;
    if (p.GetValueKind() != KindCode(ExposedValueKind::Float)) return false;
    const std::int32_t type = static_cast<const VornalExposedPropertyFloat&>(p).type;
    return type == TypeCode(ExposedPropertyType::Float) || type == TypeCode(ExposedPropertyType::Colour);
}

void InstanceAudio::Set(const std::string& propertyId, const AudioMappingSettings& settings) {
    // Marks the cached factors as stale, or new attack and release times would wait for the frame
    // length to change.
    PerPropertyEntries<PropertyAudio>::Set(propertyId, settings).factorsFor = -1.0;
}

void InstanceAudio::ResetSmoothing() {
    for (PropertyAudio& e : entries_) e.smoothed = 0.0;
}


void InstanceAudio::Apply(const std::vector<VornalExposedProperty*>& properties, const AudioFeatures& features, double dt) {
    // The property pointers are kept between calls, so the properties must outlive them or
    // resolved_ must be cleared first.
    if (!resolved_) {
        targets_.assign(entries_.size(), Target());
        for (std::size_t i = 0; i < entries_.size(); ++i)
            for (VornalExposedProperty* p : properties) {
                // The search does not stop at a match, so the last property with the id wins. An
                // entry without one keeps a null target and is skipped below.
                if (p->id != entries_[i].propertyId || !CanDriveByAudio(*p)) continue;
                Target t;
                t.property = p;
                t.source = SourceIndex(entries_[i].settings.source);
                if (p->GetValueKind() == KindCode(ExposedValueKind::Int)) {
                    t.ints = static_cast<VornalExposedPropertyInt*>(p);
                } else {
                    t.floats = static_cast<VornalExposedPropertyFloat*>(p);
                    t.colour = t.floats->type == TypeCode(ExposedPropertyType::Colour);
                }
                targets_[i] = t;
            }
        resolved_ = true;
    }
    double sources[kSourceCount];
    SourceTable(features, sources);
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        PropertyAudio& e = entries_[i];
        const Target& t = targets_[i];
        // An entry that is off keeps its smoothed value and goes on from there when turned on.
        if (!e.settings.on || !t.property) continue;
        const AudioMappingSettings& s = e.settings;
        // SmoothAudio's step, its exponentials kept while the frame length stays.
        if (dt != e.factorsFor) {
            e.factorsFor = dt;
            // A factor of 0 jumps to the target at once; a dt of 0 gives 1 for a positive time, so
            // the value holds.
            e.rising = s.attack > 0.0 ? std::exp(-dt / s.attack) : 0.0;
            e.falling = s.release > 0.0 ? std::exp(-dt / s.release) : 0.0;
        }
        const double target = sources[t.source];
        e.smoothed = target + (e.smoothed - target) * (target > e.smoothed ? e.rising : e.falling);
        if (t.ints) {
            // An int has no range of its own: 0 to 1 unless a part is set. Rare
            // enough to go through the one writer, which rounds it.
            const double value = AudioMappedValue(s.wholeRange ? 0.0 : s.low, s.wholeRange ? 1.0 : s.high, s.gain, e.smoothed);
            WriteNumbers(*t.property, &value, 1, RangeRule::Clamp);
            continue;
        }
        VornalExposedPropertyFloat& f = *t.floats;
        // A colour's range is 0 to 1; a float's its own, when it has one.
        const bool ranged = !t.colour && f.rangeMin < f.rangeMax;
        double low = s.low, high = s.high;
        if (s.wholeRange) {
            low = ranged ? f.rangeMin : 0.0;
            high = ranged ? f.rangeMax : 1.0;
        }
        // Kept inside the property's range (a colour's 0 to 1) by the one writer every input uses.
        const double value = AudioMappedValue(low, high, s.gain, e.smoothed);
        // A negative component means all of the property's numbers get the value.
        if (s.component >= 0) WriteNumbers(f, &value, 1, RangeRule::Clamp, s.component);
        else WriteNumberToAll(f, value, RangeRule::Clamp);
    }
}
