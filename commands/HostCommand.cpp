#include "commands/HostCommand.h"

const char* CommandName(CommandKind kind) {
    switch (kind) {
        case CommandKind::LoadLibrary: return "load library";
        case CommandKind::UnloadLibrary: return "unload library";
        case CommandKind::ReloadLibrary: return "reload library";
        case CommandKind::ReloadAll: return "reload all";
        case CommandKind::ReloadFaultedWithoutValues: return "reload without saved values";
        case CommandKind::SetWatch: return "reload on rebuild";
        case CommandKind::AddInstance: return "add instance";
        case CommandKind::RemoveInstance: return "remove instance";
        case CommandKind::ResetValues: return "reset values";
        case CommandKind::SetValue: return "set value";
        case CommandKind::SetLayer: return "set layer";
        case CommandKind::SetOutputSize: return "set output size";
        case CommandKind::Play: return "play";
        case CommandKind::Pause: return "pause";
        case CommandKind::Seek: return "seek";
        case CommandKind::Step: return "step";
        case CommandKind::SetTransport: return "set transport";
        case CommandKind::SetFixedRate: return "set fixed step";
        case CommandKind::OpenSession: return "open session";
        case CommandKind::SaveSession: return "save session";
        case CommandKind::Undo: return "undo";
        case CommandKind::Redo: return "redo";
        case CommandKind::ShowWindow: return "show window";
        case CommandKind::SetTileLayout: return "set tile layout";
        case CommandKind::CancelRender: return "cancel render";
        case CommandKind::SetTimecode: return "set timecode chase";
        case CommandKind::CueGo: return "go";
        case CommandKind::CueBack: return "back";
        case CommandKind::FireCue: return "fire cue";
        case CommandKind::RecordCue: return "record cue";
        case CommandKind::SetCueList: return "edit cues";
        case CommandKind::SetOutputs: return "set outputs";
        case CommandKind::ListMonitors: return "list monitors";
        case CommandKind::SetCueTrigger: return "set cue trigger";
        case CommandKind::SetAudioInput: return "set audio input";
        case CommandKind::SetAudioListen: return "listen";
        case CommandKind::SetAudioBands: return "set audio bands";
        case CommandKind::SetTempo: return "set tempo";
        case CommandKind::FollowTempo: return "follow tempo";
        case CommandKind::TapTempo: return "tap tempo";
    }
    return "command";
}

namespace Commands {
HostCommand Path(CommandKind kind, const std::string& path, bool flag) {
    HostCommand c;
    c.kind = kind;
    c.path = path;
    c.flag = flag;
    return c;
}

HostCommand Instance(CommandKind kind, std::uint64_t instance) {
    HostCommand c;
    c.kind = kind;
    c.instance = instance;
    return c;
}

HostCommand SetValue(std::uint64_t instance, const std::string& id, const std::string& text) {
    HostCommand c = Instance(CommandKind::SetValue, instance);
    c.id = id;
    c.text = text;
    return c;
}

HostCommand SetLayer(std::uint64_t instance, const std::string& layer) {
    HostCommand c = Instance(CommandKind::SetLayer, instance);
    c.text = layer;
    return c;
}

HostCommand Number(CommandKind kind, double value) {
    HostCommand c;
    c.kind = kind;
    c.numbers[0] = value;
    return c;
}

HostCommand Plain(CommandKind kind) {
    HostCommand c;
    c.kind = kind;
    return c;
}

HostCommand ShowWindow(const std::string& name, bool shown) {
    HostCommand c;
    c.kind = CommandKind::ShowWindow;
    c.id = name;
    c.flag = shown;
    return c;
}
}  // namespace Commands
