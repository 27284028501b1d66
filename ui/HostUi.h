// Tavrin's windows over the tiles, and the Dear ImGui layer they draw with.
// The host owns one, made once there is a device, and draws it from DrawUi;
// each window gets what it shows and keeps its own view state.
#pragma once

#include <string>

#include <functional>
#include <vector>

#include <windows.h>

#include "dmx/DmxUniverseId.h"
#include "ui/AudioMappingWindow.h"
#include "ui/AudioWindow.h"
#include "ui/OutputsWindow.h"
#include "ui/AutomationWindow.h"
#include "ui/BlockLogWindow.h"
#include "ui/DmxWindow.h"
#include "ui/EditTracker.h"
#include "ui/GlyphCoverage.h"
#include "ui/OscWindow.h"
#include "ui/PropertiesPanel.h"
#include "ui/SystemFonts.h"
#include "ui/TileView.h"
#include "ui/TimingsWindow.h"
#include "ui/RenderWindow.h"
#include "ui/RemoteWindow.h"
#include "ui/TransportWindow.h"
#include "ui/CueWindow.h"

class BlockInstance;
class BlockModule;
class FrameTimings;
class HostInputs;
struct ID3D11Device;
struct ID3D11DeviceContext;
struct ID3D11RenderTargetView;

class HostUi {
public:
    // The View menu's windows.
    bool showTimings = false;
    bool showBlockLog = false;
    bool showDmx = false;
    bool showTransport = false;
    bool showOsc = false;
    bool showCues = false;
    bool showRemote = false;
    bool showAudio = false;
    bool showOutputs = false;
    bool showRender = false;  // File > "Render to Files.."
    // A window's shown flag by its title (a row of ui/ViewWindows), or null.
    bool* WindowShown(const std::string& title);

    TileView tiles;
    PropertiesWindow properties;
    InstanceWindows instanceWindows;
    BlockLogWindow blockLog;
    DmxWindow dmx;
    TimingsWindow timings;
    TransportWindow transport;
    OscWindow osc;
    CueWindow cues;
    RemoteWindow remote;
    AudioWindow audio;
    OutputsWindow outputs;
    AutomationWindow automation;
    AudioMappingWindow audioMapping;
    // Where the windows' edits become undo steps; its history is the host's.
    EditTracker edits;
    RenderWindow renderWindow;
    // Characters the windows showed beyond Latin-1, and the fonts that draw them.
    GlyphCoverage glyphs;
    SystemFonts systemFonts;

    // What the windows ask of the host: set once by the host.
    std::function<void()> loadBlock;
    std::function<void(BlockInstance*)> removeInstance, resetValues;
    std::function<void(BlockModule*)> addInstance, unloadLibrary, reloadWithoutValues;

    // The window procedure hands every message here first; true when it was
    // taken. Tab toggles the panels whenever no text field is being edited,
    // and then never reaches Dear ImGui, which would tab into a slider and
    // turn it into a text field behind the panels' back.
    bool HandleWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    // Before there is a HostUi: Dear ImGui's own handler only.
    static bool HandleWindowMessageWithoutUi(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    // A menu opened with Alt keeps the key's release to itself: the windows
    // would take Alt as held, and every drag would move a hundredth as far.
    static void ReadAltAgain();

    // Dear ImGui's context with its Win32 and Direct3D 11 back ends, dark.
    void Init(HWND window, ID3D11Device* device, ID3D11DeviceContext* context);
    void Shutdown();
    // A lost device: the renderer back end lets go of everything it made on
    // the old one, then makes it again on the new one.
    void ReleaseDeviceObjects();
    void UseDevice(ID3D11Device* device, ID3D11DeviceContext* context);
    // The frame rate Dear ImGui averaged when the last frame's windows began.
    float Framerate() const;

    // A frame of windows: begin (the font atlas takes characters noted last
    // frame), the windows, then end and draw into the back buffer.
    void BeginFrame(bool canDraw);
    // The View menu's windows that are open: Block Log, DMX, OSC, Timings;
    // and the Automation window when a row opened it.
    void DrawToolWindows(HWND owner, const std::vector<BlockInstance*>& instances, HostInputs& inputs,
                         FrameTimings& frameTimings, CommandQueue& commands);
    void EndFrame();
    void DrawInto(ID3D11DeviceContext* context, ID3D11RenderTargetView* backBufferRtv);

private:
    void UpdateFontAtlas();
};
