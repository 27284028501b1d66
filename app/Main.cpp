#include <cstdlib>

#include <windows.h>

#include "app/CommandLine.h"
#include "timecode/TimecodeCommands.h"
#include "gfx/D3D11Renderer.h"
#include "app/HostApp.h"
#include "app/Autosave.h"
#include "app/MainWindow.h"
#include "app/Session.h"
#include "platform/Console.h"
#include "platform/MessageBox.h"
#include "platform/ModalLoop.h"
#include "app/resource.h"
#include "app/ViewMenu.h"
#include "loading/BlockFileCopy.h"
#include "block/BlockGuard.h"
#include "block/BlockLog.h"
#include "hap/MovieJoin.h"

// Hybrid-graphics drivers read these and run the process on the discrete GPU.
extern "C" {
__declspec(dllexport) DWORD NvOptimusEnablement = 1;
__declspec(dllexport) DWORD AmdPowerXpressRequestHighPerformance = 1;
}

namespace {
// An option Tavrin does not know: the usage, where the person who typed it
// reads (the console a script started Tavrin from, else a message box).
int RefuseUnknownOptions(const std::vector<std::string>& unknown) {
    std::string names;
    for (std::size_t i = 0; i < unknown.size(); ++i) names += (i ? ", " : "") + unknown[i];
    const std::string text = "Tavrin does not know the option" + std::string(unknown.size() > 1 ? "s " : " ") + names +
                             ".\n\n" + UsageText();
    if (!HasConsole()) {
        ShowMessage(nullptr, text);
        return 2;
    }
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = text.find('\n', start);
        WriteConsoleLine(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return 2;
}

// The chunks of a HAP render, joined: 0 when the movie is whole, 2 (and no
// movie) when an input does not fit or the movie cannot be written.
int JoinMoviesFromCommandLine(const StartupOptions& options) {
    SendMessagesToConsole();
    for (const std::string& problem : options.problems) WriteConsoleLine("Tavrin: " + problem);
    if (!options.problems.empty()) return 2;
    std::size_t frames = 0;
    std::string error;
    if (!JoinHapMovies(options.joinedMovie, options.moviesToJoin, &frames, &error)) {
        WriteConsoleLine("Tavrin: cannot join the movies: " + error + ". Nothing was written.");
        return 2;
    }
    WriteConsoleLine("Joined " + std::to_string(options.moviesToJoin.size()) + " movies, " + std::to_string(frames) +
                     " frames, into " + options.joinedMovie + ".");
    return 0;
}

// Every block must have loaded: a render of fewer than asked for is no result.
bool StartCommandLineRender(HostApp* host, const RenderSettings& settings) {
    std::string error;
    if (!host || !host->renderer) error = "there is no Direct3D device";
    else if (MessagesSentToConsole() > 0) error = "not every block or session given could be opened";
    else if (!host->StartRender(settings, &error)) error = error.empty() ? std::string("it could not start") : error;
    if (!error.empty()) {
        WriteConsoleLine("Tavrin: cannot render: " + error + ".");
        return false;
    }
    host->renderFinished = [host](bool written) {
        g_exitCode = written ? 0 : 1;
        PostMessageW(host->window, WM_CLOSE, 0, 0);
    };
    return true;
}
}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int showCommand) {
    LoadStringW(instance, IDS_APP_TITLE, g_windowTitle, sizeof g_windowTitle / sizeof g_windowTitle[0]);
    LoadStringW(instance, IDS_WINDOW_CLASS, g_windowClass, sizeof g_windowClass / sizeof g_windowClass[0]);
    const StartupOptions options = ParseCommandLine(GetCommandLineW());
    if (!options.unknownOptions.empty()) return RefuseUnknownOptions(options.unknownOptions);
    // Joining movies needs no window and no device: it is done before either is made.
    if (options.joinMovies) return JoinMoviesFromCommandLine(options);
    // A render from the command line is a run nobody watches: nothing waits on a box.
    if (options.render) SendMessagesToConsole();
    for (const std::string& problem : options.problems)
        ShowMessage(nullptr, problem);
    if (options.render && !options.problems.empty()) return 2;
    // Blocks crash and hang while their authors work on them; this thread
    // makes every call into them, and the guard brings it back.
    if (options.guard) {
        BlockGuardSettings settings;
        settings.hangLimitSeconds = options.hangLimitSeconds;
        settings.writeDumps = options.writeDumps;
        BlockGuard::Install(settings);
    }
    if (!options.logFile.empty() && !TheBlockLog().AppendTo(options.logFile))
        ShowMessage(nullptr, "Tavrin cannot write the block log to " + options.logFile + ".");
    RemoveOldBlockCopies();
    RegisterMainWindowClass(instance);
    HostApp* host = nullptr;
    // The window's procedure reaches the host through the window: it lets go before the host is gone.
    const auto endHost = [&host] {
        if (!host) return;
        if (host->window && IsWindow(host->window)) AttachHost(host->window, nullptr);
        delete host;
        host = nullptr;
    };
    if (!CreateMainWindow(instance, showCommand, &host)) {
        // A plain start without a window ends quietly; a render job must not report success.
        if (!options.render) return 0;
        WriteConsoleLine("Tavrin: cannot render: no window could be made (Tavrin needs a display: on a machine "
                         "without one, run it on Xvfb, as scripts/run-program.sh does).");
        return 2;
    }
    // A GPU reset cannot be caused on a machine without a GPU: the tests
    // have the device report itself removed at its Nth check instead.
    if (const char* checks = std::getenv("TAVRIN_TEST_DEVICE_LOSS"))
        if (host->renderer) host->renderer->InjectRemoval(DXGI_ERROR_DEVICE_HUNG, static_cast<unsigned>(std::atoi(checks)));
    host->renderOnly = options.render;
    host->Libraries().SetWatch(options.watch);
    // Asked for on the command line, DMX drives every instance from the start.
    host->inputs.dmx.controlDefault = !options.dmx.empty();
    // Started by the first frame, as any sender's commands; a port that cannot be bound is told in a box.
    const auto post = [host](HostCommand command) {
        command.tell = true;
        host->Post(command, CommandSender::CommandLine);
    };
    for (const DmxUniverseId& id : options.dmx) {
        post(Cmd::StartDmx{DmxUniverseText(id)});
    }
    if (options.oscPort) post(Cmd::StartOsc{options.oscPort});
    if ((options.audio.live || !options.audio.file.empty()) && !host->inputs.audio.Open(options.audio))
        ShowMessage(host->window, "Tavrin could not open the sound for --audio:\n\n" + host->inputs.audio.error);
    host->remoteFilesFolder = options.remoteFiles;
    if (options.httpPort) {
        Cmd::StartRemote start;
        start.address = options.httpAddress;
        start.port = options.httpPort;
        start.token = options.httpToken;
        post(start);
    }
    // A run that did not end normally left its set-up behind: offer it back.
    Autosave autosave;
    std::string leftBehind;
    if (host->renderer && !options.render && Autosave::FindLeftBehind(&leftBehind)) {
        int answer = IDNO;
        {
            ModalLoop modal(host->window);
            answer = MessageBoxW(host->window,
                                       L"Tavrin did not end normally the last time. Restore the blocks, values and "
                                       L"inputs it had open?\n\nYes restores them; No starts empty.",
                                       L"Tavrin", MB_YESNO | MB_ICONQUESTION);
        }
        if (answer == IDYES) {
            std::string message;
            host->OpenSession(leftBehind, false, &message);
            if (!message.empty()) ShowMessage(host->window, message);
        }
    }
    Autosave::ForgetLeftBehind();
    if (host->renderer) autosave.Start();
    if (host->renderer) LoadStartupBlocks(host, options.blockPaths, options.isolateFrom, options.imageFile);
    // After the sessions given: the command line's outputs join theirs.
    if (host->renderer && !options.outputs.empty() && !options.render) {
        std::vector<OutputSettings> outputs = host->outputs.Settings();
        for (const OutputTarget& target : options.outputs) outputs.push_back(OutputFromTarget(target));
        HostCommand command = Cmd::SetOutputs{OutputsToText(outputs)};
        command.tell = true;
        host->Post(command, CommandSender::CommandLine);
    }
    // After the sessions given, so the command line's chase is the one that holds.
    if (!options.timecodeSource.empty() && !options.render) {
        TimecodeSettings chase = host->timecode.Settings();
        chase.source = options.timecodeSource;
        if (!options.timecodeOffset.empty()) ParseTimecode(options.timecodeOffset.c_str(), &chase.chase.offset);
        HostCommand command = TimecodeCommand(chase);
        command.tell = true;
        host->Post(command, CommandSender::CommandLine);
    }
    if (options.render && !StartCommandLineRender(host, options.renderSettings)) {
        endHost();
        autosave.EndCleanly();
        BlockGuard::Uninstall();
        return 2;
    }
    HACCEL accelerators = MakeAccelerators(instance, IDC_TAVRIN);

    // Poll: at most one message, then one frame, so the frame rate is bound
    // only by the frame itself. The iteration that takes WM_QUIT renders once more.
    MSG msg = {};
    bool running = true;
    while (running) {
        if (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) running = false;
            if (!TranslateAcceleratorW(msg.hwnd, accelerators, &msg)) {
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
        }
        // A render's last frame is the block's last: the window closes with no live frame after it.
        if (host->RunsFrames()) host->RenderFrame();
        const std::uint64_t nowMs = GetTickCount64();
        autosave.Tick(*host, nowMs);
        KeepOwnerInFrontAfterModal(nowMs);
        if (!options.frameCountFile.empty() && host->frameCount % 30 == 0) {
            std::string ignored;
            WriteFileWhole(options.frameCountFile, std::to_string(host->frameCount) + "\n", &ignored);
        }
    }

    endHost();
    autosave.EndCleanly();
    BlockGuard::Uninstall();
    if (g_deviceFailed) return 1;
    if (g_exitCode) return g_exitCode;
    return static_cast<int>(msg.wParam);
}
