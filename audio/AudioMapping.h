// A property driven by sound: which part of a frame's analysis drives it,
// how it is smoothed, and the part of the property's range it covers.
//   value = low + (high − low) × clamp(gain × smoothed source, 0, 1)
// with the source smoothed by an attack time constant while it rises and a
// release one while it falls (seconds; 0 follows at once).
#pragma once

#include <string>
#include <vector>

#include "properties/PerPropertyEntries.h"

#include "audio/AudioAnalysis.h"

class VornalExposedProperty;
class VornalExposedPropertyFloat;
class VornalExposedPropertyInt;

struct AudioSourceId {
    enum class Kind { Level, Peak, Low, Mid, High, Band, Onset };
    Kind kind = Kind::Level;
    int band = 0;  // Band: 0 to 15
};
bool operator==(const AudioSourceId& a, const AudioSourceId& b);

// "level", "peak", "low", "mid", "high", "band0" … "band15", "onset".
bool ParseAudioSource(const std::string& name, AudioSourceId* source);
std::string AudioSourceName(const AudioSourceId& source);
// The source's value in a frame: levels 0 to 1 of full scale, an onset 1 in its frame, else 0.
double AudioSourceValue(const AudioFeatures& features, const AudioSourceId& source);

struct AudioMappingSettings {
    AudioSourceId source;
    double gain = 1.0;
    double attack = 0.0, release = 0.0;  // seconds
    bool wholeRange = true;              // low and high are the property's own range
    double low = 0.0, high = 1.0;
    bool on = true;
    int component = -1;                  // one value of several (from 0), or -1 for all
};
bool operator==(const AudioMappingSettings& a, const AudioMappingSettings& b);

// The smoothed source after `dt` seconds more of `target`.
double SmoothAudio(double smoothed, double target, double dt, double attack, double release);
double AudioMappedValue(double low, double high, double gain, double smoothed);
// Numbers and colours: what sound can drive.
bool CanDriveByAudio(const VornalExposedProperty& property);

struct PropertyAudio {
    std::string propertyId;
    AudioMappingSettings settings;
    double smoothed = 0.0;  // the smoothing's state, carried from frame to frame
    // The smoothing's factors for the last frame length: worked out again only when it changes.
    double factorsFor = -1.0, rising = 0.0, falling = 0.0;
};

// An instance's audio-driven properties, by id, and the frame step that writes them.
class InstanceAudio : public PerPropertyEntries<PropertyAudio> {
public:
    // Sets a property's mapping (made when it has none); its smoothing's factors are worked out again.
    void Set(const std::string& propertyId, const AudioMappingSettings& settings);
    // Back to no history (a jump in the sound, the start of a render).
    void ResetSmoothing();
    // Writes every mapping that is on into its property, found among
    // `properties` by id once and then kept. Allocates nothing once found.
    void Apply(const std::vector<VornalExposedProperty*>& properties, const AudioFeatures& features, double dt);
    // Each property the last Apply wrote (none once Unresolve was called).
    template <typename Each>
    void ForEachDriven(Each each) const {
        if (!resolved_) return;
        for (std::size_t i = 0; i < targets_.size() && i < entries_.size(); ++i)
            if (entries_[i].settings.on && targets_[i].property) each(*targets_[i].property);
    }

private:
    // What an entry writes, found once: the property as the kind it is, so
    // the frame makes no virtual call, and where its source stands in the
    // frame's table of sources.
    struct Target {
        VornalExposedProperty* property = nullptr;  // null when absent or not drivable
        VornalExposedPropertyFloat* floats = nullptr;
        VornalExposedPropertyInt* ints = nullptr;
        bool colour = false;
        int source = 0;
    };
    std::vector<Target> targets_;  // per entry
};
