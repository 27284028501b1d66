// The output windows the host shows: each one an instance's output, the tile
// grid or the test card on a monitor. The host hands it each instance's
// picture right after that instance renders (the frame the tiles show, no
// render of its own), then the frame's end draws the grid and the cards, and
// Present shows every window. Its list changes only by Set, which the host's
// output command calls.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <windows.h>
#include <d3d11.h>

#include "gfx/RenderTarget.h"
#include "gfx/PictureDraw.h"
#include "outputs/OutputPlacement.h"
#include "outputs/OutputSettings.h"

class OutputWindow;
class TestCardPicture;

class OutputSet {
public:
    OutputSet();
    OutputSet(const OutputSet&) = delete;
    OutputSet& operator=(const OutputSet&) = delete;
    ~OutputSet();

    // The windows become `wanted`: kept where an output stays on its monitor,
    // moved, made or closed otherwise. An output asking for a monitor that is
    // not there shows on the primary, and a line says so (in `said` too).
    bool Set(const std::vector<OutputSettings>& wanted, std::string* said);
    const std::vector<OutputSettings>& Settings() const { return settings_; }
    bool Empty() const { return settings_.empty(); }
    // The monitors as last listed, in the order they are numbered (from 1).
    const std::vector<MonitorInfo>& Monitors() const { return monitors_; }
    // The monitors changed: each output stays on its own, or moves to the primary with a line.
    void ListMonitorsAgain();
    // Which monitor output `index` is on now (an index into Monitors()), -1 for none.
    int MonitorOf(std::size_t index) const;
    // What happened to the outputs, newest last.
    const std::vector<std::string>& Lines() const { return lines_; }
    void Say(const std::string& line);
    // Counts the lists Set was given: who keeps something per output knows when to take it again.
    std::uint64_t Version() const { return version_; }
    // The size the host's output takes when an output asks for its monitor's; false when none does.
    bool WantedOutputSize(int* width, int* height) const;

    // The swap chains and shaders, on `device`; released before it is.
    void UseDevice(ID3D11Device* device);
    void ReleaseDevice();

    // Instance `index` of `count` has just rendered into `picture`.
    void TakeInstance(ID3D11DeviceContext* context, int index, int count, const RenderTarget& picture);
    // The tile grid and the test cards, and black where an instance did not render this frame.
    void EndFrame(ID3D11DeviceContext* context, std::uint64_t frame);
    // The first lost-device result any window's Present gave, else S_OK.
    HRESULT Present(UINT syncInterval);

    // Esc or Alt+F4 on output `index`'s window.
    std::function<void(std::size_t index)> onClose;
    // The window that takes the accelerators pressed on an output.
    HWND commandsTo = nullptr;

private:
    struct Output;
    void Place(Output& output, std::size_t index, bool announce);
    void MakeGrid(int count, int width, int height);
    std::vector<OutputSettings> settings_;
    std::vector<std::unique_ptr<Output>> outputs_;
    std::vector<MonitorInfo> monitors_;
    std::vector<std::string> lines_;
    ID3D11Device* device_ = nullptr;
    // Black around the picture, which is scaled linearly (pixel for pixel at
    // its own size) and shown opaque: a projector shows no transparency.
    PictureDraw draw_;
    void Show(ID3D11DeviceContext* context, ID3D11ShaderResourceView* picture, int width, int height, OutputWindow& window,
              OutputFit fit);
    // Every instance side by side, two a row, for the outputs that show the tiles.
    RenderTarget grid_;
    int gridCount_ = 0, gridTileWidth_ = 0, gridTileHeight_ = 0;
    bool gridWanted_ = false;
    bool gridDrawn_ = false;
    std::uint64_t version_ = 0;
    std::uint64_t linesSaid_ = 0;
};
