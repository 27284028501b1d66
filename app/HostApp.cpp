#include "app/HostApp.h"

#include <algorithm>

#include "gfx/FrameMath.h"
#include "app/GpuFrameTimer.h"
#include "block/BlockInstance.h"
#include "block/BlockModule.h"
#include "gfx/D3D11Renderer.h"
#include "gfx/DeviceLoss.h"
#include "block/InstanceFrame.h"
#include "block/ValuePump.h"
#include "inputs/InputDrivers.h"
#include "isolation/BlockProxy.h"
#include "offline/OfflineRender.h"
#include "platform/MessageBox.h"
#include "sources/SharedSources.h"
#include "sources/SourceWorkers.h"
#include "ui/HostUi.h"


const float kFaultTileColour[4] = {0.45f, 0.05f, 0.05f, 1.0f};

HostApp::HostApp() {
    // Libraries opened isolated run in tavrin-blockhost.exe.
    BlockModule::startIsolated = &BlockProxy::StartBound;
    cues.drivers = &inputs;
}

HostApp::~HostApp() {
    Shutdown();  // which frees both lists' storage too
}

bool HostApp::Init(HWND mainWindow) {
    window = mainWindow;
    RECT client = {};
    GetClientRect(window, &client);
    const int w = client.right - client.left;
    const int h = client.bottom - client.top;

    renderer = new D3D11Renderer();
    if (!renderer->Create(w, h, window)) {
        // Nothing below can work without a device; the frame loop then does nothing.
        deviceError = renderer->adapterText;
        delete renderer;
        renderer = nullptr;
        return true;
    }
    outputFormat = kHostTextureFormat;
    MakeTargets(w, h);

    gpuTimer = new GpuFrameTimer(renderer->device, renderer->context);

    ui = new HostUi();
    ui->Init(window, renderer->device, renderer->context);
    ui->loadBlock = [this] { ChooseBlockFile(window); };
    ui->removeInstance = [this](BlockInstance* instance) {
        Post(Cmd::RemoveInstance{BySerial(SerialOf(*instance))}, CommandSender::Window);
    };
    ui->resetValues = [this](BlockInstance* instance) {
        Post(Cmd::ResetValues{BySerial(SerialOf(*instance))}, CommandSender::Window);
    };
    ui->addInstance = [this](BlockModule* module) { Post(Cmd::AddInstance{module->path}, CommandSender::Window); };
    ui->unloadLibrary = [this](BlockModule* module) { Post(Cmd::UnloadLibrary{module->path}, CommandSender::Window); };
    // Reloaded without the values the user changed.
    ui->reloadWithoutValues = [this](BlockModule* module) {
        Post(Cmd::ReloadLibrary{module->path, false}, CommandSender::Window);
    };
    ui->edits.history = &history;
    ui->edits.all = &instances;
    ui->properties.edits = &ui->edits;
    ui->instanceWindows.edits = &ui->edits;
    ui->instanceWindows.automation = &ui->automation;
    ui->instanceWindows.audioMapping = &ui->audioMapping;
    ui->instanceWindows.inputs = &inputs;
    ui->instanceWindows.commands = &commands;
    outputs.UseDevice(renderer->device);
    outputs.commandsTo = window;
    // Esc on an output window closes it by the same road as the Outputs window's Close.
    outputs.onClose = [this](std::size_t index) {
        std::vector<OutputSettings> rest = outputs.Settings();
        if (index >= rest.size()) return;
        rest.erase(rest.begin() + static_cast<std::ptrdiff_t>(index));
        Post(Cmd::SetOutputs{OutputsToText(rest)}, CommandSender::Window);
    };
    return true;
}

void HostApp::MakeTargets(int clientWidth, int clientHeight) {
    // A window started minimised has no client area yet: then nothing is made
    // now, and the first non-empty size (see Resize) makes the targets.
    if (clientWidth <= 0 || clientHeight <= 0) return;
    if (imageSource) imageSource->Release();
    imageSource = new RenderTarget();
    renderer->CreateRenderTarget(imageSource, clientWidth, clientHeight, kHostTextureFormat);
    if (blockOutput) blockOutput->Release();
    blockOutput = new RenderTarget();
    renderer->CreateRenderTarget(blockOutput, clientWidth / 2, clientHeight / 2, kHostTextureFormat);
    outputWidth = clientWidth / 2;
    outputHeight = clientHeight / 2;
}

void HostApp::Resize(int clientWidth, int clientHeight) {
    if (!renderer) return;
    renderer->Resize(static_cast<unsigned>(clientWidth), static_cast<unsigned>(clientHeight));
    if (!imageSource || !imageSource->texture) MakeTargets(clientWidth, clientHeight);
}

void HostApp::UpdateImageSource() {
    if (!imageSource || !imageSource->rtv) return;
    float colour[4];
    ImageSourceColour(time, colour);
    renderer->context->ClearRenderTargetView(imageSource->rtv, colour);
}

void HostApp::RenderFrame() {
    if (!renderer) return;
    if (deviceLost_) RecoverDevice();
    // No new device could be made after a loss yet: nothing is drawn until one is.
    if (!renderer->device) return;
    BlockModule::currentFrame = ++frameCount;
    // Closed, the Timings window costs this one branch a frame.
    timingFrame = ui && ui->showTimings;
    if (timingFrame) timings.BeginFrame(renderer->device, renderer->context);
    libraries_.PollWatchedFiles();
    ApplyCommands();
    if (!outputs.Empty()) FollowOutputInstances();
    // The clock moves only while a block is loaded.
    ClockStep clock{time, 0.0, time};
    if (!modules.empty()) clock = NextClockStep();
    time = shownTime = clock.time;
    FrameStart start;
    start.device = renderer->device;
    start.context = renderer->context;
    start.time = time;
    start.delta = clock.delta;
    // An offline render shows exactly the frame each time asks for: its sources may wait.
    start.frameWaitSeconds = render ? kRenderFrameWaitSeconds : 0.0;
    start.audible = !render;
    start.frame = frameCount;
    start.outputWidth = blockOutput ? blockOutput->width : outputWidth;
    start.outputHeight = blockOutput ? blockOutput->height : outputHeight;
    const TransportSettings& loop = transport.Settings();
    if (loop.loopOut > loop.loopIn) {
        start.loopStart = loop.loopIn;
        start.loopLength = loop.loopOut - loop.loopIn;
    }
    // OSC's transport messages are posted here and applied at the next frame's start.
    start.commands = &commands;
    inputs.ApplyAtFrameStart(instances, start);
    // Cues after the inputs: what DMX or OSC changed this frame ends that property's fade.
    cueTrigger.Check(inputs.dmx, commands);
    cues.Apply(instances, time);
    RenderBlocks(clock.delta);
    time = clock.next;
    EndRenderFrame();
    if (!outputs.Empty()) outputs.EndFrame(renderer->context, frameCount);
    DrawUi();
    // After the windows: what an editor changed this frame is in the copy.
    if (remote.Running()) remote.AfterFrame(RemoteView(), frameCount);
    if (timingFrame) timings.EndFrame();
    if (IsDeviceLoss(renderer->Present())) NoteDeviceLoss(renderer->RemovedReason(), nullptr);
    if (!outputs.Empty() && IsDeviceLoss(outputs.Present(kPresentSyncInterval)))
        NoteDeviceLoss(renderer->RemovedReason(), nullptr);
    if (timingFrame) timings.PresentDone();
}

void HostApp::RenderBlocks(double delta) {
    ID3D11DeviceContext* context = renderer->context;
    const float transparent[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    if (renderer->backBufferRtv) context->ClearRenderTargetView(renderer->backBufferRtv, transparent);
    tileArea = CurrentTileArea();
    if (modules.empty()) return;

    UpdateImageSource();
    // A refused output target (the panel asked for a size the device would
    // not make) leaves nothing to render into; the clock still runs.
    const bool canRender = blockOutput && blockOutput->texture && blockOutput->rtv;
    for (std::size_t i = 0; canRender && i < instances.size(); ++i) {
        BlockInstance* instance = instances[i];
        BlockModule& module = *instance->owner;
        InstanceFrame frame;
        frame.context = context;
        frame.target = blockOutput->texture;
        frame.rtv = blockOutput->rtv;
        frame.time = time;
        frame.delta = delta;
        RunInstanceFrame(*instance, frame, frameHooks_);

        // Nothing more is drawn on a lost device; the next frame makes a new one.
        const HRESULT removed = renderer->RemovedReason();
        if (FAILED(removed)) {
            NoteDeviceLoss(removed, &module);
            break;
        }
        ResetContextAfterFault();
        // Not the last frame a stopped block drew: nobody should take it for live.
        if (module.faulted) context->ClearRenderTargetView(blockOutput->rtv, kFaultTileColour);
        else inputs.OfferOutput(instances, *instance, context, blockOutput->texture);
        TakeInstanceOutput(static_cast<int>(i));
        if (!outputs.Empty())
            outputs.TakeInstance(context, static_cast<int>(i), static_cast<int>(instances.size()), *blockOutput);
        if (this->render) this->render->TakeInstance(static_cast<int>(i), context, blockOutput->texture);
        if (soloInstance < 0) CopyTile(static_cast<int>(i));
    }
    time += delta;
}

void HostApp::ResetContextAfterFault() {
    if (seenFaultCount == BlockModule::faultCount) return;
    seenFaultCount = BlockModule::faultCount;
    // A block that died mid-draw leaves its shaders, targets and views bound.
    renderer->context->ClearState();
}

bool HostApp::FrameHooks::PictureFor(BlockInstance& instance, const VornalExposedProperty& property,
                                     ImagePicture* picture) {
    // The input's own source when it has a picture, else the test colour.
    picture->texture = host.imageSource ? host.imageSource->texture : nullptr;
    picture->view = host.imageSource ? host.imageSource->srv : nullptr;
    ImageFeedNote& note = picture->note;
    note.texture = picture->texture;
    note.testColour = true;
    note.version = 0;
    ImageSourceColour(host.time, note.colour);
    if (instance.inputs)
        if (const ImageInput* input = instance.inputs->images.Find(property.id))
            if (input->source && input->source->texture() && input->source->view()) {
                picture->texture = input->source->texture();
                picture->view = input->source->view();
                note.texture = picture->texture;
                note.testColour = false;
                note.version = input->source->version();
            }
    return true;
}

void HostApp::FrameHooks::BeforeTime(BlockInstance& instance) {
    // The values a wave or the sound holds belong to this frame's time: the
    // block has them before it renders, not only from the pump after it. So
    // are the numbers a cue fades.
    auto send = [&](VornalExposedProperty& p) { SendPropertyValue(instance, p, host.generatedValues); };
    ForEachHeldProperty(host.inputs, instance, EachPropertyOf(send));
    host.cues.ForEachDriven(instance, send);
}

void HostApp::FrameHooks::BeforeRender(BlockInstance& instance) {
    host.gpuTimer->Mark();
    if (host.timingFrame) host.timings.BeginRender(&instance);
}

void HostApp::FrameHooks::AfterRender(BlockInstance& instance) {
    if (host.timingFrame) host.timings.EndRender(&instance);
    host.gpuTimer->Mark();
    host.gpuTimer->Update();
}

TileArea HostApp::CurrentTileArea() {
    if (!renderer) return TileArea();
    const std::uint32_t width = renderer->backBufferWidth, height = renderer->backBufferHeight;
    if (!tilesInFreeArea || !blockOutput) return WholeBackBuffer(width, height);
    // Worked out again only when a window moved or the client area changed.
    if (width == areaFor_.width && height == areaFor_.height && blockOutput->width == areaFor_.tileWidth &&
        panelCount == areaFor_.panelCount &&
        std::equal(panelRects, panelRects + panelCount, areaFor_.panels, [](const PanelRect& a, const PanelRect& b) {
            return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
        }))
        return areaFor_.area;
    areaFor_.width = width;
    areaFor_.height = height;
    areaFor_.tileWidth = blockOutput->width;
    areaFor_.panelCount = panelCount;
    std::copy(panelRects, panelRects + panelCount, areaFor_.panels);
    areaFor_.area = FreeTileArea(panelRects, panelCount, width, height, static_cast<int>(blockOutput->width));
    return areaFor_.area;
}

void HostApp::CopyTile(int index) {
    TileCopy tile;
    if (!renderer->backBuffer || !PlaceTile(index, blockOutput->width, blockOutput->height, tileArea, &tile)) return;
    const D3D11_BOX box = {0, 0, 0, tile.width, tile.height, 1};
    renderer->context->CopySubresourceRegion(renderer->backBuffer, 0, tile.dstX, tile.dstY, 0, blockOutput->texture,
                                             0, &box);
}

void HostApp::Shutdown() {
    // Closing the window stops a render after its frame; its files stay whole.
    CancelRender();
    FinishRender();
    remote.Stop();
    // The output windows' swap chains go before the device they were made on.
    std::string ignored;
    outputs.Set({}, &ignored);
    outputs.ReleaseDevice();
    if (ui) ui->Shutdown();
    delete ui;
    ui = nullptr;

    libraries_.DestroyInstances();
    delete gpuTimer;
    gpuTimer = nullptr;
    libraries_.DestroyModules();
    // The image inputs' workers, told to stop with their sources: Tavrin does
    // not end under a decode (a decoder that never returns is left after 5 s).
    JoinSourceWorkers(5.0);
    // The sources' shared drawing goes with the device it was made on.
    ForgetSourcePictureDraw();

    if (blockOutput) blockOutput->Release();
    blockOutput = nullptr;
    if (soloPicture) soloPicture->Release();
    soloPicture = nullptr;
    if (imageSource) imageSource->Release();
    imageSource = nullptr;

    if (renderer) {
        renderer->Release();
        delete renderer;
        renderer = nullptr;
    }
}

bool HostApp::StartRemote(const std::string& address, int port, const std::string& token) {
    Cmd::StartRemote start;
    start.address = address;
    start.port = port;
    start.token = token;
    return Apply(start).state == CommandResult::State::Done;
}

RemoteSource HostApp::RemoteView() const {
    RemoteSource view;
    view.instances = &instances;
    view.cues = &cues.Cues();
    view.lastCue = cues.LastFired();
    view.outputWidth = blockOutput ? blockOutput->width : outputWidth;
    view.outputHeight = blockOutput ? blockOutput->height : outputHeight;
    const TransportSettings& settings = transport.Settings();
    view.transport.time = shownTime;
    view.transport.playing = transport.Playing();
    view.transport.speed = settings.speed;
    view.transport.fixedRate = settings.fixedRate;
    view.transport.loop = settings.loop;
    view.transport.loopIn = settings.loopIn;
    view.transport.loopOut = settings.loopOut;
    view.transport.chasing = timecode.Chasing();
    return view;
}

bool HostApp::StartDmx(const DmxUniverseId& id) {
    return Apply(Cmd::StartDmx{DmxUniverseText(id)}).state == CommandResult::State::Done;
}
