// The commands that start and stop what listens (OSC, DMX universes, the
// remote control) and what renders offline.
#include <nlohmann/json.hpp>

#include "app/CommandHandlers.h"
#include "dmx/DmxUniverseId.h"
#include "offline/RenderSettings.h"
#include "remote/RemoteControl.h"
#include "ui/HostUi.h"

namespace {
using json = nlohmann::json;

using Results::Done;
using Results::Invalid;
using Results::Refused;

// A universe a command names; false with the refusal, said where the DMX window shows its problems too.
bool UniverseNamed(const std::string& text, DmxInput& dmx, DmxUniverseId* id, CommandResult* refusal) {
    if (ParseDmxUniverse(text, id)) return true;
    dmx.error = "There is no such universe: Art-Net port-addresses run from 0 to 32767, sACN universes from 1 to 63999.";
    *refusal = Invalid("\"" + text.substr(0, 32) + "\" is not a DMX universe (artnet:U or sacn:U). " + dmx.error);
    return false;
}
}  // namespace

CommandResult CommandHandlers::operator()(const Cmd::StartRender& a) {
    RenderSettings settings;
    std::string why;
    if (!RenderSettingsFromJson(a.settings, &settings, &why)) return Invalid(why);
    if (!host_.StartRender(settings, &why)) return Refused("the render cannot start: " + why);
    CommandResult r = Done();
    r.data = json{{"folder", settings.folder}, {"frames", settings.frames}}.dump();
    return r;
}

CommandResult CommandHandlers::operator()(const Cmd::CancelRender&) {
    if (!host_.render) return Refused("no offline render is running");
    host_.CancelRender();
    return Done();
}

CommandResult CommandHandlers::operator()(const Cmd::StartOsc& a) {
    if (!host_.inputs.osc.Start(a.port)) return Refused(host_.inputs.osc.error);
    return Done();
}

CommandResult CommandHandlers::operator()(const Cmd::StopOsc&) {
    host_.inputs.osc.Stop();
    return Done();
}

CommandResult CommandHandlers::operator()(const Cmd::StartDmx& a) {
    DmxUniverseId id;
    CommandResult refusal;
    if (!UniverseNamed(a.universe, host_.inputs.dmx, &id, &refusal)) return refusal;
    if (host_.inputs.dmx.Running(id)) return Done();
    if (!host_.inputs.StartUniverse(id, host_.instances)) return Refused(host_.inputs.dmx.error);
    return Done();
}

CommandResult CommandHandlers::operator()(const Cmd::StopDmx& a) {
    DmxUniverseId id;
    CommandResult refusal;
    if (!UniverseNamed(a.universe, host_.inputs.dmx, &id, &refusal)) return refusal;
    if (!host_.inputs.dmx.Running(id)) return Refused(DmxUniverseText(id) + " is not running");
    host_.inputs.dmx.Stop(id);
    return Done();
}

CommandResult CommandHandlers::operator()(const Cmd::StartRemote& a) {
    // A token given (the Remote window's), one made when asked for; off loopback one is made anyway.
    const std::string token = !a.token.empty() ? a.token : a.makeToken ? MakeRemoteToken() : std::string();
    RemoteControl& remote = host_.remote;
    if (remote.Running()) return Refused("the remote control is running: stop it first");
    if (!remote.Start(a.address, a.port, token)) return Refused(remote.error);
    if (!remote.Token().empty() && host_.ui) host_.ui->showRemote = true;
    return Done();
}

CommandResult CommandHandlers::operator()(const Cmd::StopRemote&) {
    if (!host_.remote.Running()) return Refused("the remote control is not running");
    host_.remote.Stop();
    return Done();
}
