/*
 * Keeps one window for each output setting, matched by index, and feeds them all once a frame. Set
 * and ListMonitorsAgain decide where each window stands through Place. In a frame, TakeInstance
 * comes for each rendered instance, then EndFrame fills the outputs that no instance drew, then
 * Present shows them. TakeInstance leaves its marks in `drawn` and gridDrawn_, and EndFrame reads
 * and clears them, so this order matters. The windows outlive a device: ReleaseDevice drops only
 * what was made with it, and UseDevice gives them the next one.
 */
#include "outputs/OutputSet.h"

#include <algorithm>

#include "gfx/D3D11Renderer.h"
#include "gfx/DeviceLoss.h"
#include "gfx/FrameMath.h"
#include "outputs/Monitors.h"
#include "outputs/OutputWindow.h"
#include "outputs/TestCardPicture.h"

namespace {
constexpr std::size_t kMostLines = 8;

std::string MonitorName(const std::vector<MonitorInfo>& monitors, int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= monitors.size()) return "no monitor";
    return "monitor " + std::to_string(index + 1) + (monitors[static_cast<std::size_t>(index)].primary ? " (the primary)" : "");
}
}  // namespace

struct OutputSet::Output {
    OutputWindow window;
    TestCardPicture card;
    // The monitor it follows once placed: its device name, "" until it is on the one asked for.
    std::string deviceName;
    std::string name;  // "Output 2", as its card says
    // Index into monitors_, or -1 while there is no monitor to show on.
    int monitor = -1;
    // An instance was drawn here in this frame; EndFrame clears it.
    bool drawn = false;
};

// Defined here because the vector of unique_ptr needs Output as a complete type.
OutputSet::OutputSet() = default;

OutputSet::~OutputSet() {
    // Device objects go while the windows they belong to still exist.
    ReleaseDevice();
    outputs_.clear();
}

void OutputSet::Say(const std::string& line) {
    lines_.push_back(line);
    // Counts every line ever said, also those no longer kept, so Set can tell how many are its
    // own.
    ++linesSaid_;
    if (lines_.size() > kMostLines) lines_.erase(lines_.begin());
}

// Chooses the monitor for one output and makes, moves or leaves its window to match. It runs after
// each change of settings or monitors, so it has to be harmless when nothing changed.
void OutputSet::Place(Output& output, std::size_t index, bool announce) {
    bool moved = false;
    const int asked = settings_[index].monitor;
    const int was = output.monitor;
    output.monitor = MonitorForOutput(monitors_, output.deviceName, asked, &moved);
    // With no monitors at all the window and the remembered name stay as they are, ready for the
    // next listing.
    if (output.monitor < 0) return;
    // On a fallback the old name is kept, so the output goes back to its own monitor once that is
    // listed again. An empty name stays empty, and the number asked for is tried again.
    if (!moved) output.deviceName = monitors_[static_cast<std::size_t>(output.monitor)].deviceName;
    const std::string name = "Output " + std::to_string(index + 1);
    output.name = name;
    if (moved && announce)
        Say(name + ": " + (output.deviceName.empty() ? "there is no monitor " + std::to_string(asked)
                                                     : "its monitor (" + output.deviceName + ") went away") +
            "; it shows on " + MonitorName(monitors_, output.monitor) + ".");
    const MonitorInfo& m = monitors_[static_cast<std::size_t>(output.monitor)];
    // The test is the handle, not whether the output is new: one that still has no window gets
    // another try at each placing.
    if (!output.window.Handle()) {
        std::string why;
        if (!output.window.Create(m, "Tavrin " + name, &why)) {
            Say(name + ": " + why + ".");
            return;
        }
        output.window.commandsTo = commandsTo;
        // The index stays right for the window's whole life because outputs are only added and
        // removed at the end of the list. Closing a window changes nothing here; it is reported to
        // the owner's onClose, looked up at that moment.
        output.window.onClose = [this, index] {
            if (onClose) onClose(index);
        };
        // Without a device yet, the window gets one later, in UseDevice.
        if (device_ && !output.window.UseDevice(device_, &why)) Say(name + ": " + why + ".");
    } else if (was != output.monitor || output.window.Width() != m.width || output.window.Height() != m.height) {
        // The size is compared as well as the index, since a monitor can change its resolution and
        // keep its place in the list.
        output.window.MoveTo(m);
    }
}

bool OutputSet::Set(const std::vector<OutputSettings>& wanted, std::string* said) {
    // Refused before anything is touched, so the outputs in use stay as they were.
    if (wanted.size() > kMostOutputs) {
        *said = "Tavrin shows at most " + std::to_string(kMostOutputs) + " outputs";
        return false;
    }
    if (monitors_.empty()) monitors_ = ListMonitors();
    const std::uint64_t saidBefore = linesSaid_;
    // The old settings are needed below to see which outputs were asked to change monitor; the
    // others keep following the device name they had.
    const std::vector<OutputSettings> before = settings_;
    settings_ = wanted;
    ++version_;
    while (outputs_.size() > wanted.size()) outputs_.pop_back();
    for (std::size_t i = 0; i < wanted.size(); ++i) {
        // The list grows by one as the loop reaches its end, so outputs that already exist keep
        // their windows.
        if (i == outputs_.size()) outputs_.push_back(std::make_unique<Output>());
        Output& output = *outputs_[i];
        // Asked for another monitor: the one it follows is the new one.
        if (i >= before.size() || before[i].monitor != wanted[i].monitor) output.deviceName.clear();
        Place(output, i, true);
    }
    gridWanted_ = false;
    for (const OutputSettings& s : settings_) gridWanted_ = gridWanted_ || s.show == OutputTarget::Kind::Tiles;
    // The grid can be a large texture, so it is let go once no output shows tiles; MakeGrid
    // creates it again when one does.
    if (!gridWanted_) {
        SafeRelease(grid_.srv);
        SafeRelease(grid_.rtv);
        SafeRelease(grid_.texture);
        gridCount_ = 0;
    }
    said->clear();
    // This list's own lines, counted: the oldest of the kept ones may have gone to make room.
    const std::size_t fresh = static_cast<std::size_t>(std::min<std::uint64_t>(linesSaid_ - saidBefore, lines_.size()));
    for (std::size_t i = lines_.size() - fresh; i < lines_.size(); ++i) *said += (said->empty() ? "" : "\n") + lines_[i];
    return true;
}

// The indices stored in the outputs refer to the old list, so every output is placed again at
// once.
void OutputSet::ListMonitorsAgain() {
    monitors_ = ListMonitors();
    for (std::size_t i = 0; i < outputs_.size(); ++i) Place(*outputs_[i], i, true);
}

int OutputSet::MonitorOf(std::size_t index) const { return index < outputs_.size() ? outputs_[index]->monitor : -1; }

// The first output in the list that asks for its size and has a monitor decides. On false, width
// and height are left untouched.
bool OutputSet::WantedOutputSize(int* width, int* height) const {
    for (std::size_t i = 0; i < settings_.size(); ++i) {
        const int m = outputs_[i]->monitor;
        if (!settings_[i].outputSize || m < 0) continue;
        *width = monitors_[static_cast<std::size_t>(m)].width;
        *height = monitors_[static_cast<std::size_t>(m)].height;
        return true;
    }
    return false;
}

void OutputSet::UseDevice(ID3D11Device* device) {
    // Everything made with the old device goes before the new one is taken. A null device ends
    // here, with the windows still open.
    ReleaseDevice();
    device_ = device;
    if (!device_) return;
    // Listed at start: the Outputs window shows them, and "Add Output" picks among them, before any output exists.
    if (monitors_.empty()) monitors_ = ListMonitors();
    std::string why;
    // A failure is reported as a line and the windows still get the device.
    if (!draw_.Make(device_, &why)) Say(why + ".");
    for (std::size_t i = 0; i < outputs_.size(); ++i)
        if (outputs_[i]->window.Handle() && !outputs_[i]->window.UseDevice(device_, &why))
            Say("Output " + std::to_string(i + 1) + ": " + why + ".");
}

void OutputSet::ReleaseDevice() {
    for (const std::unique_ptr<Output>& output : outputs_) {
        output->window.ReleaseDevice();
        output->card.Release();
    }
    draw_.Release();
    SafeRelease(grid_.srv);
    SafeRelease(grid_.rtv);
    SafeRelease(grid_.texture);
    gridCount_ = 0;
    // TakeInstance and EndFrame do nothing while this is null.
    device_ = nullptr;
}

void OutputSet::MakeGrid(int count, int width, int height) {
    // Called for every instance of a frame, so an unchanged count and tile size must keep the
    // texture: it already holds the earlier tiles. The texture is tested too, so a failed creation
    // is tried again.
    if (grid_.texture && count == gridCount_ && width == gridTileWidth_ && height == gridTileHeight_) return;
    SafeRelease(grid_.srv);
    SafeRelease(grid_.rtv);
    SafeRelease(grid_.texture);
    gridCount_ = count;
    gridTileWidth_ = width;
    gridTileHeight_ = height;
    // One instance gets a single tile and more get two columns: 3 make 2 rows and 5 make 3. Three
    // pictures of 1920 × 1080 need a texture of 3840 × 2160.
    const int columns = count > 1 ? 2 : 1, rows = (count + 1) / 2;
    const D3D11_TEXTURE2D_DESC desc = MakeRenderTargetDesc(columns * width, rows * height, kHostTextureFormat);
    if (FAILED(device_->CreateTexture2D(&desc, nullptr, &grid_.texture))) {
        grid_.texture = nullptr;
        return;
    }
    device_->CreateRenderTargetView(grid_.texture, nullptr, &grid_.rtv);
    device_->CreateShaderResourceView(grid_.texture, nullptr, &grid_.srv);
    grid_.width = columns * width;
    grid_.height = rows * height;
}

// Takes one instance's picture right after it rendered: drawn on every output that shows this
// instance, and copied into its tile when some output shows the grid.
void OutputSet::TakeInstance(ID3D11DeviceContext* context, int index, int count, const RenderTarget& picture) {
    if (!device_ || settings_.empty()) return;
    for (std::size_t i = 0; i < settings_.size(); ++i) {
        const OutputSettings& s = settings_[i];
        Output& output = *outputs_[i];
        if (s.show != OutputTarget::Kind::Instance || s.instance != index || !output.window.Target()) continue;
        Show(context, picture.srv, picture.width, picture.height, output.window, s.fit);
        output.drawn = true;
    }
    if (!gridWanted_ || count <= 0) return;
    MakeGrid(count, picture.width, picture.height);
    if (!grid_.texture) return;
    // Instance 0 starts the grid for the frame, so it has to come before the others: a later clear
    // would wipe their tiles.
    if (index == 0) {
        const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        context->ClearRenderTargetView(grid_.rtv, black);
    }
    // A plain copy without scaling. With three instances of 1920 × 1080, index 2 lands in column
    // 0, row 1, at (0, 1080). The box's back is 1 because a box without depth copies nothing.
    const D3D11_BOX box = {0, 0, 0, static_cast<UINT>(picture.width), static_cast<UINT>(picture.height), 1};
    const int columns = count > 1 ? 2 : 1;
    context->CopySubresourceRegion(grid_.texture, 0, static_cast<UINT>((index % columns) * picture.width),
                                   static_cast<UINT>((index / columns) * picture.height), 0, picture.texture, 0, &box);
    gridDrawn_ = true;
}

// Clears first, so the bars beside a fitted picture are black, and a null picture leaves a black
// window; EndFrame relies on that when no tile was drawn.
void OutputSet::Show(ID3D11DeviceContext* context, ID3D11ShaderResourceView* picture, int width, int height,
                     OutputWindow& window, OutputFit fit) {
    const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    context->ClearRenderTargetView(window.Target(), black);
    if (!picture) return;
    const PixelRect place = PlacePicture(width, height, window.Width(), window.Height(), fit);
    draw_.Draw(context, picture, width, height, window.Target(), place.x, place.y, place.width, place.height,
               PictureFilter::Linear, true);
}

void OutputSet::EndFrame(ID3D11DeviceContext* context, std::uint64_t frame) {
    if (!device_) return;
    const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    for (std::size_t i = 0; i < settings_.size(); ++i) {
        const OutputSettings& s = settings_[i];
        Output& output = *outputs_[i];
        // Read and cleared before the target is checked, so a mark cannot last into a later frame.
        const bool drawn = output.drawn;
        output.drawn = false;
        if (!output.window.Target()) continue;
        switch (s.show) {
        case OutputTarget::Kind::Instance:
            // An instance that is not there, or did not render this frame, shows black, never its last frame.
            if (!drawn) context->ClearRenderTargetView(output.window.Target(), black);
            break;
        case OutputTarget::Kind::Tiles:
            // No instance rendered this frame: black, as the tiles are.
            Show(context, gridDrawn_ ? grid_.srv : nullptr, grid_.width, grid_.height, output.window, s.fit);
            break;
        case OutputTarget::Kind::TestCard:
            // The card is prepared for the window's present size and name. If that fails, the
            // window is cleared instead of keeping old contents.
            if (output.card.Prepare(device_, output.window.Width(), output.window.Height(), output.name))
                output.card.Draw(context, output.window.BackBuffer(), frame);
            else
                context->ClearRenderTargetView(output.window.Target(), black);
            break;
        }
    }
    gridDrawn_ = false;
}

// Every window is presented even after one reports a lost device, and the first loss is returned.
// Other failures are not passed on.
HRESULT OutputSet::Present(UINT syncInterval) {
    HRESULT lost = S_OK;
    for (const std::unique_ptr<Output>& output : outputs_) {
        const HRESULT result = output->window.Present(syncInterval);
        if (lost == S_OK && IsDeviceLoss(result)) lost = result;
    }
    return lost;
}
