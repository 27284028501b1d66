// The host's whole state while the main window exists, and the frame loop
// that drives every block instance. Nothing here draws a widget: the window
// layer (HostUi) is made in Init and drawn by DrawUi.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <windows.h>

#include "block/GeneratedArrayValues.h"
#include "app/HostLibraries.h"
#include "app/SessionStore.h"
#include "block/InstanceFrame.h"
#include "commands/CommandQueue.h"
#include "cues/CueDmxTrigger.h"
#include "cues/CueList.h"
#include "outputs/OutputSet.h"
#include "remote/RemoteControl.h"
#include "gfx/FrameMath.h"
#include "inputs/HostInputs.h"
#include "timing/FrameTimings.h"
#include "timecode/TimecodeInput.h"
#include "transport/Transport.h"
#include "undo/UndoHistory.h"

class D3D11Renderer;
struct RenderTarget;
class GpuFrameTimer;
class BlockModule;
class BlockInstance;
struct InstanceInputs;
class VornalExposedProperty;
class HostUi;
class OfflineRender;
struct RenderSettings;
struct Session;

class HostApp {
    // Each kind of command's handler reaches what its command changes.
    friend class CommandHandlers;

public:
    HWND window = nullptr;
    D3D11Renderer* renderer = nullptr;
    RenderTarget* imageSource = nullptr;
    RenderTarget* blockOutput = nullptr;
    GpuFrameTimer* gpuTimer = nullptr;
    // The block clock: the time the frame being drawn shows, and after the
    // blocks rendered, the time the next one will show.
    double time = 0.0;
    // Play, pause, steps, speed, loop and fixed step: what moves the clock.
    Transport transport;
    // The time the last frame showed (the Transport window's clock).
    double shownTime = 0.0;
    std::uint64_t frameCount = 0;
    int outputWidth = 0;
    int outputHeight = 0;
    int outputFormat = 28;  // DXGI_FORMAT_R8G8B8A8_UNORM
    // The value pump's one buffer of test values for transform-list properties.
    GeneratedArrayValues generatedValues;
    // What drives instances besides their editors, applied at frame start.
    HostInputs inputs;
    // Chase: while it has a source, timecode drives the clock and the transport waits.
    TimecodeInput timecode{inputs.dmx};
    // Looks recalled with a fade (View > "Cues"), and the DMX channel that fires them.
    CueList cues;
    CueDmxTrigger cueTrigger;
    // What a person changed in the windows, to be undone (Edit menu, Ctrl+Z).
    UndoHistory history;
    // The output windows (View > "Outputs"), each on a monitor.
    OutputSet outputs;

private:
    // The libraries and their instances; changed only through their own
    // methods, which the commands, the loader and the watch call.
    HostLibraries libraries_{renderer, inputs, history, generatedValues};
    // Reads and writes sessions of those libraries, their inputs and the transport.
    SessionStore sessions_{libraries_, inputs, transport, timecode, cues, outputs, tilesInFreeArea, generatedValues};

public:
    // Read-only views of what the libraries hold: the loaded libraries in
    // load order, every instance in tile order, and why the last load failed.
    const std::vector<BlockModule*>& modules = libraries_.Modules();
    const std::vector<BlockInstance*>& instances = libraries_.Instances();
    const std::string& loadFailure = libraries_.LoadFailure();
    HostLibraries& Libraries() { return libraries_; }
    // The Timings window's figures: measured only in frames that begin with it open.
    FrameTimings timings;
    // The windows, made in Init once there is a device.
    HostUi* ui = nullptr;

    // The unobstructed view's frame side: one instance shown alone over the
    // client area, and a tile's frame saved as PNG or copied.
    int soloInstance = -1;  // -1 for the tiles
    // View > "Tiles in Free Area": the tiles are laid out in the largest part
    // of the client area no panel window covers (kept in sessions); off, two a
    // row from the top left corner, under the windows.
    bool tilesInFreeArea = false;
    // A frame capture asked for (File's tile menu, save-frame), taken right after its instance renders.
    enum class Capture { None, Png, Clipboard };
    Capture pendingCapture = Capture::None;
    int captureInstance = -1;

    HostApp();
    HostApp(const HostApp&) = delete;
    HostApp& operator=(const HostApp&) = delete;
    ~HostApp();

    // Always true. When no Direct3D 11 device can be made, `renderer` stays
    // null and `deviceError` says why; the window code tells the user.
    bool Init(HWND window);
    void RenderFrame();
    // The blocks' part of a frame: clear the back buffer, then feed, clock,
    // render and copy every instance into its tile, and advance the clock.
    void RenderBlocks(double delta);
    void UpdateImageSource();
    // The window's client area has a new size: the back buffer follows, and
    // the first non-empty size makes the targets a minimised start could not.
    void Resize(int clientWidth, int clientHeight);
    // The windows of this frame, with each instance's value pump before its window.
    void DrawUi();
    void Shutdown();
    // Remakes blockOutput when the typed size is new and within bounds.
    void ApplyOutputSize();

    // Isolated: the library runs in a process of its own.
    void ChooseBlockFile(HWND owner, bool isolated = false);
    bool LoadBlock(const char* path, bool isolated = false);

    // Reload on rebuild (HostLibraries::Reload): false with loadFailure when
    // the new build does not open, and the old one runs on.
    bool ReloadLibrary(std::size_t index, bool keepValues = true);
    // Sessions. Saving writes every library with its instances' changed
    // values, layers and inputs, the running DMX universes and the output
    // size. Opening with `replace` first closes every instance and library as
    // at exit (File > "Open Session.."); without it the session's blocks join
    // what is loaded (the command line). False when nothing was opened;
    // `message` then says why, and otherwise lists what was skipped.
    bool SaveSession(const std::string& path, std::string* error);
    // What a session saved now would hold.
    Session CurrentSession() const;
    std::string OpenConnections(const SessionConnections& connections);
    // The session file opened or saved last, "" when none.
    const std::string& SessionFile() const { return sessions_.SessionFile(); }
    bool OpenSession(const std::string& path, bool replace, std::string* message);
    void ChooseSessionToSave(HWND owner);
    void ChooseSessionToOpen(HWND owner);
    // The way back from a bad set-up (HostLibraries::Remove and Unload); the
    // unobstructed view lets go of an instance that is gone.
    void RemoveInstance(BlockInstance* instance);
    void UnloadLibrary(BlockModule* module);

    // The one road for changes: whoever changes the host (the menus and keys,
    // the windows, OSC, a script) posts a command, and every frame applies
    // what was posted at its start, in the order posted, before the clock
    // moves and the inputs run. The result is filed under the ticket; a
    // command posted with `tell` has its refusal shown in a message box too.
    CommandQueue commands;
    // HTTP and WebSocket clients and the control page: their requests are commands on that road.
    RemoteControl remote{commands};
    CommandTicket Post(const HostCommand& command, CommandSender sender);
    void ApplyCommands();
    // One command, now; its result.
    CommandResult Apply(const HostCommand& command);
    template <typename Container, typename Settings>
    CommandResult SetOrRemoveEntry(Container InstanceInputs::*container, BlockInstance& instance,
                                   const VornalExposedProperty& property, bool set, const Settings& after, bool undoStep,
                                   const char* stepName, const char* noneText);
    // --remote-files DIR: the one folder whose files and folders commands
    // from the remote control and OSC may name; "" takes none.
    std::string remoteFilesFolder;
    // A command from outside with every path it reaches resolved and checked
    // against remoteFilesFolder; Forbidden when one is not inside it.
    CommandResult TakeOutsidePaths(HostCommand* command) const;
    // Where a command's relative paths are read from: the remote files'
    // folder for senders from outside, else the session's folder.
    std::string CommandFolder(const HostCommand& command) const;
    // The output windows become `wanted`; an output that asks for its
    // monitor's size has the host's output take it. `said` tells what moved.
    bool SetOutputs(const std::vector<OutputSettings>& wanted, std::string* said);
    void FollowOutputMonitorSize();
    // An output keeps showing its instance when instances before it are
    // removed, and the test card once its own is: checked each frame.
    void FollowOutputInstances();
    // The cue list becomes `after`, as one step to undo.
    void SetCues(std::vector<Cue> after, const char* stepName);

    // Offline render: every instance, frame by frame at a fixed step, into
    // PNG files or HAP movies, with nothing dropped. While it runs the
    // transport is set aside; afterwards the clock is where it was.
    OfflineRender* render = nullptr;
    static constexpr double kRenderFrameWaitSeconds = 10.0;
    bool StartRender(const RenderSettings& settings, std::string* error);
    bool Rendering() const;
    // Stops after the frame being rendered.
    void CancelRender();
    // What the last render came to, and whether every frame was written.
    std::string renderOutcome;
    bool renderSucceeded = false;
    // Called when a render ends (the command line's run exits then).
    std::function<void(bool)> renderFinished;
    // A run that only renders (the command line's --render): sessions open
    // no output windows (a farm node has no second monitor, and a render's
    // frames must not depend on windows), and no frame follows the render's last.
    bool renderOnly = false;
    bool RunsFrames() const { return !renderOnly || render != nullptr; }

    // The start-dmx and start-remote commands, applied now (tests, the soak):
    // false with inputs.dmx.error or remote.error when the port cannot be bound.
    bool StartDmx(const DmxUniverseId& id);
    bool StartRemote(const std::string& address, int port, const std::string& token);
    // Whether failures are shown in message boxes (the window, not tests).
    bool showMessages = false;

    std::string deviceError;
    // A lost device, survived: what happened, for the Properties window
    // ("Direct3D device lost at …"); empty until it first happens.
    std::string deviceLossLine;
    // The library whose render found the device lost, by its path: the
    // likely cause, which is not reloaded by itself twice within a minute.
    static constexpr std::uint64_t kCauseReloadPauseMs = 60000;
    static constexpr std::uint64_t kRecoveryRetryMs = 2000;

private:
    // Kept for the frame's own steps only.
    bool timingFrame = false;  // this frame measures for the Timings window
    RenderTarget* soloPicture = nullptr;
    std::string capturePath;
    // Right after instance `index` rendered: the solo picture and a capture take their copy.
    void TakeInstanceOutput(int index);
    // Where the tiles of this frame go: worked out at its start from the
    // windows the last frame showed and today's back buffer.
    TileArea tileArea;
    static constexpr int kMostPanels = 64;
    PanelRect panelRects[kMostPanels] = {};
    int panelCount = 0;
    TileArea CurrentTileArea();
    // The last area worked out and what it was worked out from.
    struct AreaInputs {
        std::uint32_t width = 0, height = 0;
        int tileWidth = 0;
        int panelCount = -1;
        PanelRect panels[kMostPanels] = {};
        TileArea area;
    };
    AreaInputs areaFor_;
    // imageSource at the client size, blockOutput at half of it.
    void MakeTargets(int clientWidth, int clientHeight);
    // The frame's part in each instance's step: its pictures, automated
    // values before the clock, and the GPU timer and Timings around the render.
    struct FrameHooks : InstanceFrameHooks {
        explicit FrameHooks(HostApp& host) : host(host) {}
        HostApp& host;
        bool PictureFor(BlockInstance& instance, const VornalExposedProperty& property, ImagePicture* picture) override;
        void BeforeTime(BlockInstance& instance) override;
        void BeforeRender(BlockInstance& instance) override;
        void AfterRender(BlockInstance& instance) override;
    };
    FrameHooks frameHooks_{*this};
    void CopyTile(int index);
    std::vector<PostedCommand> applying_;  // the posted commands a frame takes, kept for their room
    // Clears the device context after a block faulted since the last call.
    void ResetContextAfterFault();
    std::uint32_t seenFaultCount = 0;
    // A lost device is noted where it is found (after an instance's render,
    // or at Present) and survived at the start of the next frame: a new
    // device on the same adapter, and every library reloaded into it.
    bool deviceLost_ = false;
    HRESULT lostReason_ = S_OK;
    std::string lostCause_;  // the path of the library that was rendering; empty when found at Present
    std::string lastReloadedCause_;
    std::uint64_t lastReloadedCauseMs_ = 0;
    std::uint64_t nextRecoveryMs_ = 0;  // when to try again to make a device that could not be made
    void NoteDeviceLoss(HRESULT reason, const BlockModule* rendering);
    // This frame's time and delta: the offline render's while one runs, else the transport's.
    ClockStep NextClockStep();
    void EndRenderFrame();
    // What the remote control's copy of the state is made from.
    RemoteSource RemoteView() const;
    void FinishRender();
    double liveTime_ = 0.0;  // the clock when a render started, given back after it
    void RecoverDevice();
    std::vector<std::uint64_t> outputSerials_;  // the instance each output shows, by serial
    std::uint64_t outputsVersion_ = 0;          // the outputs' list they were taken from
};

// What the tile of a stopped block shows: one flat colour, never its last frame.
extern const float kFaultTileColour[4];

