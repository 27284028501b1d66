// The long run with every input at once: four instances of the recording
// block at 60 frames a second, one fed an H.264 video, one a HAP movie, one an
// image sequence, every one driven by OSC at 1,000 messages a second and by
// an Art-Net universe at 44 frames a second, and automation on one, the clock
// chasing Art-Net timecode at 30 frames a second on the same port, and the
// remote control serving 50 PUTs a second to one instance's speed and a
// WebSocket client subscribed to everything, and the sound of a capture
// device ("Soak", a private PulseAudio's pipe source soak.sh feeds) driving
// one instance's tint. Every
// minute it prints what the process holds (private bytes, handles, threads
// through Toolhelp); at the end it checks they stayed flat after warm-up and
// that no frame took longer than 10 times the median.
//   tavrin_soak_inputs CLIPS_FOLDER [MINUTES]   (60 when not said)
// TAVRIN_SOAK_INPUTS (a list of h264, hap, sequence, osc, dmx, automation, timecode, remote, audio) keeps
// only those, to find which one makes something grow.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <winsock2.h>
#include <windows.h>

#include "app/HostApp.h"
#include "block/BlockInstance.h"
#include "checker/ProcessHoldings.h"
#include "dmx/DmxUniverseId.h"
#include "tests/bench/RemoteClients.h"
#include "tests/blocks/RecorderControl.h"
#include "tests/support/DmxTestPackets.h"
#include "tests/support/OscTestPackets.h"
#include "tests/support/TestSupport.h"
#include "timecode/ArtTimecode.h"

namespace {
constexpr int kOscPort = 39124;
// The set-up below uses the indices 0 to 3 directly: 0 to 2 take the picture feeds, 1 also the
// sound, and 3 the automation. A smaller number would put those outside the list.
constexpr int kInstances = 4;
constexpr int kRemotePort = 39125;

// Seconds from an arbitrary origin, so only differences mean anything. The counter is the same for
// every thread, and the sender and the frame loop both use it.
double Seconds() {
    LARGE_INTEGER now, frequency;
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// OSC at 1,000 messages a second, Art-Net at 44 frames a second and Art-Net
// timecode at 30 from 01:00:00:00, all to loopback.
void Send(std::atomic<bool>* stop, std::atomic<long long>* oscSent, std::atomic<long long>* dmxSent,
          std::atomic<long long>* timecodeSent) {
    const SOCKET s = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    sockaddr_in osc = {}, artnet = {};
    osc.sin_family = artnet.sin_family = AF_INET;
    osc.sin_addr.s_addr = artnet.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    osc.sin_port = htons(kOscPort);
    artnet.sin_port = htons(kArtNetPort);
    // Ten messages in all, two for each of the four instances and two commands, built once and
    // sent in turn. At 1,000 a second each one goes out 100 times a second.
    std::vector<OscBytes> messages;
    for (int i = 0; i < kInstances; ++i) {
        messages.push_back(OscTestPacket().Str("/tavrin/" + std::to_string(i) + "/speed").Str(",f").F32(0.25f).b);
        messages.push_back(OscTestPacket().Str("/tavrin/" + std::to_string(i) + "/tint").Str(",ffff").F32(1).F32(0.5f)
                               .F32(0).F32(1).b);
    }
    // Commands by name among them, one taken and one refused: the table's reader and the road, all soak long.
    messages.push_back(OscTestPacket().Str("/tavrin/command/set-value").Str(",s")
                           .Str("{\"instance\": 0, \"property\": \"speed\", \"value\": 0.5}").b);
    messages.push_back(OscTestPacket().Str("/tavrin/command/set-volume").Str(",s").Str("{\"level\": 1}").b);
    const double start = Seconds();
    long long n = 0, frames = 0, timecodeFrames = 0;
    std::uint8_t timecode[kArtTimecodeSize];
    while (!*stop) {
        const OscBytes& m = messages[static_cast<std::size_t>(n) % messages.size()];
        sendto(s, reinterpret_cast<const char*>(m.data()), static_cast<int>(m.size()), 0,
               reinterpret_cast<const sockaddr*>(&osc), sizeof osc);
        *oscSent = ++n;
        // Checked once per OSC message, so about every millisecond, which is often enough for 44
        // and 30 frames a second from the one thread. What is due is worked out from the time
        // since the start: after 10 s it is 440 frames.
        if (frames < static_cast<long long>((Seconds() - start) * 44.0)) {
            // The sequence number runs from 1 to 255 and back to 1, since 0 in Art-Net means that
            // the sender doesn't number its packets. Frame 254 gets 255 and frame 255 gets 1.
            DmxTestBytes packet = ArtDmxPacket(0, 512, static_cast<std::uint8_t>(frames % 255 + 1));
            // The slots follow the 18 bytes of the ArtDmx header. Each slot's value goes up by one
            // with every frame and wraps, so no two frames in a row are alike: slot 250 of frame
            // 10 holds 260 % 256 = 4.
            for (unsigned c = 0; c < 512; ++c) packet[18 + c] = static_cast<std::uint8_t>((frames + c) % 256);
            sendto(s, reinterpret_cast<const char*>(packet.data()), static_cast<int>(packet.size()), 0,
                   reinterpret_cast<const sockaddr*>(&artnet), sizeof artnet);
            *dmxSent = ++frames;
        }
        if (timecodeFrames < static_cast<long long>((Seconds() - start) * 30.0)) {
            // Frame 108,000 at 30 a second is one hour, the same time main gives the chase as its
            // offset.
            WriteArtTimecode(LabelOfCount(108000 + timecodeFrames, TimecodeRate::Smpte30), TimecodeRate::Smpte30, timecode);
            sendto(s, reinterpret_cast<const char*>(timecode), static_cast<int>(sizeof timecode), 0,
                   reinterpret_cast<const sockaddr*>(&artnet), sizeof artnet);
            *timecodeSent = ++timecodeFrames;
        }
        // Counted from the start and not from the last message, so a late wake-up is made good by
        // sending the overdue messages without a pause.
        const double due = start + n / 1000.0;
        while (Seconds() < due && !*stop) Sleep(1);
    }
    closesocket(s);
}

// One reading of what the process holds, taken at the end of a minute. The verdict compares the
// second of them with the last.
struct Sample {
    int minute;
    unsigned long long privateBytes;
    unsigned long handles;
    int threads;
};

// Gives the block the properties that the inputs drive: speed and tint for OSC, count for the
// automation wave, tint for the sound and input for the picture feeds. The ids must match those
// used in Send and main, which look them up by name.
void Configure(Recorder& recorder) {
    recorder.SetLogging(false);  // the call log would grow without end
    const char* kinds[][3] = {{"speed", "float", "0.5"}, {"tint", "colour", "1,0,0,1"}, {"count", "int", "3"},
                              {"input", "image", ""}};
    for (const auto& k : kinds) {
        RecorderPropertySpec spec;
        spec.id = spec.name = k[0];
        spec.type = k[1];
        spec.value = k[2];
        recorder.AddProperty(spec);
    }
    recorder.SetText("sample-image", "input:1,1");  // it reads its picture every frame
}
}  // namespace

// With the variable unset every input is wanted. Otherwise the name only has to occur somewhere in
// the text, so any separator works, and a variable set to an empty text wants nothing.
bool Wanted(const char* input) {
    const char* only = std::getenv("TAVRIN_SOAK_INPUTS");
    return !only || std::strstr(only, input) != nullptr;
}

int main(int argc, char** argv) {
    // Without a buffer each minute's line shows at once, even when the output goes to a file, and
    // the lines already printed are kept if the process dies.
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    // Text that isn't a number becomes 0 and is refused by the check below, which takes 1 to 1,440
    // minutes.
    const int minutes = argc > 2 ? std::atoi(argv[2]) : 60;
    if (argc < 2 || minutes < 1 || minutes > 24 * 60) {
        std::fprintf(stderr, "usage: tavrin_soak_inputs CLIPS_FOLDER [MINUTES]\n");
        return 2;
    }
    const std::string clips = argv[1];
    WSADATA wsa;
    WSAStartup(MAKEWORD(2, 2), &wsa);
    Recorder recorder(TestBlockPath("recorder"));
    // Done before any instance is loaded, so the block already has its properties when the host
    // first looks at it.
    Configure(recorder);
    TestHost test(1280, 720);
    HostApp& host = test.host();
    // Exit code 2 stands for a soak that couldn't be set up, here and in the checks below, apart
    // from 1 for one that ran and failed.
    if (!host.renderer) {
        std::printf("no Direct3D 11 device\n");
        return 2;
    }
    for (int i = 0; i < kInstances; ++i) host.LoadBlock(TestBlockPath("recorder").c_str());
    if (host.instances.size() != kInstances) {
        std::printf("the recorder did not load: %s\n", host.loadFailure.c_str());
        return 2;
    }
    // The order matters: a feed's index is also the index of the instance that gets it, and of its
    // name in the Wanted test below.
    const struct {
        ImageSourceKind kind;
        std::string path;
    } feeds[] = {{ImageSourceKind::Video, clips + "\\h264.mp4"},
                 {ImageSourceKind::Video, clips + "\\hap1.mov"},
                 {ImageSourceKind::Sequence, clips + "\\frames\\f00.png"}};
    for (int i = 0; i < 3; ++i) {
        if (!Wanted(i == 0 ? "h264" : i == 1 ? "hap" : "sequence")) continue;
        // A reference into the instance's own input, so the assignments below change what it
        // plays.
        ImageSourceSettings& s = host.instances[static_cast<std::size_t>(i)]->inputs->images.For("input").settings;
        s.kind = feeds[i].kind;
        s.path = feeds[i].path;
        // The soak may run for hours, so a clip has to start over to keep its decoder working.
        s.loop = true;
        s.rate = 12.0;
    }
    AutomationSettings wave;
    wave.on = true;
    wave.rate = 0.5;
    if (Wanted("automation")) host.instances[3]->inputs->automation.Set("count", wave);
    DmxUniverseId universe;
    ParseDmxUniverse("artnet:0", &universe);
    // An input that isn't wanted is never started, because the && skips the call. Only a wanted
    // one that fails ends the run.
    if ((Wanted("osc") && !host.inputs.osc.Start(kOscPort)) ||
        (Wanted("dmx") && !host.inputs.StartUniverse(universe, host.instances))) {
        std::printf("OSC or Art-Net could not start: %s %s\n", host.inputs.osc.error.c_str(), host.inputs.dmx.error.c_str());
        return 2;
    }
    if (Wanted("timecode")) {
        TimecodeSettings chase;
        chase.source = "artnet";
        // The same time as the first label Send writes, so the chased clock is measured from where
        // the sender began.
        ParseTimecode("01:00:00:00", &chase.chase.offset);
        std::string error;
        if (!host.timecode.Set(chase, &error)) {
            std::printf("Art-Net timecode could not start: %s\n", error.c_str());
            return 2;
        }
    }
    if (Wanted("audio")) {
        AudioInputSettings sound;
        sound.live = true;
        sound.device = "Soak";
        if (!host.inputs.audio.Open(sound)) {
            std::printf("the sound could not open: %s\n", host.inputs.audio.error.c_str());
            return 2;
        }
        AudioMappingSettings level;
        level.attack = 0.01;
        level.release = 0.2;
        host.instances[1]->inputs->audio.Set("tint", level);
    }
    // Started before the client threads below, so there is something for them to connect to.
    if (Wanted("remote") && !host.StartRemote("127.0.0.1", kRemotePort, "")) {
        std::printf("the remote control could not start: %s\n", host.remote.error.c_str());
        return 2;
    }
    std::atomic<bool> stop{false};
    std::atomic<long long> oscSent{0}, dmxSent{0}, timecodeSent{0};
    // The sender always sends all three kinds, whatever Wanted says: an input that is left out
    // simply isn't listening.
    std::thread sender(Send, &stop, &oscSent, &dmxSent, &timecodeSent);
    std::atomic<long long> putsDone{0}, putsFailed{0}, pushed{0};
    std::atomic<bool> socketReady{false}, remoteStop{false};
    std::vector<std::thread> remoteClients;
    if (Wanted("remote")) {
        // The lambda works on this function's variables by reference, so the client must be joined
        // before they go, which happens after the frame loop.
        remoteClients.emplace_back(
            [&] { PutClient(kRemotePort, 0, 50.0, &remoteStop, &putsDone, &putsFailed, kInstances, 1, "speed"); });
        remoteClients.emplace_back(SocketClient, kRemotePort, &remoteStop, &pushed, &socketReady);
    }

    std::printf("Soak with every input: %d minutes, %d instances at 60 frames a second; H.264, HAP and an image "
                "sequence; OSC at 1,000 messages a second; Art-Net at 44 frames a second; automation; chase of Art-Net "
                "timecode at 30 frames a second; the remote control at 50 PUTs a second with a WebSocket client; sound "
                "from a capture device\n",
                minutes, kInstances);
    if (const char* only = std::getenv("TAVRIN_SOAK_INPUTS")) std::printf("Only: %s\n", only);
    std::printf("%7s %16s %9s %9s %12s %12s %10s\n", "minute", "private bytes", "handles", "threads", "OSC applied",
                "DMX frames", "frames");
    // The first minute is warm-up (decoders opening, the font atlas): its frames are not judged.
    std::vector<double> frameSeconds;
    // Room for every frame is taken up front, at 61 a second to leave a margin. Otherwise the
    // list's own growth would show up in the private bytes being judged. For 60 minutes that is
    // 219,600 numbers, about 1.7 MB.
    frameSeconds.reserve(static_cast<std::size_t>(minutes) * 60 * 61);
    // Stays at -1 until the first minute has passed, then holds the number of frames to drop.
    long long warmFrames = -1;
    std::vector<Sample> samples;
    const double start = Seconds();
    double next = start;
    long long frames = 0;
    int minute = 0;
    while (Seconds() - start < minutes * 60.0) {
        const double t0 = Seconds();
        host.RenderFrame();
        // Only the rendering is timed, not the wait for the next frame, so a slow frame here means
        // slow work.
        frameSeconds.push_back(Seconds() - t0);
        ++frames;
        if (warmFrames < 0 && Seconds() - start >= 60.0) warmFrames = frames;
        // The next frame's time moves on by a fixed step, whatever the last frame took. After a
        // frame of 50 ms the following ones run without waiting until the schedule is caught up.
        next += 1.0 / 60.0;
        while (Seconds() < next) Sleep(1);
        if (Seconds() - start >= (minute + 1) * 60.0) {
            ++minute;
            const Sample s = {minute, CommittedPrivateBytes(), OpenHandles(), ProcessThreadCount()};
            samples.push_back(s);
            std::printf("%7d %16llu %9lu %9d %12llu %12llu %10lld\n", minute, s.privateBytes, s.handles, s.threads,
                        static_cast<unsigned long long>(host.inputs.osc.applied),
                        static_cast<unsigned long long>(dmxSent.load()), frames);
        }
    }
    // The remote clients end first, with frames still running to answer their last requests.
    remoteStop = true;
    std::atomic<bool> joined{false};
    // Joining would block this thread, and the frames the clients wait for would stop. A helper
    // joins them and sets the flag that ends the loop below. Without remote clients the list is
    // empty and it is done at once.
    std::thread joiner([&] {
        for (std::thread& client : remoteClients) client.join();
        joined = true;
    });
    while (!joined) {
        host.RenderFrame();
        Sleep(16);
    }
    joiner.join();
    stop = true;
    sender.join();
    // If the run ended before a frame past the first minute was seen, nothing is dropped and all
    // frames are judged.
    if (warmFrames > 0 && warmFrames < static_cast<long long>(frameSeconds.size()))
        frameSeconds.erase(frameSeconds.begin(), frameSeconds.begin() + warmFrames);
    std::vector<double> sorted = frameSeconds;
    std::sort(sorted.begin(), sorted.end());
    // At least one frame has run, since the shortest soak is a minute, so the list isn't empty.
    // The median makes the limit follow the machine: at 1.2 ms a frame, anything over 12 ms is
    // slow.
    const double median = sorted[sorted.size() / 2], slowest = sorted.back();
    const std::size_t slow = static_cast<std::size_t>(
        std::count_if(frameSeconds.begin(), frameSeconds.end(), [&](double s) { return s > 10.0 * median; }));
    // The percentile's index is rounded down and stays below the size: of 1,000 sorted frames it
    // is 999, the last one.
    std::printf("Frames: %lld (%zu after the first minute): median %.3f ms, 99.9th percentile %.3f ms, slowest %.3f ms; "
                "%zu slower than 10 x the median\n",
                frames, frameSeconds.size(), median * 1e3, sorted[sorted.size() * 999 / 1000] * 1e3, slowest * 1e3, slow);
    std::printf("OSC: %lld sent, %llu applied; Art-Net: %lld frames sent\n", oscSent.load(),
                static_cast<unsigned long long>(host.inputs.osc.applied), dmxSent.load());
    // An input that was left out counts as passed here and in the two checks like it, so a run
    // with only some inputs can still succeed. The chase must be locked at this moment, after the
    // sender has just stopped.
    const bool chased = !Wanted("timecode") || host.timecode.Chase().State() == ChaseState::Locked;
    // A single failed PUT fails the soak, and so does a client that got no answer or no pushed
    // value at all, as that would mean nothing was tested.
    const bool served = !Wanted("remote") || (putsFailed == 0 && putsDone > 0 && pushed > 0);
    if (Wanted("remote"))
        std::printf("Remote: %lld PUTs answered 200, %lld failed; %lld values pushed to the WebSocket client (%llu "
                    "messages sent, %llu clients dropped)\n",
                    putsDone.load(), putsFailed.load(), pushed.load(),
                    static_cast<unsigned long long>(host.remote.Figures().pushes),
                    static_cast<unsigned long long>(host.remote.Figures().dropped));
    const std::string soundProblem = Wanted("audio") ? host.inputs.audio.Problem() : std::string();
    if (Wanted("audio"))
        std::printf("Sound: %s; %llu samples dropped; %s\n", host.inputs.audio.Description().c_str(),
                    static_cast<unsigned long long>(host.inputs.audio.Dropped()),
                    soundProblem.empty() ? "no problem" : soundProblem.c_str());
    const bool heard = !Wanted("audio") || (host.inputs.audio.Active() && soundProblem.empty());
    if (Wanted("timecode"))
        std::printf("Timecode: %lld frames sent, %llu received, %llu dropped; chase %s at %.3f s\n", timecodeSent.load(),
                    static_cast<unsigned long long>(host.timecode.Latest().number),
                    static_cast<unsigned long long>(host.timecode.Latest().dropped),
                    ChaseStateName(host.timecode.Chase().State()), host.shownTime);
    // These problems are only printed, to help explain a result. They don't change the exit code.
    for (BlockInstance* instance : host.instances)
        if (const ImageInput* input = instance->inputs->images.Find("input"))
            if (input->source && !input->source->problem().empty())
                std::printf("instance input says: %s\n", input->source->problem().c_str());
    // With fewer than three readings there is too little after the warm-up to compare, so a short
    // run ends here with 0 and no verdict.
    if (samples.size() < 3) return 0;
    // Flat from the second minute on: within 2 MiB, 2 handles and 1 thread.
    const Sample& first = samples[1];
    const Sample& last = samples.back();
    // Made signed before subtracting, so memory that shrank gives a negative number and not a huge
    // one.
    const long long grew = static_cast<long long>(last.privateBytes) - static_cast<long long>(first.privateBytes);
    // Only growth counts: holding less than at minute 2 passes. The memory limit is 2,097,152
    // bytes over the whole run, not per minute.
    const bool flat = grew < (2 << 20) && last.handles <= first.handles + 2 && last.threads <= first.threads + 1;
    std::printf("From minute 2 on: private bytes %+lld, handles %+ld, threads %+d: %s; frames: %s\n", grew,
                static_cast<long>(last.handles) - static_cast<long>(first.handles), last.threads - first.threads,
                flat ? "flat" : "GREW", slow == 0 ? "none slower than 10 x the median" : "SLOW FRAMES");
    host.inputs.osc.Stop();
    host.remote.Stop();
    // Every condition must hold for 0. The && binds tighter than the ?:, so the choice is made on
    // all five together.
    return flat && slow == 0 && chased && served && heard ? 0 : 1;
}
