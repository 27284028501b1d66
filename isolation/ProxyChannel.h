// The call channel between Tavrin and a block library running in a process
// of its own: one shared memory area and two events. Calls whose result the
// host does not read are queued in the request area and go over with the next
// call whose answer it reads, so a frame costs one round trip per answered
// call and none for the rest. The child runs a batch's calls in order and
// answers the last; the queued calls it ran that reported failure come back
// with the answer, for the block log.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A batch of calls in a byte area: records of a call code, a flag for the
// answered one and a payload, each 8-byte aligned. Plain memory, no Windows.
class CallBatch {
public:
    struct Call {
        std::uint16_t code = 0;
        bool answered = false;
        const std::uint8_t* payload = nullptr;
        std::uint32_t size = 0;
    };

    CallBatch(std::uint8_t* area, std::size_t capacity) : area_(area), capacity_(capacity) {}
    void Clear();
    // False when the record does not fit: the caller sends what is queued first.
    bool Add(std::uint16_t code, const void* payload, std::uint32_t size, bool answered);
    // Whether a record with this payload still fits.
    bool Fits(std::uint32_t size) const;
    std::uint32_t Bytes() const { return used_; }
    int Count() const { return count_; }
    // Reads the batch written by the other side; false at the first record
    // that does not fit inside `bytes` (a corrupted area is never read past its end).
    static bool Read(const std::uint8_t* area, std::size_t bytes, std::vector<Call>* calls);

private:
    std::uint8_t* area_;
    std::size_t capacity_;
    std::uint32_t used_ = 0;
    int count_ = 0;
};

class ProxyChannel {
public:
    static constexpr std::size_t kRequestBytes = 1u << 20;
    static constexpr std::size_t kAnswerBytes = 1u << 20;
    static constexpr std::size_t kStatusBytes = 4096;
    // Kept free of queued calls for the answered call that sends them.
    static constexpr std::uint32_t kAnsweredRoom = 64 * 1024;

    ProxyChannel() = default;
    ProxyChannel(const ProxyChannel&) = delete;
    ProxyChannel& operator=(const ProxyChannel&) = delete;
    ~ProxyChannel();

    // The host makes the channel and hands `Name()` to the child, which opens it.
    bool Create();
    bool Open(const std::string& name);
    const std::string& Name() const { return name_; }
    // A small area either side may write outside the call protocol: where the
    // child leaves word of its own crash before it ends.
    std::uint8_t* Status();

    // Host side.
    // A call whose result is not read: queued, sent with the next answered call.
    bool Queue(std::uint16_t code, const void* payload, std::uint32_t size);
    enum class Result { Answered, TimedOut, Gone };
    // Sends what is queued and this call, and waits for its answer: at most
    // `timeoutMs`, and no longer once `child` (the child's process handle) is
    // signalled. After TimedOut or Gone the child is ended and the channel
    // made again: a late answer must never be taken for the next call's.
    Result Call(std::uint16_t code, const void* payload, std::uint32_t size, unsigned long timeoutMs, void* child,
                std::vector<std::uint8_t>* answer, std::vector<std::uint16_t>* refused);
    int Queued() const;
    // Call `number` (from 1) of the batch sent last, while the request area
    // still holds it (read within its bounds); false when there is no such call.
    bool SentCall(int number, CallBatch::Call* call) const;
    // Whether a call with this payload still fits beside what is queued.
    bool Fits(std::uint32_t size) const { return batch_ && batch_->Fits(size); }

    // Child side: waits for a batch (false after `timeoutMs` without one or when
    // `parent` is signalled), runs `serve` on every call in order, and answers
    // the last. `serve` writes the answered call's result into `answer` and
    // returns false for a call that failed.
    using Server = bool (*)(void* context, const CallBatch::Call& call, std::vector<std::uint8_t>* answer);
    bool ServeOne(Server serve, void* context, unsigned long timeoutMs, void* parent);
    // The place (from 1) in its batch of the call being served; 0 between batches.
    int ServingCall() const { return serving_; }

private:
    struct Shared;
    bool Map(bool create);
    std::string name_;
    void* mapping_ = nullptr;
    void* request_ = nullptr;  // the host sets it when a batch is ready
    void* answer_ = nullptr;   // the child sets it when the answer is written
    Shared* shared_ = nullptr;
    CallBatch* batch_ = nullptr;
    volatile int serving_ = 0;  // read by the crash filter on the serving thread
};
