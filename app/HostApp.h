// The host's whole state while the main window exists, and the frame loop
// that drives every block instance.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <windows.h>

#include "ui/GeneratedArrayValues.h"
#include "ui/BlockLogWindow.h"
#include "ui/GlyphCoverage.h"
#include "ui/SystemFonts.h"
#include "ui/TimingsWindow.h"

class D3D11Renderer;
struct RenderTarget;
class GpuFrameTimer;
class BlockModule;
class BlockInstance;
class DmxReceiver;
struct DmxUniverseId;

// How one instance follows DMX: the DMX window's settings for it.
struct DmxInstanceSettings {
    bool control = false;       // "DMX control"
    int startAddress = 1;       // 1 to 512
    int universe = 0;           // which of the receiver's universes
    std::uint64_t frameNumber = 0;  // the last frame taken; 0 takes the newest again
};

class HostApp {
public:
    HWND window = nullptr;
    D3D11Renderer* renderer = nullptr;
    RenderTarget* imageSource = nullptr;
    RenderTarget* blockOutput = nullptr;
    GpuFrameTimer* gpuTimer = nullptr;
    double time = 0.0;
    std::uint64_t frameCount = 0;
    int outputWidth = 0;
    int outputHeight = 0;
    int outputFormat = 28;  // DXGI_FORMAT_R8G8B8A8_UNORM
    std::vector<BlockModule*> modules;
    std::vector<BlockInstance*> instances;
    // The panel's one buffer of test values for transform-list properties.
    GeneratedArrayValues generatedValues;
    // Characters the panel showed beyond Latin-1, and the fonts that draw them.
    GlyphCoverage glyphs;
    SystemFonts systemFonts;
    // The View menu's windows.
    bool showTimings = false;
    bool showBlockLog = false;
    BlockLogWindow blockLogWindow;
    TimingsWindow timings;
    bool timingFrame = false;  // the Timings window was open when this frame began

    // Live DMX: made when the first universe starts, so without --dmx (or the
    // DMX window's Start) no socket is ever opened.
    DmxReceiver* dmx = nullptr;
    std::vector<DmxInstanceSettings> dmxSettings;  // by instance index
    bool dmxControlDefault = false;  // what a new instance starts with: on when --dmx was given
    bool showDmx = false;
    int dmxNewProtocol = 0;  // the DMX window's Start line: 0 Art-Net, 1 sACN
    int dmxNewUniverse = 1;
    std::string dmxError;            // the last universe that could not start, and why
    // Starts a universe; false (with dmxError, and a message box from the window) when its port cannot be bound.
    bool StartDmx(const DmxUniverseId& id);
    // At the start of a frame: every instance under DMX control takes its universe's newest frame.
    void ApplyDmx();
    // One settings entry per instance; new ones start as dmxControlDefault says.
    void GrowDmxSettings();
    void DrawDmxWindow();

    // The unobstructed view: Tab hides every panel window, a double-click
    // shows one instance alone, a right-click on a tile offers its frame.
    bool panelsHidden = false;
    int soloInstance = -1;  // the instance shown alone; -1 for the tiles
    RenderTarget* soloPicture = nullptr;
    enum class Capture { None, Png, Clipboard };
    Capture pendingCapture = Capture::None;
    int captureInstance = -1;
    std::string capturePath;
    int menuInstance = -1;  // the tile the right-click menu is about
    // Reads Tab, Esc, double-clicks and right-clicks once Dear ImGui has had its say.
    void HandleViewInput();
    void DrawSoloPicture();
    void DrawTileMenu();
    // Right after instance `index` rendered: the solo picture and a capture take their copy.
    void TakeInstanceOutput(int index);

    HostApp() = default;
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
    void DrawUi();
    void UpdateFontAtlas();
    void Shutdown();

    // Isolated: the library runs in a process of its own.
    void ChooseBlockFile(HWND owner, bool isolated = false);
    bool LoadBlock(const char* path, bool isolated = false);

    // Reload on rebuild: watched libraries run from copies, and a change to
    // the original file is taken once the file has been still for 300 ms.
    bool watch = false;
    void SetWatch(bool on);
    void PollWatchedFiles();
    // Opens a new build of library `index` from a fresh copy, then moves every
    // instance over with the values the user changed and its layer. False
    // when the new build does not open: the old one keeps running, and
    // loadFailure says why.
    bool ReloadLibrary(std::size_t index);
    // Reloads every library; the failures' texts, one per library, or empty.
    std::string ReloadAll();
    // Sessions. Saving writes every library with its instances' changed
    // values and layers, and the output size. Opening with `replace` first
    // closes every instance and library as at exit (File > "Open Session..");
    // without it the session's blocks join what is loaded (the command line).
    // False when nothing was opened; `message` then says why, and otherwise
    // lists what was skipped.
    bool SaveSession(const std::string& path, std::string* error);
    bool OpenSession(const std::string& path, bool replace, std::string* message);
    void ChooseSessionToSave(HWND owner);
    void ChooseSessionToOpen(HWND owner);
    // Whether failures are shown in message boxes (the window, not tests).
    bool showMessages = false;

    std::string deviceError;
    // Why the last LoadBlock failed, when it knows more than that it did.
    std::string loadFailure;

private:
    // imageSource at the client size, blockOutput at half of it.
    void MakeTargets(int clientWidth, int clientHeight);
    // Remakes blockOutput when the typed size is new and within bounds.
    void ApplyOutputSize();
    void FeedImageProperties(BlockInstance& instance);
    void CopyTile(int index);
    void ShowReloadFailure(const BlockModule& module);
    // Every instance, then every library (MorvaneRelease), as at exit.
    void DestroyInstances();
    void DestroyModules();
    std::uint64_t lastWatchPollMs = 0;
    // Clears the device context after a block faulted since the last call.
    void ResetContextAfterFault();
    std::uint32_t seenFaultCount = 0;
};

// What the tile of a stopped block shows: one flat colour, never its last frame.
extern const float kFaultTileColour[4];

extern HostApp* g_host;
