// What the remote control costs: 1,000 PUTs a second from 16 keep-alive
// clients (the frame's cost of applying them and copying the state, and the
// server thread's CPU), then 16 instances of 64 properties all changing every
// frame with one WebSocket client subscribed to everything (the pushes it
// receives a second and the frame's cost). Frames run at 60 a second; the
// clients are real sockets on loopback. With --slow-client it checks instead
// that a client which reads nothing is dropped while the frames go on; with
// --slow-connections, that slow and idle connections shut no client out.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/bench/BenchArguments.h"
#include "tests/bench/BenchClock.h"
#include "tests/bench/RemoteClients.h"
#include "block/BlockInstance.h"
#include "properties/PropertyText.h"
#include "commands/CommandQueue.h"
#include "cues/Cue.h"
#include "inputs/InstanceInputs.h"
#include "inputs/InstanceSerials.h"
#include "properties/ExposedProperty.h"
#include "remote/RemoteControl.h"
#include "tests/support/AllocationCounter.h"

namespace {
constexpr int kInstances = 16;
constexpr int kProperties = 64;
constexpr double kFrameSeconds = 1.0 / 60.0;

// The unique_ptr vectors own the objects; `instances`, each instance's `properties` and its
// `inputs` hold raw pointers to them, which stay good while the vectors grow because the objects
// themselves don't move. RemoteControl is built on `commands`, so a Host has to outlive the
// servers that use it.
struct Host {
    // One flat list in instance order: property k of instance i is at i * 64 + k, so instance 2's
    // p5 is entry 133 of 1,024. The benches change values through this list without going through
    // the instances.
    std::vector<std::unique_ptr<VornalExposedPropertyFloat>> properties;
    std::vector<std::unique_ptr<BlockInstance>> owned;
    std::vector<std::unique_ptr<InstanceInputs>> inputs;
    std::vector<BlockInstance*> instances;
    std::vector<Cue> cues;
    // Runs parallel to `instances`: ApplyCommands finds a serial at index i here and then uses
    // instances[i].
    std::vector<std::uint64_t> serials;
    CommandQueue commands;
    std::vector<PostedCommand> posted;

    Host() {
        for (int i = 0; i < kInstances; ++i) {
            auto instance = std::make_unique<BlockInstance>();
            inputs.push_back(std::make_unique<InstanceInputs>());
            inputs.back()->serial = static_cast<std::uint64_t>(i + 1);  // as the host numbers them
            instance->inputs = inputs.back().get();
            for (int k = 0; k < kProperties; ++k) {
                auto p = std::make_unique<VornalExposedPropertyFloat>();
                // The ids p0 to p63 repeat in every instance, so it takes the instance's serial
                // and the id together to pick out one property.
                p->id = p->name = "p" + std::to_string(k);
                p->valueCount = 1;
                p->rangeMin = 0.0f;
                p->rangeMax = 1.0f;
                instance->properties.push_back(p.get());
                properties.push_back(std::move(p));
            }
            // The raw pointer and the serial are taken before `owned` gets the instance, since the
            // move leaves `instance` null.
            instances.push_back(instance.get());
            serials.push_back(SerialOf(*instance));
            owned.push_back(std::move(instance));
        }
        // Room is made before any frame runs, because RunFrames counts this thread's allocations
        // around ApplyCommands.
        posted.reserve(4096);
    }

    // As the host applies a remote PUT: the property by id, the value kept in range.
    void ApplyCommands(std::uint64_t frame) {
        if (!commands.HasPosted()) return;
        commands.TakePosted(&posted);
        for (const PostedCommand& c : posted) {
            CommandResult result;
            // Refused stands unless a write below succeeds, so another kind of command, an unknown
            // serial and an unknown property id all finish as refused.
            result.state = CommandResult::State::Refused;
            result.frame = frame;
            const Cmd::SetValue* set = std::get_if<Cmd::SetValue>(&c.command.arguments);
            // get_if gives null when the command is not a SetValue; testing `set` in the loop
            // condition then skips the search altogether.
            for (std::size_t i = 0; set && i < serials.size(); ++i) {
                if (serials[i] != set->instance.serial) continue;
                for (VornalExposedProperty* p : instances[i]->properties)
                    if (p->id == set->property && !WriteValueInRange(*p, set->value))
                        result.state = CommandResult::State::Done;
            }
            // Done or refused, each command taken from the queue is finished once under its own
            // ticket.
            commands.Finish(c.ticket, std::move(result));
        }
        posted.clear();
    }

    RemoteSource Source() const {
        // The source only points into this Host and copies no values, so whoever reads it sees the
        // properties as they are at that moment.
        RemoteSource s;
        s.instances = &instances;
        s.cues = &cues;
        return s;
    }
};

// `us` has one entry a frame, while `applyUs` is a sum over the run and is already contained in
// those entries. Report divides it by the number of frames.
struct FrameFigures {
    std::vector<double> us;
    double applyUs = 0.0;  // of them, applying the commands
    long long allocations = 0;
};

void Report(const char* what, FrameFigures& f) {
    // Sorts the caller's figures in place, so their frame order is gone afterwards. At least one
    // frame is required: the average divides by the count and the maximum is back(). With 600
    // frames the 99th percentile is entry 594, the sixth largest.
    std::sort(f.us.begin(), f.us.end());
    double sum = 0.0;
    for (double v : f.us) sum += v;
    const double n = static_cast<double>(f.us.size());
    std::printf("  %s: %.1f us a frame on average (%.1f of it applying commands), %.1f at the 99th percentile, %.1f at "
                "most; %lld allocations in %zu frames\n",
                what, sum / n, f.applyUs / n, f.us[f.us.size() * 99 / 100], f.us.back(), f.allocations, f.us.size());
}

// Frames at 60 a second: the remote's part of each (commands applied, state copied) timed.
template <class Change>
FrameFigures RunFrames(Host& host, RemoteControl& remote, int frames, std::uint64_t* frame, Change change) {
    FrameFigures f;
    // The push_back below falls between the two readings of the allocation counter; reserving here
    // keeps the bench's own vector out of the count.
    f.us.reserve(static_cast<std::size_t>(frames));
    // Frame n is due at start + n / 60 s, so frame 30 is due after half a second. Due times don't
    // depend on when earlier frames ended: after a slow frame the next ones run without sleeping
    // until they have caught up.
    const double start = WallSeconds();
    for (int n = 0; n < frames; ++n) {
        while (WallSeconds() < start + n * kFrameSeconds) Sleep(1);
        // The counter belongs to the caller, so frame numbers go on rising from one call to the
        // next instead of starting again.
        ++*frame;
        // Runs before the clock and the allocation counter are read, so the cost of changing the
        // values is not in the figures.
        change(*frame);
        const long long before = ThisThreadAllocationCount();
        const double t = WallSeconds();
        host.ApplyCommands(*frame);
        const double applied = WallSeconds();
        remote.AfterFrame(host.Source(), *frame);
        f.us.push_back((WallSeconds() - t) * 1e6);
        f.applyUs += (applied - t) * 1e6;
        // Frames 0 to 10 are left out of the allocation count but not out of the times; a run of
        // 600 counts allocations in 589.
        if (n > 10) f.allocations += ThisThreadAllocationCount() - before;
    }
    return f;
}
}  // namespace

// Every property changing each frame, a client that reads nothing: it is
// dropped within `seconds` while the frames go on. Exit code 0 when so.
int CheckSlowClient(Host& host, RemoteControl& remote, double seconds) {
    SOCKET stalled = StalledClient(remote.Port());
    if (stalled == INVALID_SOCKET) {
        std::printf("FAIL: could not connect\n");
        return 1;
    }
    std::uint64_t frame = 0;
    const double start = WallSeconds();
    FrameFigures all;
    // The drop is looked for between batches of 30 frames, about half a second apart, so the wait
    // can run past `seconds` by about one batch.
    while (remote.Figures().dropped == 0 && WallSeconds() - start < seconds) {
        FrameFigures f = RunFrames(host, remote, 30, &frame, [&host](std::uint64_t n) {
            // The value moves on by 0.001 a frame and wraps from 0.999 to 0, so it differs from
            // the frame before and stays within the 0 to 1 range. Property 0 is 0.001 in frame 1
            // and 0.002 in frame 2.
            for (std::size_t k = 0; k < host.properties.size(); ++k)
                host.properties[k]->inlineValues[0] = static_cast<float>((n + k) % 1000) / 1000.0f;
        });
        all.us.insert(all.us.end(), f.us.begin(), f.us.end());
    }
    // Read before the bench closes the socket itself, so that its own close cannot pass for the
    // server's drop.
    const bool dropped = remote.Figures().dropped == 1;
    closesocket(stalled);
    std::printf("%s: a client that reads nothing was %s after %.1f s, %llu frames\n", dropped ? "ok" : "FAIL",
                dropped ? "dropped" : "still served", WallSeconds() - start, static_cast<unsigned long long>(frame));
    if (!all.us.empty()) Report("the state copied meanwhile", all);
    return dropped ? 0 : 1;
}

// 32 WebSocket clients that read everything and 32 connections trickling a
// header byte every 3 s, from one address: a client that asks the usual way is
// still answered, each time, within a few seconds; on a server with a token,
// one that brings it is answered while 32 without it trickle.
int CheckSlowConnections(Host& host) {
    // Both servers post to the same queue, which RunFrames empties through the host whichever of
    // them a command came from.
    RemoteControl remote(host.commands), tokened(host.commands);
    const std::string token = "a-token-of-the-test";
    // Port 0 lets the system choose a free port, so the clients ask Port() for it after Start.
    if (!remote.Start("127.0.0.1", 0, "") || !tokened.Start("127.0.0.1", 0, token)) {
        std::printf("FAIL: the servers did not start\n");
        return 1;
    }
    std::atomic<bool> stop{false};
    std::atomic<long long> values{0};
    std::vector<std::thread> sockets;
    // An atomic can be neither copied nor moved, and the threads keep its address, so each flag is
    // allocated on its own and stays put while the vector grows.
    std::vector<std::unique_ptr<std::atomic<bool>>> ready;
    for (int k = 0; k < 32; ++k) {
        ready.push_back(std::make_unique<std::atomic<bool>>(false));
        sockets.emplace_back(SocketClient, remote.Port(), &stop, &values, ready.back().get());
    }
    // Filled before the trickle thread starts and closed after it has been joined, so that thread
    // can read the list without a lock and doesn't send on a closed socket.
    std::vector<SOCKET> trickling;
    for (int k = 0; k < 32; ++k) {
        trickling.push_back(TricklingClient(remote.Port()));
        trickling.push_back(TricklingClient(tokened.Port()));
    }
    std::thread trickle([&] {
        // The first byte goes out at once and later ones at 3 s steps; the 50 ms sleep between
        // looks lets the thread notice `stop` quickly.
        for (double next = WallSeconds(); !stop; Sleep(50)) {
            if (WallSeconds() < next) continue;
            next += 3.0;
            for (SOCKET s : trickling) send(s, "x", 1, 0);
        }
    });
    std::atomic<int> answered{0}, asked{0};
    std::atomic<bool> done{false};
    std::thread client([&] {
        for (int k = 0; k < 8; ++k) {
            // Requests alternate: four plain ones go to `remote` and four with the token to
            // `tokened`.
            const bool withToken = k % 2 == 1;
            const int status = withToken ? RequestStatus(tokened.Port(), "/api/v1/state", "Authorization: Bearer " + token + "\r\n", 15.0)
                                         : RequestStatus(remote.Port(), "/api/v1/state", "", 15.0);
            ++asked;
            if (status == 200) ++answered;
            else std::printf("  request %d (%s) was answered %d\n", k + 1, withToken ? "with the token" : "plain", status);
            Sleep(500);
        }
        done = true;
    });
    std::uint64_t frame = 0;
    const double start = WallSeconds();
    while (!done && WallSeconds() - start < 180.0) {
        RunFrames(host, remote, 6, &frame, [](std::uint64_t) {});
        // RunFrames hands the state to `remote` alone; the second server gets it here, once per
        // batch of six frames, or about ten times a second.
        tokened.AfterFrame(host.Source(), frame);
    }
    // Taken before `stop` is set, while the WebSocket clients have not yet been told to leave.
    const RemoteServerFigures figures = remote.Figures();
    stop = true;
    client.join();
    trickle.join();
    for (SOCKET s : trickling) closesocket(s);
    for (auto& t : sockets) t.join();
    remote.Stop();
    tokened.Stop();
    const bool ok = answered == 8;
    std::printf("%s: %d of %d requests answered 200 beside 32 trickling connections (a server with %d WebSockets open, "
                "%d connections) in %.1f s\n",
                ok ? "ok" : "FAIL", static_cast<int>(answered), static_cast<int>(asked), figures.sockets, figures.connections,
                WallSeconds() - start);
    return ok ? 0 : 1;
}

int main(int argc, char** argv) {
    const bool slowClientCheck = argc == 2 && std::strcmp(argv[1], "--slow-client") == 0;
    const bool slowConnectionsCheck = argc == 2 && std::strcmp(argv[1], "--slow-connections") == 0;
    // The two checks don't use the frame count; 600 merely gets them past the test for 0, which
    // ends the program with code 2.
    const int frames = slowClientCheck || slowConnectionsCheck ? 600 : FrameCountArgument(argc, argv, 600, "tavrin_remote_bench");
    if (frames == 0) return 2;
    WSADATA wsa;
    // Winsock has to be started before the first socket call, in the servers and the clients
    // alike.
    WSAStartup(MAKEWORD(2, 2), &wsa);
    // Declared before `remote`, and so destroyed after it, because the server works with this
    // host's command queue.
    Host host;
    if (slowConnectionsCheck) return CheckSlowConnections(host);
    RemoteControl remote(host.commands);
    if (!remote.Start("127.0.0.1", 0, "")) {
        std::printf("the server did not start: %s\n", remote.error.c_str());
        return 1;
    }
    if (slowClientCheck) {
        const int code = CheckSlowClient(host, remote, 60.0);
        remote.Stop();
        return code;
    }
    const int port = remote.Port();
    std::uint64_t frame = 0;
    std::printf("Remote control, %d instances x %d properties, %d frames at 60 a second (%.0f s) each part\n", kInstances,
                kProperties, frames, frames * kFrameSeconds);
    // Half a second of warm-up whose figures are thrown away.
    RunFrames(host, remote, 30, &frame, [](std::uint64_t) {});

    // 1. 1,000 PUTs a second from 16 clients.
    {
        std::atomic<bool> stop{false};
        std::atomic<long long> done{0}, failed{0};
        std::vector<std::thread> clients;
        // `c` is captured by value because the loop goes on changing it while the thread runs; the
        // counters are captured by reference and live until the joins below. Each client aims at
        // 62.5 PUTs a second, 1,000 for the 16.
        for (int c = 0; c < 16; ++c) clients.emplace_back([&, c] { PutClient(port, c, 1000.0 / 16.0, &stop, &done, &failed, kInstances, kProperties); });
        RunFrames(host, remote, 30, &frame, [](std::uint64_t) {});
        // Answers from the 30 frames in which the clients get going are subtracted. `failed` has
        // no such baseline, so it covers the warm-up too.
        const long long done0 = done;
        const double cpu0 = remote.Figures().cpuSeconds, wall0 = WallSeconds();
        FrameFigures f = RunFrames(host, remote, frames, &frame, [](std::uint64_t) {});
        const double wall = WallSeconds() - wall0, cpu = remote.Figures().cpuSeconds - cpu0;
        const long long answered = done - done0;
        stop = true;
        for (auto& t : clients) t.join();
        std::printf("PUTs: %.0f a second answered 200 (%lld failed); the server thread used %.1f %% of a core\n",
                    static_cast<double>(answered) / wall, static_cast<long long>(failed), 100.0 * cpu / wall);
        Report("commands applied and the state copied", f);
    }

    // 2. Every property changing every frame, one client subscribed to all.
    {
        std::atomic<bool> stop{false}, ready{false};
        std::atomic<long long> values{0};
        std::thread client(SocketClient, port, &stop, &values, &ready);
        // Frames go on while the client connects, since the server is given state by AfterFrame.
        // After 10 s the measurement starts whether or not the client is ready.
        const double until = WallSeconds() + 10.0;
        while (!ready && WallSeconds() < until) RunFrames(host, remote, 1, &frame, [](std::uint64_t) {});
        auto change = [&host](std::uint64_t n) {
            for (std::size_t k = 0; k < host.properties.size(); ++k)
                host.properties[k]->inlineValues[0] = static_cast<float>((n + k) % 1000) / 1000.0f;
        };
        RunFrames(host, remote, 30, &frame, change);
        const long long values0 = values;
        const RemoteServerFigures figures0 = remote.Figures();
        const double wall0 = WallSeconds();
        FrameFigures f = RunFrames(host, remote, frames, &frame, change);
        const double wall = WallSeconds() - wall0;
        const RemoteServerFigures figures = remote.Figures();
        const long long received = values - values0;
        stop = true;
        client.join();
        // The changed rate is 1,024 values times 60 frames, 61,440 a second, the figure to hold
        // the received rate against.
        std::printf("Pushes: %.0f values a second received of %.0f changed (%d a frame); the server thread used %.1f %% of a "
                    "core; clients dropped: %llu\n",
                    static_cast<double>(received) / wall, kInstances * kProperties / kFrameSeconds, kInstances * kProperties,
                    100.0 * (figures.cpuSeconds - figures0.cpuSeconds) / wall,
                    static_cast<unsigned long long>(figures.dropped));
        Report("the state copied (the pushes are the server thread's)", f);
    }
    // The copy alone, with no server reading it.
    {
        RemoteStateMaker maker;
        RemoteStateExchange exchange;
        std::vector<double> us;
        for (int n = 0; n < frames; ++n) {
            for (std::size_t k = 0; k < host.properties.size(); ++k)
                host.properties[k]->inlineValues[0] = static_cast<float>((n + k) % 1000) / 1000.0f;
            const double t = WallSeconds();
            maker.Fill(host.Source(), static_cast<std::uint64_t>(n + 1), &exchange.Back());
            exchange.Publish();
            // Taking the newest state is the reader's step, done here on the same thread, so the
            // time covers filling, publishing and taking.
            exchange.TakeNewest();
            us.push_back((WallSeconds() - t) * 1e6);
        }
        std::sort(us.begin(), us.end());
        std::printf("The copy alone, every value changing: %.1f us a frame at the median, %.1f at the 99th percentile\n",
                    us[us.size() / 2], us[us.size() * 99 / 100]);
    }
    // The server is stopped before WSACleanup, which ends Winsock for the process and would pull
    // its sockets away.
    remote.Stop();
    WSACleanup();
    return 0;
}
