// The cue list and what it does each frame. A cue fired by hand (GO, BACK,
// a click, OSC, a DMX channel) fades from the values its properties have at
// that moment, from the clock's time then. A cue with a time ("at") fires in
// the first frame at or past it, its fade measured from `at`, and the timed
// cues are a function of the clock: the look at time t is the timed cues up
// to t applied in order to the values before the first of them (each fade
// from where the one before had got to at its time), so a render that starts
// part-way shows what a whole render shows, and a jump back arms them again.
//
// Numbers fade (ints rounded); lists, texts and layers switch when the cue
// fires. A property with an automation that is on is left to it, and one
// that something else (an editor, OSC, DMX) changed while it faded stops
// fading: the latest change wins. Nothing is allocated per frame; firing
// and editing allocate.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "cues/Cue.h"

class BlockInstance;
class HostInputs;
class VornalExposedProperty;

enum class CueRecordScope { All, Instance, Changed };

class CueList {
public:
    // What drives properties every frame (DMX, OSC, automation, sound): a
    // cue fades none of those, and a fade stops where one takes over. Null:
    // only automated properties are left alone.
    const HostInputs* drivers = nullptr;
    static constexpr int kMostValuesPerProperty = 16;

    const std::vector<Cue>& Cues() const { return cues_; }
    // An edit, an undo or a session: nothing fades any more, and the timed cues are armed again.
    void Replace(std::vector<Cue> cues);

    // Fires cue `index` (from 0) at clock time `time`; false with `reason`
    // when there is no such cue. Values naming what is gone are skipped.
    bool Fire(int index, double time, const std::vector<BlockInstance*>& instances, std::string* reason);
    // The cue GO fires (the one after the last fired; the first when none was) and BACK (the one before).
    int NextCue() const;
    int PreviousCue() const;
    // A cue by its number as the list shows it ("3", from 1) or by name; -1 when none.
    int Find(const std::string& numberOrName) const;

    // A new cue of the current values: every editable value and layer of
    // every instance, of one instance, or only those changed since the last
    // cue was recorded or fired. It is not added: the caller does (a command).
    Cue Record(const std::vector<BlockInstance*>& instances, CueRecordScope scope, std::uint64_t serial) const;

    // Every value as it is now becomes what "changed since the last cue" compares with.
    void NoteLook(const std::vector<BlockInstance*>& instances);
    // A new session: the list, and nothing remembered of the one before.
    void Reset(std::vector<Cue> cues);

    // The frame's step, at the frame's clock time.
    void Apply(const std::vector<BlockInstance*>& instances, double time);

    // Each property of `instance` the last Apply wrote: the host sends them
    // before the block's clock, so a frame's values belong to its time.
    template <typename Each>
    void ForEachDriven(const BlockInstance& instance, Each each) const {
        for (const Target& t : targets_)
            if (!t.over && t.written_ && t.instance == &instance) each(*const_cast<VornalExposedProperty*>(t.property));
    }

    // For the window: the last cue fired (-1: none), how far its fade has
    // come at the last frame, and whether a fade is still going.
    int LastFired() const { return lastFired_; }
    double Progress() const { return progress_; }
    bool Fading() const { return fading_; }

private:
    struct Target {
        std::uint64_t serial = 0;
        BlockInstance* instance = nullptr;  // as found when fired; checked against the list every frame
        std::size_t place = 0;              // its property's place among the instance's properties
        const VornalExposedProperty* property = nullptr;
        int count = 0;
        bool integer = false;
        double fired = 0.0, fade = 0.0;
        CueCurve curve = CueCurve::Linear;
        double start[kMostValuesPerProperty] = {};
        double target[kMostValuesPerProperty] = {};
        double written[kMostValuesPerProperty] = {};
        bool over = false;
        bool timed = false;  // the clock's program: held while its cue is the one running
        bool written_ = false;  // the last Apply wrote it
    };
    using Key = std::pair<std::uint64_t, std::string>;  // instance serial, property id ("" for the layer)

    // Starts the fades and switches of one cue; `timed`: from its time, out of the clock's program.
    void Start(const Cue& cue, double fired, const std::vector<BlockInstance*>& instances, bool timed);
    void StartTimed(int upTo, const std::vector<BlockInstance*>& instances);
    Target* TargetFor(std::uint64_t serial, const VornalExposedProperty* property);

    std::vector<Cue> cues_;
    std::vector<int> timed_;  // the cues with a time, in time order
    int lastTimed_ = -1;      // the place in timed_ of the last timed cue that fired
    std::vector<Target> targets_;
    // What the timed cues' properties held before the first of them fired (as text).
    std::map<Key, std::string> before_;
    // Every value as text when the last cue was recorded or fired.
    std::map<Key, std::string> lastLook_;
    int lastFired_ = -1;
    // When it fired and the fade it fired with (an edit of the list changes neither).
    double lastFiredAt_ = 0.0;
    double lastFade_ = 0.0;
    CueCurve lastCurve_ = CueCurve::Linear;
    double progress_ = 0.0;
    bool fading_ = false;
};
