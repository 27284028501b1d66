// An isolated library's calls, Tavrin's end: each entry point's arguments
// encoded, queued or sent and answered, and the answer read back within the
// buffers the host passed.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include <d3d11.h>

#include "isolation/BlockProxy.h"
#include "isolation/ProxyLimits.h"
#include "properties/PropertyText.h"
#include "platform/TextConversion.h"

// Every entry point builds its payload in this one writer, so the bytes must reach Queue or Answer
// before Begin runs again. Without the clearing, the last call's arguments would still be in front
// of the new ones.
PayloadWriter& BlockProxy::Begin() {
    writer_.Clear();
    return writer_;
}

// Returns 1 when the call is waiting in the batch, which says nothing yet about what the block
// makes of it: a queued call that reports failure comes back in `refused_` with a later answer.
// Returns 0 once the proxy has failed.
int BlockProxy::Queue(std::uint16_t code) {
    if (failed_) return 0;
    if (channel_.Queue(code, writer_.Data(), writer_.Size())) return 1;
    // The request area is full: what is queued goes now, then this call.
    if (!Ping()) return 0;
    // The second try meets an empty batch, so it fails only for a payload too large to be queued
    // at all.
    return channel_.Queue(code, writer_.Data(), writer_.Size()) ? 1 : 0;
}

// Ping leaves the call being built alone: Queue sends what is queued with it
// and then queues that call.
bool BlockProxy::Ping() { return Send(kProxyMeasure, nullptr, 0, "a queued call", 0); }

// Sends the payload built since Begin and blocks until the child has run the queued calls and then
// this one. On true the answer stays in `answer_` until the next round trip; on false `fault_` has
// been filled in. A Ping on the way cannot disturb the payload, since it sends none of its own and
// leaves `writer_` as it is.
bool BlockProxy::Answer(std::uint16_t code, const char* entryPoint, unsigned long extraMs) {
    // What is queued goes first when this call would not fit beside it.
    if (!failed_ && !channel_.Fits(writer_.Size()) && channel_.Queued() > 0 && !Ping()) return false;
    return Send(code, writer_.Data(), writer_.Size(), entryPoint, extraMs);
}

// The one place here that makes a round trip, and so the one that turns a failed trip into a
// fault. After the first failure it returns at once, so a dead child is not waited for again.
bool BlockProxy::Send(std::uint16_t code, const void* payload, std::uint32_t size, const char* entryPoint,
                      unsigned long extraMs) {
    if (failed_) return false;
    const DWORD limit = ProxyCallLimitMs();
    // INFINITE is 0xFFFFFFFF, so it is passed on as it is: adding 5000 to it would wrap round to a
    // wait of 4999 ms.
    const ProxyChannel::Result result = channel_.Call(code, payload, size, limit == INFINITE ? INFINITE : limit + extraMs,
                                                      child_, &answer_, &refused_);
    ++roundTrips_;
    if (result == ProxyChannel::Result::Answered) {
        // The batch has run, so the document chosen last is where the next batch starts.
        // NameFaultedCall needs it when a setter faults before its own batch has chosen a
        // document.
        documentBeforeBatch_ = document_;
        return true;
    }
    Fail(result, entryPoint);
    return false;
}

// Sorts a failure into one of three reports: a hang, an exception the child recorded, or an end
// without a record. `entryPoint` names the call that sent the batch and stands until
// NameFaultedCall finds a better one. Once `failed_` is set, Queue and Send turn calls away, so
// the request area keeps the failed batch for that search.
void BlockProxy::Fail(ProxyChannel::Result result, const char* entryPoint) {
    failed_ = true;
    fault_ = FaultReport();
    fault_.entryPoint = entryPoint;
    fault_.hangLimitSeconds = BlockGuard::HangLimitSeconds();
    if (result == ProxyChannel::Result::TimedOut) {
        fault_.code = kHangFaultCode;
        TerminateProcess(child_, 1);
        return;
    }
    // The child's filter writes its record before the process ends.
    WaitForSingleObject(child_, kProxyEndWaitMs);
    ProxyFaultRecord record;
    // The record sits at the very end of the status area: 4 x 4 + 8 + 260 bytes, padded to 288, so
    // it starts at byte 3808 of 4096. It is copied out so that the check and the later reads see
    // the same bytes.
    std::memcpy(&record, channel_.Status() + ProxyChannel::kStatusBytes - sizeof record, sizeof record);
    if (record.written == ProxyFaultRecord::kWritten) {
        NameFaultedCall(record.callNumber);
        fault_.code = record.code;
        fault_.blockThread = record.blockThread != 0;
        // The name was written by another process, so its last byte is forced to zero before
        // strlen: a name filling all 260 bytes loses its last one, and the read cannot run on past
        // the array.
        record.module[sizeof record.module - 1] = '\0';
        fault_.addressModule = ValidUtf8(record.module, std::strlen(record.module));
        fault_.addressOffset = record.offset;
        return;
    }
    DWORD exitCode = 0;
    // Gone also covers an answer whose sizes were out of range, when the child may still be
    // running; it is ended here so that it does not outlive the failed proxy.
    if (WaitForSingleObject(child_, 0) != WAIT_OBJECT_0) TerminateProcess(child_, 1);
    GetExitCodeProcess(child_, &exitCode);
    fault_.processEnded = true;
    fault_.exitCode = exitCode;
}

namespace {
// A value text the host sent ("0.7500, 1.0000") with each number as the
// shortest text of the same float, as an in-process fault line prints it.
std::string AsFaultLineShows(const std::string& sent) {
    std::string shown;
    std::size_t at = 0;
    // The test is `<=` so that an empty piece after a closing separator still counts. In "0.7500,
    // 1.0000" the pieces start at 0 and 8; `at` then becomes 16, past the 14 characters, and the
    // loop ends with "0.75, 1".
    while (at <= sent.size()) {
        std::size_t end = sent.find(", ", at);
        if (end == std::string::npos) end = sent.size();
        const std::string piece = sent.substr(at, end - at);
        char* stop = nullptr;
        const float value = std::strtof(piece.c_str(), &stop);
        // A piece is rewritten only if strtof used all of it, so "0.5x" or a plain word stays as
        // it was sent.
        shown += (at ? ", " : "") + (!piece.empty() && stop && *stop == '\0' ? ShortestFloatText(value) : piece);
        at = end + 2;
    }
    return shown;
}

// What a queued setter was giving, as in-process fault lines say it:
// "\"speed\" to 0.75"; empty for other calls or a payload that does not read.
std::string SettingOf(const CallBatch::Call& call) {
    // The fields are read in the order the setters wrote them, the value before the id or index. A
    // change to a setter's payload must be made here as well, or fault lines will show the wrong
    // setting or none.
    PayloadReader r(call.payload, call.size);
    const char* id = nullptr;
    const char* text = nullptr;
    float value = 0.0f;
    std::int32_t index = 0;
    switch (call.code) {
        case kMorvaneSetPropertyValueById:
            if (r.GetText(&text) && r.GetText(&id))
                return "\"" + ValidUtf8(id, std::strlen(id)) + "\" to " + AsFaultLineShows(ValidUtf8(text, std::strlen(text)));
            break;
        case kMorvaneSetFloatPropertyValueById:
            if (r.Get(&value) && r.GetText(&id)) return "\"" + ValidUtf8(id, std::strlen(id)) + "\" to " + ShortestFloatText(value);
            break;
        case kMorvaneSetFloatPropertyValueByIndex:
            if (r.Get(&value) && r.Get(&index))
                return "the property at index " + std::to_string(index) + " to " + ShortestFloatText(value);
            break;
        default: break;
    }
    return std::string();
}
}  // namespace

// Replaces the sending call's name in `fault_` with that of the call the child was running, which
// may be a setter queued much earlier. With a number of 0, or one the batch does not have, the
// name Fail gave is kept.
void BlockProxy::NameFaultedCall(std::uint32_t callNumber) {
    CallBatch::Call call;
    if (callNumber == 0 || !channel_.SentCall(static_cast<int>(callNumber), &call)) return;
    // The extra calls have codes from 1000 up and no entry in the name table, so they keep the
    // name their sender gave.
    if (call.code < kBlockEntryPointCount) fault_.entryPoint = kBlockEntryPointNames[call.code];
    fault_.setting = SettingOf(call);
    PayloadReader r(call.payload, call.size);
    float value = 0.0f;
    std::int32_t index = 0;
    // An index picks out a property only together with its document, so the document current at
    // that call is worked out too.
    if (call.code == kMorvaneSetFloatPropertyValueByIndex && r.Get(&value) && r.Get(&index) && index >= 0) {
        fault_.settingIndex = index;
        fault_.settingValue = ShortestFloatText(value);
        fault_.settingDocument = documentBeforeBatch_;
        CallBatch::Call earlier;
        // Replays the document choices made ahead of the faulted call; the last one wins. If the
        // batch began with document 3 and runs "choose 5, set, choose 7, set", a fault in call 2
        // gives 5 and one in call 4 gives 7. With no choice before the fault, 3 stands.
        for (std::uint32_t n = 1; n < callNumber && channel_.SentCall(static_cast<int>(n), &earlier); ++n) {
            PayloadReader handle(earlier.payload, earlier.size);
            std::int32_t document = 0;
            if (earlier.code == kMorvaneSetCurrentDocumentHandle && handle.Get(&document)) fault_.settingDocument = document;
        }
    }
}

// 0 stands both for a block that returned 0 and for an answer too short to hold a number; callers
// cannot tell the two apart.
int BlockProxy::IntAnswer() {
    std::int32_t result = 0;
    PayloadReader r = Reader();
    return r.Get(&result) ? result : 0;
}

// The units the block wrote, through its first zero, copied into the host's
// buffer: never more than the buffer the host passed can hold.
int BlockProxy::BufferAnswer(void* out, std::size_t units, std::size_t unitBytes) {
    PayloadReader r = Reader();
    std::int32_t result = 0;
    const std::uint8_t* bytes = nullptr;
    std::uint32_t n = 0;
    if (!r.Get(&result) || !r.GetBytes(&bytes, &n)) return 0;
    // Whole units are copied, and no more than the host has room for: 10 bytes of two-byte units
    // are 5 units, and with room for 4 just 8 bytes are copied. A null `out` skips the copy, but
    // the block's result is still returned.
    if (out) std::memcpy(out, bytes, std::min<std::size_t>(n / unitBytes, units) * unitBytes);
    return result;
}

int BlockProxy::TextAnswer(char* out, std::size_t capacity) { return BufferAnswer(out, capacity, 1); }

int BlockProxy::WideAnswer(BlockWideChar* out, std::size_t capacity) {
    return BufferAnswer(out, capacity, sizeof(BlockWideChar));
}

// `capacity` is not sent to the child. It limits the copy on this side, so it must be no larger
// than the buffer the host really passes for that entry point.
int BlockProxy::TextGetter(std::uint16_t code, const char* name, char* out, std::size_t capacity, const char* id) {
    Begin().PutText(id);
    return Answer(code, name) ? TextAnswer(out, capacity) : 0;
}

int BlockProxy::IdGetter(std::uint16_t code, const char* name, const char* id) {
    Begin().PutText(id);
    return Answer(code, name) ? IntAnswer() : 0;
}

// ------------------------------------------------------------------ entry points

#define TAVRIN_CALL(name) Answer(k##name, #name)

int BlockProxy::MorvaneCreate(const char* options) {
    Begin().PutText(options);
    return TAVRIN_CALL(MorvaneCreate) ? IntAnswer() : 0;
}

// Nothing is returned, yet this is an answered call and not a queued one: unless the trip fails,
// the child has run everything queued before it, and the release itself, by the time it comes
// back.
void BlockProxy::MorvaneRelease() {
    Begin();
    TAVRIN_CALL(MorvaneRelease);
}

// Neither pointer means anything in the child's address space, so what crosses is whether each was
// null and the adapter's LUID. The context is also kept on this side.
int BlockProxy::MorvaneInitRenderDeviceD3D11(ID3D11Device* device, ID3D11DeviceContext* context) {
    context_ = context;
    // The child makes its own device on the adapter the host's device is on.
    LUID adapter = {};
    IDXGIDevice* dxgi = nullptr;
    if (device && SUCCEEDED(device->QueryInterface(__uuidof(IDXGIDevice), reinterpret_cast<void**>(&dxgi)))) {
        IDXGIAdapter* a = nullptr;
        DXGI_ADAPTER_DESC desc = {};
        // If either step fails the LUID stays zero and the call still goes out. `a` is set as soon
        // as GetAdapter succeeds, so it is released whatever GetDesc returns.
        if (SUCCEEDED(dxgi->GetAdapter(&a)) && SUCCEEDED(a->GetDesc(&desc))) adapter = desc.AdapterLuid;
        if (a) a->Release();
        dxgi->Release();
    }
    PayloadWriter& w = Begin();
    w.Put<std::uint32_t>(device ? 1 : 0);
    w.Put<std::uint32_t>(context ? 1 : 0);
    w.Put(adapter.LowPart);
    w.Put(adapter.HighPart);
    // Making the child's device is Tavrin's work, not the block's: it does not count against the block.
    return Answer(kMorvaneInitRenderDeviceD3D11, "MorvaneInitRenderDeviceD3D11", kProxyStartLimitMs) ? IntAnswer() : 0;
}

int BlockProxy::MorvaneLoadQVB(const char* path) {
    Begin().PutText(path);
    return TAVRIN_CALL(MorvaneLoadQVB) ? IntAnswer() : 0;
}

int BlockProxy::MorvaneInitialiseQVB() {
    Begin();
    return TAVRIN_CALL(MorvaneInitialiseQVB) ? IntAnswer() : 0;
}

int BlockProxy::MorvaneReleaseQVBInstance(int documentHandle) {
    Begin().Put<std::int32_t>(documentHandle);
    return TAVRIN_CALL(MorvaneReleaseQVBInstance) ? IntAnswer() : 0;
}

int BlockProxy::MorvaneDeactivateQVB(int documentHandle) {
    Begin().Put<std::int32_t>(documentHandle);
    return TAVRIN_CALL(MorvaneDeactivateQVB) ? IntAnswer() : 0;
}

// The purge happens when the next round trip carries it over, not by the time this returns.
void BlockProxy::MorvanePurgeVRAMPool() {
    Begin();
    Queue(kMorvanePurgeVRAMPool);
}

void BlockProxy::MorvaneSetCurrentDocumentHandle(int documentHandle) {
    // Noted before queuing. If Queue has to send a full batch first, `documentBeforeBatch_` takes
    // this handle early, which still fits, because this call then opens the next batch.
    document_ = documentHandle;
    Begin().Put<std::int32_t>(documentHandle);
    Queue(kMorvaneSetCurrentDocumentHandle);
}

// Asks the child instead of returning `document_`. A handle that is still queued goes over ahead
// of this call and runs first, so the answer takes it into account.
int BlockProxy::MorvaneGetCurrentDocumentHandle() {
    Begin();
    return TAVRIN_CALL(MorvaneGetCurrentDocumentHandle) ? IntAnswer() : 0;
}

void BlockProxy::MorvaneResetState() {
    Begin();
    Queue(kMorvaneResetState);
}

// Takes effect in queue order: setters queued earlier run before the new time is set, later calls
// after it.
void BlockProxy::MorvaneSetTime(double time, double frameDuration) {
    PayloadWriter& w = Begin();
    w.Put(time);
    w.Put(frameDuration);
    Queue(kMorvaneSetTime);
}

// The host passes no length, so the fixed GUID buffer size is what bounds the copy.
int BlockProxy::MorvaneGetLayerGUID(char* out, int layerIndex) {
    Begin().Put<std::int32_t>(layerIndex);
    return TAVRIN_CALL(MorvaneGetLayerGUID) ? TextAnswer(out, kBlockLayerGuidBufferSize) : 0;
}

int BlockProxy::MorvaneGetCurrentLayerGUID(char* out) {
    Begin();
    return TAVRIN_CALL(MorvaneGetCurrentLayerGUID) ? TextAnswer(out, kBlockLayerGuidBufferSize) : 0;
}

int BlockProxy::MorvaneGetLayerIndexByGUID(const char* guid) {
    return IdGetter(kMorvaneGetLayerIndexByGUID, "MorvaneGetLayerIndexByGUID", guid);
}

namespace {
// A getter's result and one number it writes; the number is left as the
// host had it when the block left it alone.
template <typename T>
int ResultAndValue(PayloadReader r, T* value) {
    std::int32_t result = 0;
    T got{};
    // Both fields are read before `*value` is touched, so a short answer changes nothing in the
    // host's variable.
    if (!r.Get(&result) || !r.Get(&got)) return 0;
    if (value) *value = got;
    return result;
}
}  // namespace

int BlockProxy::MorvaneGetLayerDuration(double* seconds, const char* guid) {
    PayloadWriter& w = Begin();
    // The flag keeps a null pointer apart from a pointer to 0.0. The current value goes along so
    // that it can come back unchanged, and be stored over itself, when the block writes none.
    w.Put<std::uint32_t>(seconds ? 1 : 0);
    w.Put(seconds ? *seconds : 0.0);
    w.PutText(guid);
    return TAVRIN_CALL(MorvaneGetLayerDuration) ? ResultAndValue(Reader(), seconds) : 0;
}

int BlockProxy::MorvaneGetBlockDuration(double* seconds) {
    PayloadWriter& w = Begin();
    w.Put<std::uint32_t>(seconds ? 1 : 0);
    w.Put(seconds ? *seconds : 0.0);
    return TAVRIN_CALL(MorvaneGetBlockDuration) ? ResultAndValue(Reader(), seconds) : 0;
}

int BlockProxy::MorvaneGetNumProperties() {
    Begin();
    return TAVRIN_CALL(MorvaneGetNumProperties) ? IntAnswer() : 0;
}

int BlockProxy::MorvaneGetPropertyUniqueIdByIndex(char* out, int index) {
    Begin().Put<std::int32_t>(index);
    return TAVRIN_CALL(MorvaneGetPropertyUniqueIdByIndex) ? TextAnswer(out, kBlockTextBufferSize) : 0;
}

int BlockProxy::MorvaneGetPropertyNameById(char* out, const char* id) {
    return TextGetter(kMorvaneGetPropertyNameById, "MorvaneGetPropertyNameById", out, kBlockTextBufferSize, id);
}
int BlockProxy::MorvaneGetPropertyGroupNameById(char* out, const char* id) {
    return TextGetter(kMorvaneGetPropertyGroupNameById, "MorvaneGetPropertyGroupNameById", out, kBlockTextBufferSize,
                      id);
}
int BlockProxy::MorvaneGetPropertyTypeById(char* out, const char* id) {
    return TextGetter(kMorvaneGetPropertyTypeById, "MorvaneGetPropertyTypeById", out, kBlockTextBufferSize, id);
}
int BlockProxy::MorvaneGetPropertyEnumsById(char* out, const char* id) {
    // Enum lists have a buffer size of their own; using the common text size here would change
    // where a long list is cut.
    return TextGetter(kMorvaneGetPropertyEnumsById, "MorvaneGetPropertyEnumsById", out, kBlockEnumListBufferSize, id);
}
int BlockProxy::MorvaneGetPropertyValueById(char* out, const char* id) {
    return TextGetter(kMorvaneGetPropertyValueById, "MorvaneGetPropertyValueById", out, kBlockTextBufferSize, id);
}

// The value goes first, then the id: SettingOf reads this payload back in the same order to
// describe a fault.
int BlockProxy::MorvaneSetPropertyValueById(const char* value, const char* id) {
    PayloadWriter& w = Begin();
    w.PutText(value);
    w.PutText(id);
    return Queue(kMorvaneSetPropertyValueById);
}

int BlockProxy::MorvaneGetPropertyRangeById(float* minimum, float* maximum, const char* id) {
    PayloadWriter& w = Begin();
    // A null pointer is sent as 0 without a flag, and is skipped on its own when the answer is
    // stored. Both limits are read before either is written, so a short answer cannot leave the
    // host with half a new range.
    w.Put(minimum ? *minimum : 0.0f);
    w.Put(maximum ? *maximum : 0.0f);
    w.PutText(id);
    if (!TAVRIN_CALL(MorvaneGetPropertyRangeById)) return 0;
    PayloadReader r = Reader();
    std::int32_t result = 0;
    float low = 0, high = 0;
    if (!r.Get(&result) || !r.Get(&low) || !r.Get(&high)) return 0;
    if (minimum) *minimum = low;
    if (maximum) *maximum = high;
    return result;
}

// A fault in this setter is reported by its entry point alone, since SettingOf has no case for
// wide text.
int BlockProxy::MorvaneSetUnicodePropertyValueById(const BlockWideChar* value, const char* id) {
    PayloadWriter& w = Begin();
    w.PutWide(value);
    w.PutText(id);
    return Queue(kMorvaneSetUnicodePropertyValueById);
}

int BlockProxy::MorvaneSetUnicodePropertyValueByIndex(const BlockWideChar* value, int index) {
    PayloadWriter& w = Begin();
    w.PutWide(value);
    w.Put<std::int32_t>(index);
    return Queue(kMorvaneSetUnicodePropertyValueByIndex);
}

int BlockProxy::MorvaneIsPropertyActiveInLayer(const char* id, const char* layerGuid) {
    PayloadWriter& w = Begin();
    w.PutText(id);
    w.PutText(layerGuid);
    return TAVRIN_CALL(MorvaneIsPropertyActiveInLayer) ? IntAnswer() : 0;
}

// SettingOf and NameFaultedCall both decode this payload, so the value must stay ahead of the
// index.
int BlockProxy::MorvaneSetFloatPropertyValueByIndex(float value, int index) {
    PayloadWriter& w = Begin();
    w.Put(value);
    w.Put<std::int32_t>(index);
    return Queue(kMorvaneSetFloatPropertyValueByIndex);
}

int BlockProxy::MorvaneSetFloatPropertyValueById(float value, const char* id) {
    PayloadWriter& w = Begin();
    w.Put(value);
    w.PutText(id);
    return Queue(kMorvaneSetFloatPropertyValueById);
}

int BlockProxy::MorvaneGetPropertyDMXOffset(const char* id) {
    return IdGetter(kMorvaneGetPropertyDMXOffset, "MorvaneGetPropertyDMXOffset", id);
}
int BlockProxy::MorvaneGetPropertyDMX16Bit(const char* id) {
    return IdGetter(kMorvaneGetPropertyDMX16Bit, "MorvaneGetPropertyDMX16Bit", id);
}
int BlockProxy::MorvaneGetPropertyReadable(const char* id) {
    return IdGetter(kMorvaneGetPropertyReadable, "MorvaneGetPropertyReadable", id);
}

int BlockProxy::MorvaneGetUnicodeStringPropertyValueById(BlockWideChar* out, const char* id) {
    Begin().PutText(id);
    // The capacity counts wide characters, not bytes; WideAnswer supplies the size of one.
    return TAVRIN_CALL(MorvaneGetUnicodeStringPropertyValueById) ? WideAnswer(out, kBlockUnicodeBufferUnits) : 0;
}

int BlockProxy::MorvaneGetUnicodeStringPropertyValueByIndex(BlockWideChar* out, int index) {
    Begin().Put<std::int32_t>(index);
    return TAVRIN_CALL(MorvaneGetUnicodeStringPropertyValueByIndex) ? WideAnswer(out, kBlockUnicodeBufferUnits) : 0;
}

int BlockProxy::MorvaneGetPropertyArrayElementCount(const char* id) {
    return IdGetter(kMorvaneGetPropertyArrayElementCount, "MorvaneGetPropertyArrayElementCount", id);
}

namespace {
// The floats a setter hands over: none for a null pointer or a count that is
// not a size, and never more than a call can carry.
void PutFloats(PayloadWriter& w, const float* values, int count) {
    // A null pointer, a zero or a negative count gives no floats. The sign is tested before the
    // cast because -1 as a size_t is a huge number, which would be clamped to the full limit
    // instead of to none.
    const std::size_t n = values && count > 0 ? std::min<std::size_t>(std::size_t(count), kProxyMaxFloatArray) : 0;
    // Tells a null array from an empty one, since both send zero bytes of floats.
    w.Put<std::uint32_t>(values ? 1 : 0);
    w.PutBytes(values, n * sizeof(float));
}
}  // namespace

int BlockProxy::MorvaneSetFloatArrayPropertyValueByIndex(const float* values, int index, int count) {
    PayloadWriter& w = Begin();
    PutFloats(w, values, count);
    w.Put<std::int32_t>(index);
    // The count follows as the host gave it, even when PutFloats sent fewer floats.
    w.Put<std::int32_t>(count);
    return Queue(kMorvaneSetFloatArrayPropertyValueByIndex);
}

int BlockProxy::MorvaneSetFloatArrayPropertyValueById(const float* values, const char* id, int count) {
    PayloadWriter& w = Begin();
    PutFloats(w, values, count);
    w.PutText(id);
    w.Put<std::int32_t>(count);
    return Queue(kMorvaneSetFloatArrayPropertyValueById);
}

int BlockProxy::MorvaneGetFloatArrayPropertyValueById(float* out, const char* id, int count) {
    PayloadWriter& w = Begin();
    // What the host's buffer holds goes over, so floats the block leaves alone come back as they were.
    PutFloats(w, out, count);
    w.PutText(id);
    w.Put<std::int32_t>(count);
    if (!TAVRIN_CALL(MorvaneGetFloatArrayPropertyValueById)) return 0;
    // The host vouches for `count` floats, so that bounds the copy; a negative count becomes 0
    // before the cast and nothing is copied.
    return BufferAnswer(out, count > 0 ? std::size_t(count) : 0, sizeof(float));
}

std::uint32_t BlockProxy::MorvaneGetVersion() {
    Begin();
    if (!TAVRIN_CALL(MorvaneGetVersion)) return 0;
    // This answer is a lone unsigned number with no result code ahead of it, so IntAnswer is not
    // used.
    std::uint32_t version = 0;
    PayloadReader r = Reader();
    return r.Get(&version) ? version : 0;
}

std::uint64_t BlockProxy::MorvaneGetVRAMUsage() {
    Begin();
    if (!TAVRIN_CALL(MorvaneGetVRAMUsage)) return 0;
    // Read as 64 bits: through the 32-bit IntAnswer a usage of 5 GB would lose its upper half.
    std::uint64_t bytes = 0;
    PayloadReader r = Reader();
    return r.Get(&bytes) ? bytes : 0;
}

int BlockProxy::GetCreatorsString(char* buffer, int size) {
    // The size sent is capped, while the copy back is bounded by the host's own `size`. A size of
    // -1 goes over as -1 and copies nothing back.
    Begin().Put<std::int32_t>(std::min(size, kProxyMaxCreatorsBuffer));
    return TAVRIN_CALL(GetCreatorsString) ? TextAnswer(buffer, size > 0 ? std::size_t(size) : 0) : 0;
}

// As an answered call it takes the queued setters with it, and they run first, so changes they
// cause can show in this answer.
int BlockProxy::MorvaneHasExposedPropertiesChanged() {
    Begin();
    return TAVRIN_CALL(MorvaneHasExposedPropertiesChanged) ? IntAnswer() : 0;
}

void BlockProxy::MorvaneSetLogCallbackC(BlockLogCallbackFn callback) {
    // The child hands the block a callback of its own that speaks into the
    // pipe; the lines reach this one here.
    logCallback_ = callback;
    // A function address is of no use in another process, so just whether there is one goes over.
    Begin().Put<std::uint32_t>(callback ? 1 : 0);
    Queue(kMorvaneSetLogCallbackC);
}
