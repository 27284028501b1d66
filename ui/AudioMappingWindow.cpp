/*
 * Edits how sound drives one property, working on a copy of the stored mapping and posting a
 * command when the copy changes. Draw fills the copy, hands it first to EditChoices and then to
 * EditNumbers, and reads the stored mapping again at the end to show its effect. Choices are
 * posted as undo steps of their own. Numbers are posted as they change, while the edit tracker
 * makes one step from the mapping at the start and at the end. Those steps bypass the commands and
 * write the mapping back through Give.
 */
#include "ui/AudioMappingWindow.h"

#include <cstdio>
#include <functional>

#include "audio/AudioInput.h"
#include "audio/AudioMapping.h"
#include "block/BlockInstance.h"
#include "imgui.h"
#include "inputs/InstanceInputs.h"
#include "inputs/SavedInputs.h"
#include "properties/ExposedProperty.h"
#include "undo/UndoHistory.h"
#include "ui/EditTracker.h"
#include "ui/InputCommands.h"

namespace {
// A property's mapping, or none: what an undo step gives back.
struct MaybeMapping {
    bool has = false;
    AudioMappingSettings settings;
    // Two absent mappings are equal whatever their settings hold, so an edit that begins and ends
    // without a mapping makes no step.
    bool operator==(const MaybeMapping& o) const { return has == o.has && (!has || settings == o.settings); }
};

MaybeMapping Kept(const InstanceAudio& audio, const std::string& id) {
    MaybeMapping m;
    if (const AudioMappingSettings* s = audio.Find(id)) {
        m.has = true;
        m.settings = *s;
    }
    return m;
}

// Giving back "none" removes the entry, so undoing the first change leaves the property unmapped
// and not merely switched off.
void Give(InstanceAudio& audio, const std::string& id, const MaybeMapping& m) {
    if (m.has) audio.Set(id, m.settings);
    else audio.Remove(id);
}

// The step carries the list and the instance's serial, not a pointer to the instance; the lambda
// is handed the instance to change and skips one without inputs.
UndoStep MappingStep(const std::vector<BlockInstance*>* all, std::uint64_t serial, const std::string& id,
                     const std::string& name, const MaybeMapping& before, const MaybeMapping& after) {
    return InstanceStep(all, serial, name + " audio", before, after, [id](BlockInstance& target, const MaybeMapping& m) {
        if (target.inputs) Give(target.inputs->audio, id, m);
    });
}

// The label is also the widget's ID in the Source list, so two sources must not share one. Band
// labels stay distinct through their number, even if rounded edges were to match.
std::string SourceLabel(const AudioSourceId& source) {
    char text[64];
    switch (source.kind) {
        case AudioSourceId::Kind::Level: return "Level (RMS)";
        case AudioSourceId::Kind::Peak: return "Peak";
        case AudioSourceId::Kind::Low: return "Low band";
        case AudioSourceId::Kind::Mid: return "Mid band";
        case AudioSourceId::Kind::High: return "High band";
        case AudioSourceId::Kind::Onset: return "Onset (1 on a beat)";
        case AudioSourceId::Kind::Band:
            // A band's upper edge is the next band's lower edge, so the last band asks for edge
            // kBands.
            std::snprintf(text, sizeof text, "Band %d (%.0f to %.0f Hz)", source.band, AudioAnalyser::BandEdgeHz(source.band),
                          AudioAnalyser::BandEdgeHz(source.band + 1));
            return text;
    }
    return "?";
}

// The discrete choices: each one is a step of its own at once.
bool EditChoices(AudioMappingSettings& s, const VornalExposedPropertyFloat& f) {
    bool changed = ImGui::Checkbox("On", &s.on);
    if (ImGui::BeginCombo("Source", SourceLabel(s.source).c_str())) {
        std::vector<AudioSourceId> all;
        for (auto kind : {AudioSourceId::Kind::Level, AudioSourceId::Kind::Peak, AudioSourceId::Kind::Low,
                          AudioSourceId::Kind::Mid, AudioSourceId::Kind::High, AudioSourceId::Kind::Onset}) {
            AudioSourceId id;
            id.kind = kind;
            all.push_back(id);
        }
        for (int k = 0; k < AudioFeatures::kBands; ++k) {
            AudioSourceId id;
            id.kind = AudioSourceId::Kind::Band;
            id.band = k;
            all.push_back(id);
        }
        for (const AudioSourceId& id : all)
            if (ImGui::Selectable(SourceLabel(id).c_str(), id == s.source)) {
                // Picking the source already in use reports no change and so makes no undo step.
                changed = !(id == s.source);
                s.source = id;
            }
        ImGui::EndCombo();
    }
    // The box shows the opposite of what is stored: ticked means wholeRange is false.
    bool part = !s.wholeRange;
    if (ImGui::Checkbox("Only part of the range", &part)) {
        s.wholeRange = !part;
        // Narrowing starts from the property's full range, so the value does not jump: a range of
        // 0 to 2 fills From with 0 and To with 2. Without a usable range, low and high keep what
        // they had.
        if (part && f.rangeMax > f.rangeMin) {
            s.low = f.rangeMin;
            s.high = f.rangeMax;
        }
        changed = true;
    }
    // The component is stored from 0 and shown from 1, with -1 for all: component 2 reads "3". A
    // property with a single value has nothing to choose.
    if (f.valueCount > 1) {
        char label[16];
        std::snprintf(label, sizeof label, "%d", s.component + 1);
        if (ImGui::BeginCombo("Values", s.component < 0 ? "all" : label)) {
            if (ImGui::Selectable("all", s.component < 0)) {
                changed = s.component != -1;
                s.component = -1;
            }
            for (int k = 0; k < f.valueCount; ++k) {
                std::snprintf(label, sizeof label, "%d", k + 1);
                if (ImGui::Selectable(label, s.component == k)) {
                    changed = s.component != k;
                    s.component = k;
                }
            }
            ImGui::EndCombo();
        }
    }
    return changed;
}

// The numbers, typed or dragged: a step once the field lets go.
void EditNumbers(AudioMappingSettings& s) {
    ImGui::SetNextItemWidth(160);
    ImGui::DragScalar("Gain", ImGuiDataType_Double, &s.gain, 0.01f, nullptr, nullptr, "%.3f");
    ImGui::SetNextItemWidth(160);
    ImGui::DragScalar("Attack (s)", ImGuiDataType_Double, &s.attack, 0.005f, nullptr, nullptr, "%.3f");
    ImGui::SetNextItemWidth(160);
    ImGui::DragScalar("Release (s)", ImGuiDataType_Double, &s.release, 0.005f, nullptr, nullptr, "%.3f");
    // The drag fields are given no limits of their own, so dragged and typed values are both
    // bounded here. This runs on every frame: a gain of 2000 becomes 1000 and then counts as a
    // change in Draw.
    s.gain = s.gain < 0.0 ? 0.0 : s.gain > 1000.0 ? 1000.0 : s.gain;
    s.attack = s.attack < 0.0 ? 0.0 : s.attack > 60.0 ? 60.0 : s.attack;
    s.release = s.release < 0.0 ? 0.0 : s.release > 60.0 ? 60.0 : s.release;
    if (!s.wholeRange) {
        ImGui::SetNextItemWidth(160);
        ImGui::InputDouble("From", &s.low, 0, 0, "%.4g");
        ImGui::SetNextItemWidth(160);
        ImGui::InputDouble("To", &s.high, 0, 0, "%.4g");
    }
}
}  // namespace

void AudioMappingWindow::Draw(const std::vector<BlockInstance*>& all, const AudioInput& sound, EditTracker& edits,
                              CommandQueue& commands) {
    BlockInstance* instance = nullptr;
    VornalExposedProperty* property =
        window_.Begin(all, &instance, [](const VornalExposedProperty& p) { return CanDriveByAudio(p); });
    if (!property) return;
    const std::string& propertyId = window_.PropertyId();
    const std::uint64_t windowSerial = window_.Serial();
    InstanceAudio& audio = instance->inputs->audio;
    // The cast relies on CanDriveByAudio, the filter given to Begin, letting through float
    // properties alone.
    auto& f = static_cast<VornalExposedPropertyFloat&>(*property);
    // A copy, so the edits below can be compared with it and nothing stored changes until a
    // command is carried out.
    const MaybeMapping before = Kept(audio, propertyId);
    const std::vector<BlockInstance*>* instances = &all;
    const std::string id = propertyId, name = property->name;
    const std::uint64_t serial = windowSerial;
    // Opened on a property sound does not drive yet: it does from the first change.
    AudioMappingSettings s = before.has ? before.settings : AudioMappingSettings();
    // Without a stored mapping the box starts unticked, and opening the window alone posts
    // nothing.
    if (!before.has) s.on = false;
    // A choice is a step of its own; typed and dragged numbers are one step per drag (below).
    if (EditChoices(s, f) || (!before.has && s.on))
        PostInputChange(commands, Cmd::SetAudioMapping{BySerial(serial), AudioEntryText({id, s})}, true);
    // Grouping makes the fields one item, so IsItemActive after EndGroup tells whether any of them
    // is being edited.
    ImGui::BeginGroup();
    // From what the choices above made of it this frame: a choice and a number in one frame both count.
    AudioMappingSettings typed = s;
    const AudioMappingSettings untouched = typed;
    EditNumbers(typed);
    ImGui::EndGroup();
    if (!(typed == untouched)) PostInputChange(commands, Cmd::SetAudioMapping{BySerial(serial), AudioEntryText({id, typed})}, false);
    // The outer lambda keeps the mapping as it stands when the tracker calls it; the function it
    // returns compares that with the mapping at its own call. The inner one captures by value
    // because it is used after this frame's locals are gone. A drag that returns to its starting
    // value gives no step.
    edits.Track(this, ImGui::IsItemActive(), [&] {
        InstanceAudio* target = &audio;
        const MaybeMapping start = Kept(audio, id);
        return std::function<bool(UndoStep*)>([=](UndoStep* step) {
            const MaybeMapping end = Kept(*target, id);
            if (end == start) return false;
            *step = MappingStep(instances, serial, id, name, start, end);
            return true;
        });
    });
    if (before.has && ImGui::Button("Remove")) PostInputChange(commands, Cmd::RemoveAudioMapping{BySerial(serial), id}, true);
    // What the sound gives now, and the value it makes.
    if (const AudioMappingSettings* kept = audio.Find(id)) {
        // Without active sound the source reads 0, whatever the last features were.
        const double source = sound.Active() ? AudioSourceValue(sound.Features(), kept->source) : 0.0;
        char now[160];
        int at = 0;
        const float* v = f.Values();
        // Stops while at least 17 bytes are left. The longest ordinary entry, such as ",
        // -1.234e-05", takes 12 and its terminator one more, so `at` never runs past the buffer;
        // values beyond that are left out of the text.
        for (int k = 0; k < f.valueCount && at < static_cast<int>(sizeof now) - 16; ++k)
            at += std::snprintf(now + at, sizeof now - static_cast<std::size_t>(at), k ? ", %.4g" : "%.4g", static_cast<double>(v[k]));
        if (!sound.Active()) ImGui::TextDisabled("No sound is open (View > Audio): the value holds.");
        ImGui::Text("Source now: %.3f   Value: %s", source, now);
    }
    ImGui::End();
}
