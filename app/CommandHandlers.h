// The host's handler of each kind of command: one overload per kind, picked
// by the kind of the arguments, so a kind without its handler does not build.
// A handler gets the instance its command names already found.
#pragma once

#include "app/HostApp.h"
#include "commands/HostCommand.h"

class CommandHandlers {
public:
    CommandHandlers(HostApp& host, const HostCommand& command, BlockInstance* instance)
        : host_(host), command_(command), instance_(instance) {}

    // Libraries and instances.
    CommandResult operator()(const Cmd::LoadLibrary& a);
    CommandResult operator()(const Cmd::UnloadLibrary& a);
    CommandResult operator()(const Cmd::ReloadLibrary& a);
    CommandResult operator()(const Cmd::ReloadAll& a);
    CommandResult operator()(const Cmd::ReloadFaultedWithoutValues& a);
    CommandResult operator()(const Cmd::SetWatch& a);
    CommandResult operator()(const Cmd::AddInstance& a);
    CommandResult operator()(const Cmd::RemoveInstance& a);
    CommandResult operator()(const Cmd::ResetValues& a);
    CommandResult operator()(const Cmd::SetValue& a);
    CommandResult operator()(const Cmd::SetLayer& a);
    CommandResult operator()(const Cmd::SetOutputSize& a);
    // The clock.
    CommandResult operator()(const Cmd::Play& a) { return Transport(a); }
    CommandResult operator()(const Cmd::Pause& a) { return Transport(a); }
    CommandResult operator()(const Cmd::Seek& a) { return Transport(a); }
    CommandResult operator()(const Cmd::Step& a) { return Transport(a); }
    CommandResult operator()(const Cmd::SetTransport& a) { return Transport(a); }
    CommandResult operator()(const Cmd::SetFixedRate& a) { return Transport(a); }
    CommandResult operator()(const Cmd::SetTimecode& a);
    // Sessions, history and windows.
    CommandResult operator()(const Cmd::OpenSession& a);
    CommandResult operator()(const Cmd::SaveSession& a);
    CommandResult operator()(const Cmd::Undo& a);
    CommandResult operator()(const Cmd::Redo& a);
    CommandResult operator()(const Cmd::ShowWindow& a);
    CommandResult operator()(const Cmd::SetTileLayout& a);
    // Cues.
    CommandResult operator()(const Cmd::CueGo& a);
    CommandResult operator()(const Cmd::CueBack& a);
    CommandResult operator()(const Cmd::FireCue& a);
    CommandResult operator()(const Cmd::RecordCue& a);
    CommandResult operator()(const Cmd::SetCueList& a);
    CommandResult operator()(const Cmd::SetCueTrigger& a);
    // Sound.
    CommandResult operator()(const Cmd::SetAudioInput& a);
    CommandResult operator()(const Cmd::SetAudioListen& a);
    CommandResult operator()(const Cmd::SetAudioBands& a);
    CommandResult operator()(const Cmd::SetTempo& a);
    CommandResult operator()(const Cmd::FollowTempo& a);
    CommandResult operator()(const Cmd::TapTempo& a);
    // Output windows.
    CommandResult operator()(const Cmd::SetOutputs& a);
    CommandResult operator()(const Cmd::ListMonitors& a);
    // What drives one instance, and its frame capture (app/HostInputCommands.cpp).
    CommandResult operator()(const Cmd::SetImageInput& a);
    CommandResult operator()(const Cmd::SetAutomation& a);
    CommandResult operator()(const Cmd::RemoveAutomation& a);
    CommandResult operator()(const Cmd::SetAudioMapping& a);
    CommandResult operator()(const Cmd::RemoveAudioMapping& a);
    CommandResult operator()(const Cmd::SetDmx& a);
    CommandResult operator()(const Cmd::SaveFrame& a);
    // What listens and what renders (app/HostConnectionCommands.cpp).
    CommandResult operator()(const Cmd::StartRender& a);
    CommandResult operator()(const Cmd::CancelRender& a);
    CommandResult operator()(const Cmd::StartOsc& a);
    CommandResult operator()(const Cmd::StopOsc& a);
    CommandResult operator()(const Cmd::StartDmx& a);
    CommandResult operator()(const Cmd::StopDmx& a);
    CommandResult operator()(const Cmd::StartRemote& a);
    CommandResult operator()(const Cmd::StopRemote& a);

private:
    template <typename Arguments>
    CommandResult Transport(const Arguments& a);
    // A wave or a sound mapping set from its session entry, or (no entry) the property's taken away.
    template <typename Input>
    CommandResult SetEntry(const Input& input, const std::string* entry, const std::string& propertyId);
    // A cue's firing: `index` is the cue GO, BACK or a name found, -1 for none.
    CommandResult Fire(int index, const char* none);
    // Where the command's relative paths are read from.
    std::string Folder() const;

    HostApp& host_;
    const HostCommand& command_;
    BlockInstance* instance_;
};
