/*
 * Shows how each instance is patched to DMX and what each universe receives, reading from const
 * inputs and posting every change as a command. For an instance, the widgets edit a copy of its
 * settings, and PostPatch sends the whole copy if anything changed. The receiver may be null: the
 * universe count is then 0 and the socket counters are skipped, while the patches and the Start
 * line still work.
 */
#include "ui/DmxWindow.h"

#include <cstdio>

#include "block/BlockInstance.h"
#include "block/BlockModule.h"
#include "commands/CommandQueue.h"
#include "dmx/DmxMapping.h"
#include "dmx/DmxReceiver.h"
#include "imgui.h"
#include "ui/ToolWindow.h"
#include "inputs/HostInputs.h"
#include "inputs/InstanceSerials.h"

namespace {
const ImVec4 kWarning(1.0f, 0.6f, 0.3f, 1.0f);

// Returns a pointer into `path` itself, so the string has to outlive its use and a temporary must
// not be passed. "C:\fx\glow.dll" gives "glow.dll", and a path without a slash comes back whole.
const char* FileName(const std::string& path) {
    const std::size_t slash = path.find_last_of("\\/");
    return path.c_str() + (slash == std::string::npos ? 0 : slash + 1);
}

// Each property DMX drives, with its channels; those past 512 in the warning colour.
void PropertyChannels(const BlockInstance& instance, int startAddress) {
    for (const VornalExposedProperty* p : instance.properties) {
        const int count = DmxChannelCount(*p);
        if (count == 0) continue;
        const long long first = DmxFirstChannel(*p, startAddress);
        // Both ends are inclusive: four channels from 509 end at 512 and fit, while from 510 they
        // end at 513, and the whole property is reported as not driven.
        const long long last = first + count - 1;
        if (last > kDmxSlots)
            ImGui::TextColored(kWarning, "%s: channels %lld-%lld, past 512: not driven", p->name.c_str(), first, last);
        else
            ImGui::Text("%s: channels %lld-%lld%s", p->name.c_str(), first, last, DmxSixteenBit(*p) ? " (16-bit)" : "");
    }
}
// An instance's patch as its session entry keeps it, posted as one command.
void PostPatch(CommandQueue& commands, std::uint64_t serial, const DmxInstanceSettings& s) {
    // Builds a small JSON object, for example {"control":true,"startAddress":17}. The universe is
    // added only when one is chosen, so an entry without it means none rather than a default.
    HostCommand c = Cmd::SetDmx{BySerial(serial), std::string("{\"control\":") + (s.control ? "true" : "false") +
             ",\"startAddress\":" + std::to_string(s.startAddress) +
             (s.hasUniverse ? ",\"universe\":\"" + DmxUniverseText(s.universe) + "\"" : std::string()) + "}"};
    c.undoStep = false;  // a patch typed in is not undone, as before it was a command
    commands.Post(c, CommandSender::Window);
}

void PostUniverse(CommandQueue& commands, HostCommand c) {
    c.tell = true;
    commands.Post(c, CommandSender::Window);
}
}  // namespace

void DmxWindow::Draw(bool* open, const std::vector<BlockInstance*>& instances, const HostInputs& inputs,
                     CommandQueue& commands) {
    if (!BeginToolWindow("DMX", open, ImVec2(820, 30), ImVec2(0, 0), ImVec2(640, 640))) {
        ImGui::End();
        return;
    }
    DmxReceiver* dmx = inputs.dmx.Receiver();
    const int universes = dmx ? static_cast<int>(dmx->Universes().size()) : 0;
    for (std::size_t k = 0; k < instances.size(); ++k) {
        // An instance without inputs is passed over but still uses up its number, so the others
        // keep their positions in the vector.
        if (!instances[k]->inputs) continue;
        DmxInstanceSettings s = instances[k]->inputs->dmx;
        bool changed = false;
        // The instances repeat the same widget labels and are told apart by this ID. Universes
        // below use 1000 + u, so instance 3 and universe 3 do not share one.
        ImGui::PushID(static_cast<int>(k));
        ImGui::Text("Instance %d: %s", static_cast<int>(k), FileName(instances[k]->owner->path));
        if (ImGui::Checkbox("DMX control", &s.control)) changed = true;
        ImGui::SetNextItemWidth(120);
        if (ImGui::InputInt("Start address", &s.startAddress)) {
            // InputInt accepts any number, so the address is held to the slots of a universe: 0
            // becomes 1 and 600 becomes 512.
            s.startAddress = s.startAddress < 1 ? 1 : s.startAddress > kDmxSlots ? kDmxSlots : s.startAddress;
            changed = true;
        }
        if (universes > 0 || s.hasUniverse) {
            // A universe that was stopped stays this instance's until another is chosen.
            std::string current = s.hasUniverse ? DmxUniverseName(s.universe) : std::string("none");
            if (s.hasUniverse && !inputs.dmx.Running(s.universe)) current += " (stopped)";
            ImGui::SetNextItemWidth(200);
            if (ImGui::BeginCombo("Universe", current.c_str())) {
                for (int u = 0; u < universes; ++u) {
                    const DmxUniverseId& id = dmx->Universes()[static_cast<std::size_t>(u)];
                    if (ImGui::Selectable(DmxUniverseName(id).c_str(), s.hasUniverse && s.universe == id)) {
                        s.hasUniverse = true;
                        s.universe = id;
                        changed = true;
                    }
                }
                ImGui::EndCombo();
            }
        } else {
            ImGui::TextUnformatted("Universe: none is received yet (start one below)");
        }
        // Sent after all the widgets of this instance, so one frame gives one command holding the
        // full patch.
        if (changed) PostPatch(commands, SerialOf(*instances[k]), s);
        // Uses the edited copy, so the channel ranges follow a new start address at once, before
        // the command is carried out.
        PropertyChannels(*instances[k], s.startAddress);
        ImGui::Separator();
        ImGui::PopID();
    }

    for (int u = 0; u < universes; ++u) {
        DmxUniverseView view;
        dmx->View(u, &view);
        ImGui::PushID(1000 + u);
        ImGui::Text("%s: %.1f packets/s, %llu frames taken; dropped: %llu of lower priority, %llu late",
                    DmxUniverseName(view.id).c_str(), view.packetsPerSecond, static_cast<unsigned long long>(view.taken),
                    static_cast<unsigned long long>(view.lowerPriority), static_cast<unsigned long long>(view.late));
        ImGui::SameLine();
        // The click is remembered while the rest of this universe is drawn from `view`, and posted
        // after the ID is popped.
        const bool stop = ImGui::SmallButton("Stop");
        for (const DmxSource& source : view.sources)
            if (source.used)
                ImGui::BulletText("%s, priority %d, %llu packets", source.name, source.priority,
                                  static_cast<unsigned long long>(source.packets));
        if (ImGui::TreeNode("Values")) {
            // 512 values at 32 to a row make 16 rows, labelled by first channel: 1, 33, 65 and so
            // on.
            for (int row = 0; row < kDmxSlots / 32; ++row) {
                // Room for four characters per value plus the row label: a row takes 4 + 32 * 4 =
                // 132 characters and the ending zero, out of 144.
                char line[32 * 4 + 16];
                int at = std::snprintf(line, sizeof line, "%3d:", row * 32 + 1);
                for (int c = 0; c < 32 && at > 0 && at < static_cast<int>(sizeof line); ++c)
                    at += std::snprintf(line + at, sizeof line - static_cast<std::size_t>(at), " %3d", view.values[row * 32 + c]);
                ImGui::TextUnformatted(line);
            }
            ImGui::TreePop();
        }
        ImGui::PopID();
        if (stop) PostUniverse(commands, Cmd::StopDmx{DmxUniverseText(view.id)});
    }
    for (DmxProtocol protocol : {DmxProtocol::ArtNet, DmxProtocol::Sacn}) {
        // The receiver serves both protocols, so without one the loop ends instead of trying the
        // next.
        if (!dmx) break;
        const DmxSocketCounters c = dmx->Counters(protocol);
        if (!c.listening) continue;
        ImGui::Text("%s on UDP %d: dropped %llu malformed, %llu other packets, %llu for other universes",
                    DmxProtocolName(protocol), protocol == DmxProtocol::ArtNet ? kArtNetPort : kSacnPort,
                    static_cast<unsigned long long>(c.malformed), static_cast<unsigned long long>(c.otherPackets),
                    static_cast<unsigned long long>(c.otherUniverses));
    }
    if (!inputs.dmx.error.empty()) ImGui::TextColored(kWarning, "%s", inputs.dmx.error.c_str());

    ImGui::Separator();
    ImGui::SetNextItemWidth(100);
    // The items are separated by zero characters, and their order has to match the test of
    // newProtocol_ below, where 0 writes "artnet".
    ImGui::Combo("Protocol", &newProtocol_, "Art-Net\0sACN\0");
    ImGui::SameLine();
    ImGui::SetNextItemWidth(120);
    ImGui::InputInt("##universe", &newUniverse_);
    ImGui::SameLine();
    if (ImGui::Button("Start")) {
        char text[32];
        // Choosing sACN and 7 gives "sacn:7".
        std::snprintf(text, sizeof text, "%s:%d", newProtocol_ == 0 ? "artnet" : "sacn", newUniverse_);
        PostUniverse(commands, Cmd::StartDmx{text});
    }
    ImGui::End();
}
