/*
 * Tests the shared channel that carries calls from the host to a child process, and the batch
 * format inside it. The host queues calls that need no answer, and the next Call() sends them all
 * together with itself and waits; the other side hands each record in turn to a handler. Both ends
 * live in this one process here, with a thread in the child's place.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include <windows.h>

#include "isolation/ProxyChannel.h"

TEST(CallBatch, RecordsComeBackInOrderAndAReadNeverPassesTheArea) {
    std::vector<std::uint8_t> area(64);
    CallBatch batch(area.data(), area.size());
    const char text[] = "abc";
    ASSERT_TRUE(batch.Add(1, nullptr, 0, false));
    ASSERT_TRUE(batch.Add(2, text, 3, false));
    ASSERT_TRUE(batch.Add(3, "12345678", 8, true));
    // The three records leave too little of the 64 bytes for another 24 of payload and its header,
    // but enough for 8.
    EXPECT_FALSE(batch.Fits(24));
    EXPECT_TRUE(batch.Fits(8));
    EXPECT_FALSE(batch.Add(4, "123456789012345678901234", 24, false));  // does not fit: the caller sends first
    std::vector<CallBatch::Call> calls;
    ASSERT_TRUE(CallBatch::Read(area.data(), batch.Bytes(), &calls));
    // Still three: the Add that was refused left no partial record behind.
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].code, 1);
    EXPECT_EQ(calls[0].size, 0u);
    EXPECT_EQ(calls[1].code, 2);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(calls[1].payload), calls[1].size), "abc");
    EXPECT_TRUE(calls[2].answered);
    EXPECT_FALSE(calls[1].answered);
    // A size that runs past the bytes written is refused, not followed.
    std::uint32_t huge = 1000;
    // Bytes 4 to 7 of a record hold its payload size, so this makes the first record claim 1000
    // bytes in an area of 64.
    std::memcpy(area.data() + 4, &huge, sizeof huge);
    EXPECT_FALSE(CallBatch::Read(area.data(), batch.Bytes(), &calls));
    // Five bytes end inside that first size field, so not even one header is complete.
    EXPECT_FALSE(CallBatch::Read(area.data(), 5, &calls));
}

namespace {
struct Served {
    std::vector<std::uint16_t> codes;
};

// Plays the block's side: notes each code in order, echoes the payload when an answer is wanted,
// and returns false for code 2 so that the host sees it listed as refused.
bool Serve(void* context, const CallBatch::Call& call, std::vector<std::uint8_t>* answer) {
    static_cast<Served*>(context)->codes.push_back(call.code);
    if (call.answered) answer->assign(call.payload, call.payload + call.size);  // echoes
    return call.code != 2;  // call 2 fails
}
}  // namespace

TEST(ProxyChannel, QueuedCallsGoWithTheNextAnsweredOneInOrder) {
    ProxyChannel host;
    ASSERT_TRUE(host.Create());
    ProxyChannel child;
    ASSERT_TRUE(child.Open(host.Name()));
    Served served;
    std::thread server([&] {
        // One ServeOne for each host.Call below; the 5000 ms limit lets the thread end, and join()
        // return, even if a call never arrives.
        for (int batch = 0; batch < 2; ++batch) child.ServeOne(&Serve, &served, 5000, nullptr);
    });
    ASSERT_TRUE(host.Queue(1, "x", 1));
    ASSERT_TRUE(host.Queue(2, "y", 1));
    ASSERT_TRUE(host.Queue(3, nullptr, 0));
    EXPECT_EQ(host.Queued(), 3);
    std::vector<std::uint8_t> answer;
    std::vector<std::uint16_t> refused;
    // Call 9 brings the three queued calls along. The refusal of 2 is reported beside the answer
    // and does not turn the result into a failure.
    ASSERT_EQ(host.Call(9, "hello", 5, 5000, nullptr, &answer, &refused), ProxyChannel::Result::Answered);
    EXPECT_EQ(std::string(answer.begin(), answer.end()), "hello");
    EXPECT_EQ(refused, std::vector<std::uint16_t>({2}));
    EXPECT_EQ(host.Queued(), 0);
    // The next batch holds only what came after.
    ASSERT_EQ(host.Call(10, "", 0, 5000, nullptr, &answer, &refused), ProxyChannel::Result::Answered);
    // The vector still held 2 from the call before, so Call() has to empty it first.
    EXPECT_TRUE(refused.empty());
    // served is filled on the other thread without a lock, so it may be read only after the join.
    server.join();
    EXPECT_EQ(served.codes, std::vector<std::uint16_t>({1, 2, 3, 9, 10}));
}

TEST(ProxyChannel, AFullQueueStillLeavesRoomForTheCallThatSendsIt) {
    ProxyChannel host;
    ASSERT_TRUE(host.Create());
    ProxyChannel child;
    ASSERT_TRUE(child.Open(host.Name()));
    Served served;
    std::thread server([&] { child.ServeOne(&Serve, &served, 5000, nullptr); });
    const std::vector<std::uint8_t> piece(4096, 7);
    int queued = 0;
    while (host.Queue(1, piece.data(), static_cast<std::uint32_t>(piece.size()))) ++queued;
    // More than 200 pieces of 4096 bytes, so the queue really is large when it first refuses one.
    EXPECT_GT(queued, 200);
    // Bigger than the piece that was just refused, so it gets through only if the queue stopped
    // short of the end and kept space for it.
    const std::vector<std::uint8_t> call(32 * 1024, 9);
    std::vector<std::uint8_t> answer;
    EXPECT_EQ(host.Call(3, call.data(), static_cast<std::uint32_t>(call.size()), 5000, nullptr, &answer, nullptr),
              ProxyChannel::Result::Answered);
    server.join();
    EXPECT_EQ(served.codes.size(), static_cast<std::size_t>(queued) + 1);
    EXPECT_EQ(answer, call);
}

TEST(ProxyChannel, ACallEndsWhenNobodyAnswersOrTheChildIsGone) {
    ProxyChannel host;
    ASSERT_TRUE(host.Create());
    std::vector<std::uint8_t> answer;
    const ULONGLONG start = GetTickCount64();
    EXPECT_EQ(host.Call(1, nullptr, 0, 200, nullptr, &answer, nullptr), ProxyChannel::Result::TimedOut);
    // Less than the 200 ms asked for, because GetTickCount64 advances in coarse steps and may show
    // a little under the true time.
    EXPECT_GE(GetTickCount64() - start, 150u);
    // Made already signalled, which is how Windows shows a process handle once the process has
    // ended.
    HANDLE ended = CreateEventW(nullptr, TRUE, TRUE, nullptr);  // stands for a child process that has ended
    // The result must be Gone although the limit is 5000 ms: the wait watches the process handle
    // too.
    EXPECT_EQ(host.Call(1, nullptr, 0, 5000, ended, &answer, nullptr), ProxyChannel::Result::Gone);
    CloseHandle(ended);
}
