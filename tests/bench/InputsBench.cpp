// What OSC and automation cost the frame, with 16 instances of a block that
// exposes 64 properties each:
//  1. OSC: a sender thread sends 1,000 messages a second over loopback to the
//     instances' single-float properties while the frame start runs at about
//     60 frames a second; the receiving thread's CPU, and the frame start's
//     cost with and without the messages, allocations counted.
//  2. Automation: a wave on each of 1,024 float properties (Apply alone), and
//     the whole frame with every property of the block a wave can sweep on.
//  3. Timecode: Art-Net timecode at 30 frames a second beside an Art-Net
//     universe at 44 on the same port (the receiving thread's CPU, the
//     chase's cost in the frame, allocations counted), and the LTC decoder's
//     CPU at 48 kHz on a line libltc made.
//  4. Cues: a cue fading every number of 16 instances of the bench block
//     (1,024 values and more), the frame's cost of moving the fades.
//  5. Sound: a frame's analysis of 48 kHz samples (800 a frame, a 2,048-point
//     FFT), and 1,024 properties driven by it, allocations counted.
#include <atomic>
#include <cmath>
#include <cstdio>
#include <string>
#include <thread>

#include <winsock2.h>
#include <windows.h>

#include "app/HostApp.h"
#include "audio/AudioAnalysis.h"
#include "audio/AudioMapping.h"
#include "automation/InstanceAutomation.h"
#include "block/BlockInstance.h"
#include "block/BlockModule.h"
#include "block/ValuePump.h"
#include "properties/ExposedProperty.h"
#include "tests/bench/BenchArguments.h"
#include "tests/bench/BenchClock.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/OscTestPackets.h"
#include "tests/support/TestSupport.h"
#include "tests/support/DmxTestPackets.h"
#include "audio/WavFile.h"
#include "dmx/DmxReceiver.h"
#include "platform/Utf8Files.h"
#include "timecode/ArtTimecode.h"
#include "cues/CueList.h"
#include "properties/PropertyText.h"
#include "inputs/InstanceSerials.h"
#include "properties/PropertyValues.h"
#include "timecode/LtcSource.h"

namespace {
// Sixteen instances of 64 properties make the 1,024 that the automation and sound figures name.
// The cue bench doesn't use this count: it loads blocks until enough properties can fade.
constexpr int kInstances = 16;
constexpr int kPort = 39123;

// 1,000 messages a second, each to the next instance and float property.
void SendOsc(std::atomic<bool>* stop, std::atomic<long>* sent) {
    const SOCKET s = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    sockaddr_in to = {};
    to.sin_family = AF_INET;
    to.sin_port = htons(kPort);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The 272 packets are built before the clock starts, so the sending loop spends nothing on
    // strings. The remainder picks the instance and the quotient the property: i = 35 gives
    // instance 3 and p2, and the last, 271, gives instance 15 and p16.
    OscBytes packets[kInstances * 17];
    for (int i = 0; i < kInstances * 17; ++i) {
        const std::string address = "/tavrin/" + std::to_string(i % kInstances) + "/p" + std::to_string(i / kInstances);
        packets[i] = OscTestPacket().Str(address).Str(",f").F32(0.25f).b;
    }
    const double start = WallSeconds();
    long n = 0;
    while (!*stop) {
        const OscBytes& p = packets[n % (kInstances * 17)];
        sendto(s, reinterpret_cast<const char*>(p.data()), static_cast<int>(p.size()), 0,
               reinterpret_cast<const sockaddr*>(&to), sizeof to);
        ++n;
        *sent = n;
        // Each message is due at a time counted from the start, not from the message before, so
        // late wake-ups don't add up. If a Sleep ends 15 ms late, about 15 messages are already
        // due and go out without waiting, which keeps the average at 1,000 a second.
        const double due = start + n / 1000.0;
        while (WallSeconds() < due && !*stop) Sleep(1);
    }
    closesocket(s);
}

// The time is an average per frame, but the allocations are the total over the whole run, counted
// on the thread that ran the frame starts.
struct StartTimes {
    double microseconds;
    long long allocations;
};

// The frame start alone, at about 60 frames a second for `seconds`.
StartTimes TimeFrameStarts(HostApp& host, double seconds) {
    double spent = 0.0;
    int frames = 0;
    const long long allocations0 = ThisThreadAllocationCount();
    const double end = WallSeconds() + seconds;
    while (WallSeconds() < end) {
        FrameStart start;
        start.commands = &host.commands;
        start.time = frames / 60.0;
        const double t0 = WallSeconds();
        host.inputs.ApplyAtFrameStart(host.instances, start);
        spent += WallSeconds() - t0;
        ++frames;
        // The pause lets messages gather between frames as they would in a running host: at 1,000
        // a second about 16 or 17 arrive before the next frame start.
        Sleep(16);
    }
    return {spent * 1e6 / frames, ThisThreadAllocationCount() - allocations0};
}

// Times the same frame starts twice on the same host, first with the receiver running but nothing
// sent, then with the sender on. The difference between the two figures is what the messages cost.
// Returns false if the blocks or the receiver don't start.
bool RunOscBench(double seconds) {
    TestHost test(1280, 720);
    HostApp& host = test.host();
    const std::string path = TestBlockPath("property_bench");
    for (int i = 0; i < kInstances; ++i) host.LoadBlock(path.c_str());
    if (host.instances.size() != kInstances || !host.inputs.osc.Start(kPort)) {
        std::printf("OSC could not start: %s\n", host.inputs.osc.error.c_str());
        return false;
    }
    TimeFrameStarts(host, 0.5);  // warm-up
    const StartTimes quiet = TimeFrameStarts(host, seconds);
    std::atomic<bool> stop{false};
    std::atomic<long> sent{0};
    std::thread sender(SendOsc, &stop, &sent);
    // Half a second with messages arriving, before any baseline is read, keeps the costs of the
    // first messages out of the busy figures.
    TimeFrameStarts(host, 0.5);
    // The thread's CPU, the wall clock and both counters are running totals, so their values here
    // are subtracted from later ones to leave only the measured span.
    const double cpu0 = host.inputs.osc.Receiver()->ThreadCpuSeconds(), wall0 = WallSeconds();
    const std::uint64_t applied0 = host.inputs.osc.applied;
    const long sent0 = sent;
    const StartTimes busy = TimeFrameStarts(host, seconds);
    // Taken before the wait below, while the sender still runs, so it covers the timed frame
    // starts and not the extra 1.1 s.
    const long sentDuring = sent - sent0;
    Sleep(1100);  // the thread measures itself about once a second
    // Both differences span the timed run and the wait after it, with the sender going throughout,
    // so their ratio is the load at a steady rate. For example, 0.05 s of CPU over 5 s is 1 % of a
    // core.
    const double cpu = host.inputs.osc.Receiver()->ThreadCpuSeconds() - cpu0, wall = WallSeconds() - wall0;
    stop = true;
    // The sender holds pointers to stop and sent, which live on this stack, so it must be joined
    // before the function returns.
    sender.join();
    std::printf("OSC, %d instances x 64 properties, 1,000 messages a second for %.0f s (%ld sent, %llu applied)\n",
                kInstances, seconds, sentDuring, static_cast<unsigned long long>(host.inputs.osc.applied - applied0));
    std::printf("  receiving thread CPU                  %8.2f %% of a core\n", cpu * 100.0 / wall);
    std::printf("  frame start without OSC               %8.1f us/frame, %lld allocations\n", quiet.microseconds,
                quiet.allocations);
    std::printf("  frame start taking ~17 messages/frame %8.1f us/frame, %lld allocations\n", busy.microseconds,
                busy.allocations);
    host.inputs.osc.Stop();
    return true;
}

AutomationSettings Sweep() {
    AutomationSettings s;
    s.on = true;
    s.rate = 0.5;
    return s;
}

// Measures in two stages: the wave arithmetic on bare properties with no host, then the frame
// start and the sends of a real host. Comparing them shows how much of the frame's cost is the
// waves themselves.
bool RunAutomationBench(int frames) {
    // 1. Apply alone: 16 sets of 64 float properties, every one swept.
    std::vector<std::unique_ptr<VornalExposedPropertyFloat>> owned;
    // The sets hold plain pointers, and owned keeps the properties alive behind them. The
    // properties are allocated one by one, so the pointers stay good while owned grows.
    std::vector<std::vector<VornalExposedProperty*>> sets(kInstances);
    InstanceAutomation automations[kInstances];
    for (int i = 0; i < kInstances; ++i)
        for (int k = 0; k < 64; ++k) {
            owned.emplace_back(new VornalExposedPropertyFloat());
            owned.back()->id = "p" + std::to_string(k);
            owned.back()->valueCount = 1;
            sets[static_cast<std::size_t>(i)].push_back(owned.back().get());
            automations[i].Set(owned.back()->id, Sweep());
        }
    // One Apply for each set before the allocation count is read, so whatever is set up on first
    // use isn't charged to the steady frames.
    for (int i = 0; i < kInstances; ++i) automations[i].Apply(sets[static_cast<std::size_t>(i)], {0.0, 0.0, 0.0});
    const long long allocations0 = ThisThreadAllocationCount();
    // The frame number becomes the time at 60 frames a second, so the waves move on between calls
    // instead of working out the same point again: frame 30 is 0.5 s.
    const double apply = BestBatchMicroseconds(frames, [&](int frame) {
        for (int i = 0; i < kInstances; ++i) automations[i].Apply(sets[static_cast<std::size_t>(i)], {frame / 60.0, 0.0, 0.0});
    });
    const long long applyAllocations = ThisThreadAllocationCount() - allocations0;

    // 2. Whole frames of the host, without and with every sweepable property automated.
    TestHost test(1280, 720);
    HostApp& host = test.host();
    const std::string path = TestBlockPath("property_bench");
    for (int i = 0; i < kInstances; ++i) host.LoadBlock(path.c_str());
    if (host.instances.size() != kInstances) return false;
    // A second's worth of frames first, so that loading and first rendering are over before
    // anything is timed.
    for (int i = 0; i < 60; ++i) host.RenderFrame();
    // What automation adds to the frame: the waves in the frame start, and the
    // automated values sent to each block just before it renders.
    auto frameStart = [&](int frame) {
        FrameStart start;
        start.time = frame / 60.0;
        host.inputs.ApplyAtFrameStart(host.instances, start);
    };
    auto sendBeforeRender = [&](int) {
        for (BlockInstance* instance : host.instances) {
            // All of an instance's driven values go in one Guarded call on its owner, so the cost
            // of entering it is paid once per instance, not once per property.
            auto send = [&] {
                instance->inputs->automation.ForEachDriven(
                    [&](VornalExposedProperty& p) { SendPropertyValue(*instance, p, host.generatedValues); });
            };
            instance->owner->Guarded(send);
        }
    };
    // Must come before the loop below switches the waves on, as nothing here switches them off
    // again.
    const double plain = BestBatchMicroseconds(frames, frameStart);
    int automated = 0;
    for (BlockInstance* instance : host.instances)
        for (VornalExposedProperty* p : instance->properties)
            if (CanAutomate(*p)) {
                // Only the properties that CanAutomate accepts get a wave, so the number printed
                // is counted here and not taken as 1,024.
                instance->inputs->automation.Set(p->id, Sweep());
                ++automated;
            }
    // Frames rendered with the waves on let the first pass over the newly automated properties
    // happen outside the two timings that follow.
    for (int i = 0; i < 60; ++i) host.RenderFrame();
    const double swept = BestBatchMicroseconds(frames, frameStart);
    const double sends = BestBatchMicroseconds(frames, sendBeforeRender);
    std::printf("\nAutomation, %d frames\n", frames);
    std::printf("  waves on 1,024 float properties, Apply alone   %8.1f us/frame, %lld allocations (goal: under 20 us)\n",
                apply, applyAllocations);
    std::printf("  frame start, %d instances of the bench block, none automated %8.1f us/frame\n", kInstances, plain);
    std::printf("  frame start, %d of their properties automated              %8.1f us/frame\n", automated, swept);
    std::printf("  their values sent to the blocks before they render         %8.1f us/frame\n", sends);
    return true;
}
// Art-Net timecode at 30 frames a second and a 512-slot universe at 44, both to loopback's Art-Net port.
void SendArtNet(std::atomic<bool>* stop, std::atomic<long>* timecodes, std::atomic<long>* dmxFrames) {
    const SOCKET s = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    sockaddr_in to = {};
    to.sin_family = AF_INET;
    to.sin_port = htons(kArtNetPort);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::uint8_t timecode[kArtTimecodeSize];
    // Built once and sent unchanged, so this thread does little besides sending.
    DmxTestBytes dmx = ArtDmxPacket(0, 512);
    const double start = WallSeconds();
    long t = 0, d = 0;
    while (!*stop) {
        const double elapsed = WallSeconds() - start;
        // Compares how many frames should have gone by now with how many have: at 0.5 s, 15 are
        // due. Each pass sends at most one, so after a delay the missing frames follow one per
        // pass, about 2 ms apart, and not in a single burst.
        if (t < static_cast<long>(elapsed * 30.0)) {
            // 108,000 frames at 30 a second are 3,600 s, so the labels start at 01:00:00:00 and go
            // up by one with each packet.
            WriteArtTimecode(LabelOfCount(108000 + t, TimecodeRate::Smpte30), TimecodeRate::Smpte30, timecode);
            sendto(s, reinterpret_cast<const char*>(timecode), static_cast<int>(sizeof timecode), 0,
                   reinterpret_cast<const sockaddr*>(&to), sizeof to);
            *timecodes = ++t;
        }
        if (d < static_cast<long>(elapsed * 44.0)) {
            sendto(s, reinterpret_cast<const char*>(dmx.data()), static_cast<int>(dmx.size()), 0,
                   reinterpret_cast<const sockaddr*>(&to), sizeof to);
            *dmxFrames = ++d;
        }
        Sleep(2);
    }
    closesocket(s);
}

// Measures three things in turn: the receiving thread while the main thread only sleeps, the
// chase's step with packets still arriving, and the LTC decoder on samples from a file. The first
// two need the sender, so it is stopped only after both.
bool RunTimecodeBench(int frames, double seconds) {
    TestHost test(1280, 720);
    HostApp& host = test.host();
    DmxUniverseId universe;
    ParseDmxUniverse("artnet:0", &universe);
    TimecodeSettings chase;
    chase.source = "artnet";
    std::string error;
    // The chase is set only once the universe has started. If that fails, the second call isn't
    // made and its error text stays empty.
    if (!host.inputs.dmx.Start(universe) || !host.timecode.Set(chase, &error)) {
        std::printf("Art-Net could not start: %s %s\n", host.inputs.dmx.error.c_str(), error.c_str());
        return false;
    }
    std::atomic<bool> stop{false};
    std::atomic<long> timecodes{0}, dmxFrames{0};
    std::thread sender(SendArtNet, &stop, &timecodes, &dmxFrames);
    // Gives the receiving thread time to publish a first CPU figure, which it does about once a
    // second, and the chase time to take in timecode before the baselines are read.
    Sleep(1500);
    const double cpu0 = host.inputs.dmx.Receiver()->ThreadCpuSeconds(), wall0 = WallSeconds();
    const long timecodes0 = timecodes, dmx0 = dmxFrames;
    // The newest reading's number is used as a running count, so the difference between two of
    // them tells how many timecode frames came in between.
    const std::uint64_t received0 = host.timecode.Mailbox().Latest().number;
    Sleep(static_cast<DWORD>(seconds * 1000));
    const long timecodesDuring = timecodes - timecodes0, dmxDuring = dmxFrames - dmx0;
    const std::uint64_t received = host.timecode.Mailbox().Latest().number - received0;
    Sleep(1100);  // the thread measures itself about once a second
    const double cpu = host.inputs.dmx.Receiver()->ThreadCpuSeconds() - cpu0, wall = WallSeconds() - wall0;
    // The chase's part of a frame: the newest reading taken and the step worked out.
    double clock = 0.0;
    const long long allocations0 = ThisThreadAllocationCount();
    // Each call's result is the next call's clock, as in a host that steps from frame to frame.
    // The sender is still running, so new readings turn up during the timing.
    const double perFrame = BestBatchMicroseconds(frames, [&](int) { clock = host.timecode.Frame(clock).next; });
    const long long allocations = ThisThreadAllocationCount() - allocations0;
    stop = true;
    sender.join();
    std::printf("\nTimecode: Art-Net timecode at 30 frames a second beside a universe at 44, for %.0f s "
                "(%ld and %ld sent, %llu timecode frames received; chase %s)\n",
                seconds, timecodesDuring, dmxDuring, static_cast<unsigned long long>(received),
                ChaseStateName(host.timecode.Chase().State()));
    std::printf("  receiving thread CPU                  %8.3f %% of a core\n", cpu * 100.0 / wall);
    std::printf("  the chase's part of a frame           %8.3f us/frame, %lld allocations\n", perFrame, allocations);

    // LTC: the decoder, through the source as the capture thread drives it, on 10 ms pieces.
    char exe[MAX_PATH];
    GetModuleFileNameA(nullptr, exe, MAX_PATH);
    std::string path(exe);
    // Keeps everything up to and including the last slash, so the fixture is looked for beside the
    // program whatever the current folder is. Without a slash, npos + 1 wraps to 0 and the path
    // becomes relative.
    path = path.substr(0, path.find_last_of("\\/") + 1) + "ltc-fixtures\\ltc-25-48000-forward-quiet.wav";
    std::string bytes;
    WavView view;
    // ReadWav gives something that tests true when it fails, hence no negation on it. The file may
    // be at most 64 MiB. A fixture that isn't there only skips the LTC figure: the bench still
    // succeeds.
    if (!ReadWholeFile(path, &bytes, 64u << 20) ||
        ReadWav(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), &view)) {
        std::printf("  LTC: no line to decode at %s (the ltc_fixtures test makes it)\n", path.c_str());
        return true;
    }
    // The first channel is turned into floats before the CPU clock is read, so only the decoding
    // is charged.
    std::vector<float> samples(view.frames);
    ChannelToFloat(view.data, view.frames, view.format, 0, samples.data());
    LtcSource source("");
    TimecodeMailbox mailbox;
    const double audioSeconds = 60.0;
    // Repeats the line until at least 60 s have been decoded, since a short run would be too
    // coarse to measure. A line of 10 s has 480,000 samples, which gives 6 + 1 = 7 rounds, or 70
    // s.
    const int rounds = static_cast<int>(audioSeconds * 48000 / samples.size()) + 1;
    const double cpuStart = ThreadCpuSeconds();
    // The last piece of a round is cut to what is left, so the read never passes the end: 1,000
    // samples go in as 480, 480 and 40.
    for (int r = 0; r < rounds; ++r)
        for (std::size_t at = 0; at < samples.size(); at += 480)
            source.Read(mailbox, samples.data() + at, std::min<std::size_t>(480, samples.size() - at), 48000.0, r + at / 48000.0);
    // CPU time of this thread and not wall time, so time lost to other threads doesn't count
    // against the decoder. Divided by the seconds of sound, 0.3 s for 60 s of line is 0.5 %.
    const double decodeCpu = ThreadCpuSeconds() - cpuStart;
    const double decoded = static_cast<double>(rounds) * samples.size() / 48000.0;
    std::printf("  LTC decoder at 48 kHz                 %8.3f %% of a core (%.0f s of line, %llu frames; goal: under 1 %%)\n",
                decodeCpu * 100.0 / decoded, decoded, static_cast<unsigned long long>(source.Decoded()));
    return true;
}
// Builds one cue from the values the properties hold now, fires it at time 0 and times only the
// Apply that moves the fades. Returns false if a block doesn't load or the cue can't be fired.
bool RunCueBench(int frames) {
    TestHost test(1280, 720);
    HostApp& host = test.host();
    const std::string path = TestBlockPath("property_bench");
    // As many instances of the bench block as it takes for 1,024 faded properties.
    int faded = 0;
    // The limit of 64 instances ends the loop even if the block offers nothing that can fade. With
    // 64 suitable properties a block, 16 instances are enough.
    while (faded < 1024 && host.instances.size() < 64) {
        if (!host.LoadBlock(path.c_str())) return false;
        for (VornalExposedProperty* p : host.instances.back()->properties)
            faded += p->GetValueKind() == KindCode(ExposedValueKind::Float) && !WhyNotWritable(*p) &&
                     static_cast<VornalExposedPropertyFloat*>(p)->arrayCount == 0;
    }
    // Every number and colour of every instance, faded to where it is over a long fade, so each frame moves them all.
    Cue cue;
    cue.name = "All";
    // So long a fade can't finish while it is timed, which would leave later frames with nothing
    // to do: 600 frames reach 10 s, a thousandth of a percent of it.
    cue.fade = 1e6;
    int values = 0;
    for (BlockInstance* instance : host.instances)
        for (VornalExposedProperty* p : instance->properties) {
            // The kind is checked before the cast, and only a Float property is treated as a
            // VornalExposedPropertyFloat. Properties with an array count are left out.
            const bool number = p->GetValueKind() == KindCode(ExposedValueKind::Float) &&
                                static_cast<VornalExposedPropertyFloat*>(p)->arrayCount == 0;
            std::string text;
            if (!number || WhyNotWritable(*p) || !SavedValueText(*p, &text)) continue;
            CueValue v;
            // A cue value names its target by the instance's serial and the property's id, with
            // the value as text, so it holds no pointer into the instances.
            v.instance = SerialOf(*instance);
            v.property = p->id;
            v.text = text;
            cue.values.push_back(v);
            // Counts components where the list counts properties: a colour of four floats adds 4
            // here and one entry to the cue.
            values += static_cast<VornalExposedPropertyFloat*>(p)->valueCount;
        }
    host.cues.Replace({cue});
    std::string reason;
    // Fired at time 0.0, the same clock on which the timed frames below start counting.
    if (!host.cues.Fire(0, 0.0, host.instances, &reason)) return false;
    // The first move of the fades happens before the allocation count is read, so only the
    // repeated ones are counted.
    host.cues.Apply(host.instances, 0.0);
    const long long allocations0 = ThisThreadAllocationCount();
    const double perFrame = BestBatchMicroseconds(frames, [&](int frame) { host.cues.Apply(host.instances, frame / 60.0); });
    const long long allocations = ThisThreadAllocationCount() - allocations0;
    std::printf("\nCues, %d frames\n", frames);
    std::printf("  a cue fading %zu properties (%d values) of %zu instances  %8.1f us/frame, %lld allocations (goal: under 30 us)\n",
                cue.values.size(), values, host.instances.size(), perFrame, allocations);
    return true;
}
}  // namespace

// Times the analysis and the mapping apart and adds them for the frame's total. The mapping runs
// on the features the last analysed frame left behind, so its figure holds no analysis.
bool RunAudioBench(int frames) {
    // A 1 kHz tone with a click every half second: onsets, bands, a tempo.
    std::vector<float> sound(48000 * 4);
    // The click lifts 200 samples by 0.6 every 24,000, which is 120 a minute. Tone and click
    // together peak at 0.9, inside the range of -1 to 1.
    for (std::size_t i = 0; i < sound.size(); ++i)
        sound[i] = 0.3f * static_cast<float>(std::sin(2.0 * 3.14159265358979 * 1000.0 * static_cast<double>(i) / 48000.0)) +
                   ((i % 24000) < 200 ? 0.6f : 0.0f);
    AudioAnalyser analyser(48000);
    AudioFeatures features;
    std::vector<std::unique_ptr<VornalExposedPropertyFloat>> owned;
    std::vector<std::vector<VornalExposedProperty*>> sets(kInstances);
    InstanceAudio mappings[kInstances];
    // The 64 properties of a set take these in turn, so every kind of source is in the figure:
    // level drives ten of them and each of the others nine.
    const char* sources[] = {"level", "peak", "low", "mid", "high", "band5", "onset"};
    for (int i = 0; i < kInstances; ++i)
        for (int k = 0; k < 64; ++k) {
            owned.emplace_back(new VornalExposedPropertyFloat());
            owned.back()->id = "p" + std::to_string(k);
            owned.back()->valueCount = 1;
            owned.back()->rangeMax = 10.0f;
            sets[static_cast<std::size_t>(i)].push_back(owned.back().get());
            AudioMappingSettings settings;
            ParseAudioSource(sources[k % 7], &settings.source);
            settings.attack = 0.05;
            settings.release = 0.3;
            mappings[i].Set(owned.back()->id, settings);
        }
    // Four seconds are 192,000 samples, or 240 frames of 800, and frame 240 starts again at the
    // first. The sound holds whole cycles of the tone and eight whole click periods, so the wrap
    // leaves no break.
    const std::size_t perFrame = 800, frameCount = sound.size() / perFrame;
    // A first Apply with features nothing has been analysed into yet, only so that first-use work
    // falls before the allocation count.
    for (int i = 0; i < kInstances; ++i) mappings[i].Apply(sets[static_cast<std::size_t>(i)], features, 1.0 / 60);
    const long long allocations0 = ThisThreadAllocationCount();
    const double analyse = BestBatchMicroseconds(frames, [&](int frame) {
        analyser.Analyse(sound.data() + (static_cast<std::size_t>(frame) % frameCount) * perFrame, perFrame, &features);
    });
    const double drive = BestBatchMicroseconds(frames, [&](int) {
        for (int i = 0; i < kInstances; ++i) mappings[i].Apply(sets[static_cast<std::size_t>(i)], features, 1.0 / 60);
    });
    const long long allocations = ThisThreadAllocationCount() - allocations0;
    std::printf("Sound: analysing a frame of 800 samples at 48 kHz %.1f us; driving 1,024 properties from it %.1f us; "
                "together %.1f us a frame (goal: under 30); %lld allocations in %d frames (tempo found: %.1f BPM)\n",
                analyse, drive, analyse + drive, allocations, frames * 14, features.bpm);
    return true;
}

// Runs the benches one after another and stops at the first that can't run, with exit code 1. Code
// 2 means the frame count was not accepted.
int main(int argc, char** argv) {
    const int frames = FrameCountArgument(argc, argv, 600, "tavrin_inputs_bench");
    if (frames == 0) return 2;
    // The frame count also sets how long this runs: 600 frames give 5 s, and small counts still
    // get 2 s so the averages have enough frames.
    if (!RunOscBench(frames / 120.0 < 2.0 ? 2.0 : frames / 120.0)) return 1;
    if (!RunAutomationBench(frames)) return 1;
    if (!RunCueBench(frames)) return 1;
    if (!RunAudioBench(frames)) return 1;
    // The chase's step is far shorter than the other timings, so it gets a hundred times the
    // frames: 600 become 60,000. The receiving thread is watched for 10 s then, and never for less
    // than 5.
    if (!RunTimecodeBench(frames * 100, frames / 60.0 < 5.0 ? 5.0 : frames / 60.0)) return 1;
    return 0;
}
