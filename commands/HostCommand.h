// Everything that changes the host, as one typed list: whoever sends a change
// (the menus and keys, the windows, OSC, a script) posts one of these, and
// the host applies every posted command at one point of the frame, in the
// order posted. Commands are plain data: instances are named by serial (their
// number for as long as Tavrin runs), libraries by path, properties by id.
// No command opens a dialog; whoever asks chose the path already.
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

#include "commands/CommandArguments.h"

// Every kind of command, in one order: the kinds are made from this list, and
// a check beside the command makers holds the arguments' variant to it.
#define TAVRIN_COMMAND_KINDS(X) \
    X(LoadLibrary) \
    X(UnloadLibrary) \
    X(ReloadLibrary) \
    X(ReloadAll) \
    X(ReloadFaultedWithoutValues) \
    X(SetWatch) \
    X(AddInstance) \
    X(RemoveInstance) \
    X(ResetValues) \
    X(SetValue) \
    X(SetLayer) \
    X(SetOutputSize) \
    X(Play) \
    X(Pause) \
    X(Seek) \
    X(Step) \
    X(SetTransport) \
    X(SetFixedRate) \
    X(OpenSession) \
    X(SaveSession) \
    X(Undo) \
    X(Redo) \
    X(ShowWindow) \
    X(SetTileLayout) \
    X(CancelRender) \
    X(SetTimecode) \
    X(CueGo) \
    X(CueBack) \
    X(FireCue) \
    X(RecordCue) \
    X(SetCueList) \
    X(SetCueTrigger) \
    X(SetAudioInput) \
    X(SetAudioListen) \
    X(SetAudioBands) \
    X(SetTempo) \
    X(FollowTempo) \
    X(TapTempo) \
    X(SetOutputs) \
    X(ListMonitors) \
    X(SetImageInput) \
    X(SetAutomation) \
    X(RemoveAutomation) \
    X(SetAudioMapping) \
    X(RemoveAudioMapping) \
    X(SetDmx) \
    X(StartRender) \
    X(SaveFrame) \
    X(StartOsc) \
    X(StopOsc) \
    X(StartDmx) \
    X(StopDmx) \
    X(StartRemote) \
    X(StopRemote)

enum class CommandKind {
#define TAVRIN_KIND(name) name,
    TAVRIN_COMMAND_KINDS(TAVRIN_KIND)
#undef TAVRIN_KIND
};

// A command's arguments: the struct of its kind, in the kinds' order (a check
// beside the command makers keeps the two lists in step).
using CommandArguments = std::variant<
    Cmd::LoadLibrary,
    Cmd::UnloadLibrary,
    Cmd::ReloadLibrary,
    Cmd::ReloadAll,
    Cmd::ReloadFaultedWithoutValues,
    Cmd::SetWatch,
    Cmd::AddInstance,
    Cmd::RemoveInstance,
    Cmd::ResetValues,
    Cmd::SetValue,
    Cmd::SetLayer,
    Cmd::SetOutputSize,
    Cmd::Play,
    Cmd::Pause,
    Cmd::Seek,
    Cmd::Step,
    Cmd::SetTransport,
    Cmd::SetFixedRate,
    Cmd::OpenSession,
    Cmd::SaveSession,
    Cmd::Undo,
    Cmd::Redo,
    Cmd::ShowWindow,
    Cmd::SetTileLayout,
    Cmd::CancelRender,
    Cmd::SetTimecode,
    Cmd::CueGo,
    Cmd::CueBack,
    Cmd::FireCue,
    Cmd::RecordCue,
    Cmd::SetCueList,
    Cmd::SetCueTrigger,
    Cmd::SetAudioInput,
    Cmd::SetAudioListen,
    Cmd::SetAudioBands,
    Cmd::SetTempo,
    Cmd::FollowTempo,
    Cmd::TapTempo,
    Cmd::SetOutputs,
    Cmd::ListMonitors,
    Cmd::SetImageInput,
    Cmd::SetAutomation,
    Cmd::RemoveAutomation,
    Cmd::SetAudioMapping,
    Cmd::RemoveAudioMapping,
    Cmd::SetDmx,
    Cmd::StartRender,
    Cmd::SaveFrame,
    Cmd::StartOsc,
    Cmd::StopOsc,
    Cmd::StartDmx,
    Cmd::StopDmx,
    Cmd::StartRemote,
    Cmd::StopRemote>;

// Who posted a command: refusals a person caused are told in a message box,
// the others only in their result.
enum class CommandSender { Window, Osc, CommandLine, Script, Dmx, Remote };

template <typename T, typename Variant>
struct IsAlternativeOf : std::false_type {};
template <typename T, typename... Alternatives>
struct IsAlternativeOf<T, std::variant<Alternatives...>> : std::disjunction<std::is_same<T, Alternatives>...> {};

struct HostCommand {
    CommandArguments arguments;
    CommandSender sender = CommandSender::Script;
    // Tell the person what the result says (a refusal, or what was skipped) in a message box.
    bool tell = false;
    // Whether applying it records its own step to undo; false when the sender
    // records the step (a window's drag is one step, however many changes it posts).
    bool undoStep = true;

    HostCommand() = default;
    // Any kind's arguments make the command of that kind.
    template <typename Arguments,
              typename = std::enable_if_t<IsAlternativeOf<std::decay_t<Arguments>, CommandArguments>::value>>
    HostCommand(Arguments&& a) : arguments(std::forward<Arguments>(a)) {}

    CommandKind kind() const { return static_cast<CommandKind>(arguments.index()); }
    // The arguments of the kind the caller knows this command to be.
    template <typename Arguments>
    const Arguments& As() const { return std::get<Arguments>(arguments); }
};
// The instance a command names, or null for a command that names none.
const InstanceRef* InstanceOf(const HostCommand& command);

// What became of a command. A refused one changed nothing and says why:
// Invalid when an argument was wrong, Forbidden when its sender may not name
// a path it named, Refused when the host cannot do it now.
struct CommandResult {
    enum class State { Pending, Done, Refused, Invalid, Forbidden, Unknown };
    State state = State::Unknown;
    std::string reason;
    std::string data;  // a JSON value some commands answer with ("" for none)
    std::uint64_t frame = 0;  // the frame that applied it
};

// Results as a handler gives them.
namespace Results {
inline CommandResult Of(CommandResult::State state, std::string reason = std::string()) {
    CommandResult r;
    r.state = state;
    r.reason = std::move(reason);
    return r;
}
inline CommandResult Done() { return Of(CommandResult::State::Done); }
inline CommandResult Refused(std::string reason) { return Of(CommandResult::State::Refused, std::move(reason)); }
inline CommandResult Invalid(std::string reason) { return Of(CommandResult::State::Invalid, std::move(reason)); }
inline CommandResult Forbidden(std::string reason) { return Of(CommandResult::State::Forbidden, std::move(reason)); }
}  // namespace Results

// Refused, Invalid or Forbidden: it changed nothing, and its reason says why.
inline bool IsRefusal(CommandResult::State state) {
    return state == CommandResult::State::Refused || state == CommandResult::State::Invalid ||
           state == CommandResult::State::Forbidden;
}

// The name a command goes by in messages, logs and from outside ("unload-library").
const char* CommandName(CommandKind kind);
