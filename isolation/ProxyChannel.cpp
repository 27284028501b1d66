/*
 * Passes batches of calls from a host to a child process through one named memory area, with one
 * event for "batch ready" and one for "answer ready". The host creates the channel and the child
 * opens it by name. Queue adds records to the request area; Call adds the answered one, signals
 * and waits, while ServeOne runs the records and writes back. There is no lock: the sides take
 * turns, so the host must leave the request area alone between signal and answer, and use a
 * channel from one thread at a time.
 */
#include "isolation/ProxyChannel.h"

#include <cstring>

#include <windows.h>

#include "platform/TextConversion.h"

namespace {
constexpr std::uint32_t kMagic = 0x54565243;  // "TVRC"
constexpr std::uint16_t kAnsweredFlag = 1;

struct RecordHeader {
    std::uint16_t code;
    std::uint16_t flags;
    std::uint32_t size;
};

// Rounds up to a multiple of 8: 13 becomes 20 and is cut to 16, while 16 becomes 23 and falls back
// to 16.
std::size_t Aligned(std::size_t n) { return (n + 7) & ~std::size_t(7); }
}  // namespace

// ------------------------------------------------------------------ CallBatch

void CallBatch::Clear() {
    // The bytes stay in the area; SentCall depends on that to read a batch after Call has cleared
    // it.
    used_ = 0;
    count_ = 0;
}

bool CallBatch::Fits(std::uint32_t size) const { return used_ + sizeof(RecordHeader) + Aligned(size) <= capacity_; }

bool CallBatch::Add(std::uint16_t code, const void* payload, std::uint32_t size, bool answered) {
    if (!Fits(size)) return false;
    const std::size_t need = sizeof(RecordHeader) + Aligned(size);
    RecordHeader header = {code, static_cast<std::uint16_t>(answered ? kAnsweredFlag : 0), size};
    std::memcpy(area_ + used_, &header, sizeof header);
    if (size) std::memcpy(area_ + used_ + sizeof header, payload, size);
    used_ += static_cast<std::uint32_t>(need);
    ++count_;
    return true;
}

// The calls point into `area` and own nothing, so they are good only while it is unchanged. On
// false, those read before the bad record stay in `calls`.
bool CallBatch::Read(const std::uint8_t* area, std::size_t bytes, std::vector<Call>* calls) {
    calls->clear();
    std::size_t at = 0;
    while (at < bytes) {
        if (bytes - at < sizeof(RecordHeader)) return false;
        RecordHeader header;
        std::memcpy(&header, area + at, sizeof header);
        // Compared by subtraction because `at` plus a huge size could wrap where size_t has 32
        // bits; the check above keeps the difference from going below zero.
        if (header.size > bytes - at - sizeof header) return false;
        Call call;
        call.code = header.code;
        call.answered = (header.flags & kAnsweredFlag) != 0;
        call.payload = area + at + sizeof header;
        call.size = header.size;
        calls->push_back(call);
        // Padding may carry `at` past the end: a single record of 8 + 5 bytes with `bytes` at 13
        // gives 16, and the loop stops.
        at += sizeof header + Aligned(header.size);
    }
    return true;
}

// -------------------------------------------------------------- ProxyChannel

struct ProxyChannel::Shared {
    std::uint32_t magic;
    std::uint32_t requestBytes;   // the batch's size
    std::uint32_t answerBytes;    // the answer's size
    std::uint32_t refusedCount;   // queued calls that reported failure, their codes after the answer
    std::uint8_t status[kStatusBytes];
    std::uint8_t request[kRequestBytes];
    std::uint8_t answer[kAnswerBytes];
};

ProxyChannel::~ProxyChannel() {
    delete batch_;
    if (shared_) UnmapViewOfFile(shared_);
    for (void* h : {mapping_, request_, answer_})
        if (h) CloseHandle(h);
}

bool ProxyChannel::Create() {
    // The process id and an atomic counter keep names apart, even between threads: the first
    // channel of process 4120 ends in "4120-1".
    static LONG next = 0;
    name_ = "Local\\TavrinBlockHost-" + std::to_string(GetCurrentProcessId()) + "-" +
            std::to_string(InterlockedIncrement(&next));
    return Map(true);
}

bool ProxyChannel::Open(const std::string& name) {
    name_ = name;
    return Map(false);
}

bool ProxyChannel::Map(bool create) {
    const std::wstring base = Utf8ToWide(name_);
    const DWORD size = static_cast<DWORD>(sizeof(Shared));
    mapping_ = create ? CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, size, base.c_str())
                      : OpenFileMappingW(FILE_MAP_ALL_ACCESS, FALSE, base.c_str());
    const std::wstring request = base + L"-request", answer = base + L"-answer";
    // Auto-reset and unset at first: each signal lets one wait through, so neither side has to
    // reset it between calls.
    request_ = create ? CreateEventW(nullptr, FALSE, FALSE, request.c_str())
                      : OpenEventW(EVENT_MODIFY_STATE | SYNCHRONIZE, FALSE, request.c_str());
    answer_ = create ? CreateEventW(nullptr, FALSE, FALSE, answer.c_str())
                     : OpenEventW(EVENT_MODIFY_STATE | SYNCHRONIZE, FALSE, answer.c_str());
    if (!mapping_ || !request_ || !answer_) return false;
    shared_ = static_cast<Shared*>(MapViewOfFile(mapping_, FILE_MAP_ALL_ACCESS, 0, 0, size));
    if (!shared_) return false;
    if (create) shared_->magic = kMagic;
    else if (shared_->magic != kMagic) return false;
    // Made last, so a non-null `batch_` tells the host's methods that the mapping succeeded.
    batch_ = new CallBatch(shared_->request, kRequestBytes);
    return true;
}

std::uint8_t* ProxyChannel::Status() { return shared_ ? shared_->status : nullptr; }

// The first size test also keeps `size + kAnsweredRoom` from wrapping. With an empty batch the
// largest payload is 1048576 - 8 - 65536 = 983032 bytes.
bool ProxyChannel::Queue(std::uint16_t code, const void* payload, std::uint32_t size) {
    // Room is kept for the answered call that will send the batch.
    return batch_ && size <= kRequestBytes - kAnsweredRoom && batch_->Fits(size + kAnsweredRoom) &&
           batch_->Add(code, payload, size, false);
}

int ProxyChannel::Queued() const { return batch_ ? batch_->Count() : 0; }

ProxyChannel::Result ProxyChannel::Call(std::uint16_t code, const void* payload, std::uint32_t size,
                                        unsigned long timeoutMs, void* child, std::vector<std::uint8_t>* answer,
                                        std::vector<std::uint16_t>* refused) {
    if (!batch_ || !batch_->Add(code, payload, size, true)) return Result::Gone;
    shared_->requestBytes = batch_->Bytes();
    MemoryBarrier();
    SetEvent(request_);
    // The answer comes first because the lowest signalled index is reported: an answer written
    // just before the child ended still counts.
    HANDLE waits[2] = {answer_, child};
    const DWORD got = WaitForMultipleObjects(child ? 2 : 1, waits, FALSE, timeoutMs);
    batch_->Clear();
    if (got == WAIT_TIMEOUT) return Result::TimedOut;
    if (got != WAIT_OBJECT_0) return Result::Gone;
    MemoryBarrier();
    // The child's numbers are checked like any other input from outside.
    const std::uint32_t bytes = shared_->answerBytes, count = shared_->refusedCount;
    // The room left is found by subtraction: after 1048570 answer bytes 6 remain, so at most 3
    // codes are accepted.
    if (bytes > kAnswerBytes || count > (kAnswerBytes - bytes) / sizeof(std::uint16_t)) return Result::Gone;
    answer->assign(shared_->answer, shared_->answer + bytes);
    if (refused) {
        refused->resize(count);
        if (count) std::memcpy(refused->data(), shared_->answer + bytes, count * sizeof(std::uint16_t));
    }
    return Result::Answered;
}

bool ProxyChannel::SentCall(int number, CallBatch::Call* call) const {
    if (!shared_ || number < 1) return false;
    const std::uint32_t bytes = shared_->requestBytes;
    std::vector<CallBatch::Call> calls;
    CallBatch::Read(shared_->request, bytes <= kRequestBytes ? bytes : 0, &calls);
    if (static_cast<std::size_t>(number) > calls.size()) return false;
    *call = calls[static_cast<std::size_t>(number) - 1];
    return true;
}

bool ProxyChannel::ServeOne(Server serve, void* context, unsigned long timeoutMs, void* parent) {
    HANDLE waits[2] = {request_, parent};
    if (WaitForMultipleObjects(parent ? 2 : 1, waits, FALSE, timeoutMs) != WAIT_OBJECT_0) return false;
    MemoryBarrier();
    std::vector<CallBatch::Call> calls;
    const std::uint32_t bytes = shared_->requestBytes;
    std::vector<std::uint8_t> result;
    std::vector<std::uint16_t> refused;
    // A batch that does not read is not run at all, but an empty answer still goes back so that
    // the host stops waiting.
    if (bytes <= kRequestBytes && CallBatch::Read(shared_->request, bytes, &calls)) {
        for (const CallBatch::Call& call : calls) {
            std::vector<std::uint8_t> answer;
            // Set before `serve`, so that a crash inside it finds the right number: 3 for the
            // third call.
            serving_ = static_cast<int>(&call - calls.data()) + 1;
            const bool ok = serve(context, call, &answer);
            if (call.answered) result.swap(answer);
            else if (!ok) refused.push_back(call.code);
        }
    }
    serving_ = 0;
    // Too much to send becomes an empty answer, which readers such as IntAnswer turn into 0.
    if (result.size() + refused.size() * sizeof(std::uint16_t) > kAnswerBytes) {
        result.clear();
        refused.clear();
    }
    std::memcpy(shared_->answer, result.data(), result.size());
    if (!refused.empty())
        std::memcpy(shared_->answer + result.size(), refused.data(), refused.size() * sizeof(std::uint16_t));
    // The sizes go in before the barrier and the event, so the host, once woken, sees them
    // together with the bytes they describe.
    shared_->answerBytes = static_cast<std::uint32_t>(result.size());
    shared_->refusedCount = static_cast<std::uint32_t>(refused.size());
    MemoryBarrier();
    SetEvent(answer_);
    return true;
}
