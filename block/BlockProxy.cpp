/*
 * Runs a block library in a child process and stands in for its entry points on Tavrin's side.
 * Start launches the child, hands it the log pipe and a handle to Tavrin, then waits for a hello
 * answer. After that an entry point clears the shared writer with Begin, puts its arguments in and
 * passes them to Queue, which does not wait, or to Answer, which waits and leaves the reply for
 * Reader. Pixels travel beside the calls in named shared areas. The first call that gets no answer
 * sets failed_, and later calls then return without reaching the child.
 */
#include "block/BlockProxy.h"

#include <algorithm>
#include <cstring>

#include <d3d11.h>
#include <dxgi.h>

#include "block/BlockGuard.h"
#include "block/BlockModule.h"
#include "block/ProxyThunks.h"
#include "gfx/PackedPixels.h"
#include "gfx/TextConversion.h"

namespace {
// A child starts a Windows process, a Direct3D device later: under Wine that
// alone can take seconds, so the first answer gets longer than a call.
constexpr DWORD kStartLimitMs = 30000;
// How long a child that was given MorvaneRelease gets to end by itself.
constexpr DWORD kEndWaitMs = 2000;
// Caps how many floats PutFloats copies into one payload, so a huge count from the host cannot
// swell the request.
constexpr std::size_t kMaxFloatArray = 65536;
constexpr int kMaxCreatorsBuffer = 65536;

// A limit of zero or less means wait without end; 2.5 seconds becomes 2500 ms.
DWORD CallLimitMs() {
    const double seconds = BlockGuard::HangLimitSeconds();
    return seconds > 0 ? static_cast<DWORD>(seconds * 1000.0) : INFINITE;
}

// Every child belongs to this job, which ends them all when Tavrin's last
// handle to it closes: when Tavrin ends, however it ends.
HANDLE ChildJob() {
    // Made once, on first use, and never closed here: closing the handle would end every child in
    // the job.
    static HANDLE job = [] {
        HANDLE made = CreateJobObjectW(nullptr, nullptr);
        if (!made) return made;
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
        limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
        SetInformationJobObject(made, JobObjectExtendedLimitInformation, &limits, sizeof limits);
        return made;
    }();
    return job;
}

// Swaps the program's own file name for the child's: "C:\App\tavrin.exe" is cut after its last
// separator to "C:\App\", and the child's name is appended. Either slash counts as a separator.
std::wstring ChildProgramPath() {
    wchar_t own[MAX_PATH * 4] = {};
    const DWORD n = GetModuleFileNameW(nullptr, own, static_cast<DWORD>(std::size(own)));
    std::wstring path(own, n);
    path.resize(path.find_last_of(L"\\/") + 1);
    return path + L"tavrin-blockhost.exe";
}

// The host's image feed, read back once a frame however many isolated
// libraries take it, into an area every child maps.
struct ImageFeedCopy {
    ID3D11Device* device = nullptr;  // the staging texture's; compared, never called
    ID3D11Texture2D* texture = nullptr;
    std::uint64_t frame = 0;
    std::uint64_t serial = 0;
    D3D11_TEXTURE2D_DESC desc = {};
    bool ok = false;
    SharedArea area;
    StagingReader reader;

    bool Prepare(ID3D11Texture2D* source) {
        const std::uint64_t now = BlockModule::currentFrame;
        // The same texture in the same frame gets the stored result, a failed one included, so a
        // failing readback is not tried again for each library. Frame 0 never matches and copies
        // every time.
        if (source == texture && now == frame && now != 0) return ok;
        texture = source;
        frame = now;
        // Goes up with every new copy attempt and is sent with the texture call, so libraries fed
        // from one copy are sent the same number.
        ++serial;
        source->GetDesc(&desc);
        const std::size_t bytes = PackedImageBytes(desc.Width, desc.Height, desc.Format);
        ID3D11Device* device = nullptr;
        source->GetDevice(&device);
        if (device != this->device) reader.Release();  // a staging texture serves its own device only
        this->device = device;
        ID3D11DeviceContext* context = nullptr;
        if (device) device->GetImmediateContext(&context);
        // The process id in the name keeps two running Tavrins from reserving the same area.
        static const std::string prefix = "Local\\TavrinImageFeed-" + std::to_string(GetCurrentProcessId());
        // The order matters: the area must be reserved before Data() and Size() are taken for the
        // read. A byte size of 0, or any failing step, leaves ok false and the feed is then sent
        // without pixels.
        ok = bytes && device && context && area.Reserve(prefix.c_str(), bytes) &&
             reader.Read(device, context, source, area.Data(), area.Size());
        // GetImmediateContext and GetDevice each added a reference, which is given back here
        // whether or not the copy worked.
        if (context) context->Release();
        if (device) device->Release();
        return ok;
    }
};
ImageFeedCopy& TheImageFeed() {
    static ImageFeedCopy feed;
    return feed;
}

// One log line from the child: the numbers, then the two texts' bytes.
struct LogRecordHeader {
    // Five 32-bit fields make 20 bytes with no padding; the child must write the same layout.
    std::int32_t level, category, line;
    std::uint32_t sourceBytes, textBytes;
};
// Applies to each of the two texts on its own, and is checked before any buffer is sized from the
// header.
constexpr std::uint32_t kMaxLogTextBytes = 8192;

// Fills the whole buffer or returns false. One ReadFile on a pipe may bring fewer bytes than
// asked, so it loops; it also fails once the write end is closed and the pipe is empty. Zero bytes
// succeed at once, which an empty log text relies on.
bool ReadExactly(HANDLE pipe, void* out, std::uint32_t bytes) {
    auto* at = static_cast<std::uint8_t*>(out);
    while (bytes) {
        DWORD got = 0;
        if (!ReadFile(pipe, at, bytes, &got, nullptr) || got == 0) return false;
        at += got;
        bytes -= got;
    }
    return true;
}
}  // namespace

// ------------------------------------------------------------------ lifetime

BlockProxy* BlockProxy::Start(const char* loadPath, const char* originalPath, std::string* failure) {
    // Takes the lowest free slot; the destructor frees it again. On success the caller owns the
    // proxy, on failure it gets nullptr and a text in `failure`, which must not be null.
    int slot = 0;
    while (slot < kMaxLibraries && g_blockProxies[slot]) ++slot;
    if (slot == kMaxLibraries) {
        *failure = "Too many libraries run isolated at once (" + std::to_string(kMaxLibraries) + ").";
        return nullptr;
    }
    auto* proxy = new BlockProxy();
    proxy->slot_ = slot;
    g_blockProxies[slot] = proxy;
    // The destructor cleans up whatever part of the launch was done, so each failure path from
    // here on only has to delete the proxy.
    if (!proxy->Launch(failure)) {
        delete proxy;
        return nullptr;
    }
    PayloadWriter& w = proxy->Begin();
    w.PutText(loadPath);
    w.PutText(originalPath ? originalPath : loadPath);
    // The hello goes straight to the channel instead of through Answer: it gets the fixed start
    // limit rather than the hang limit, and a failure comes back as text instead of a fault
    // report.
    const ProxyChannel::Result result = proxy->channel_.Call(kProxyHello, w.Data(), w.Size(), kStartLimitMs,
                                                             proxy->child_, &proxy->answer_, &proxy->refused_);
    std::uint32_t loaded = 0;
    std::uint64_t exported = 0;
    const char* loadFailure = nullptr;
    PayloadReader r = proxy->Reader();
    // The fields must be read in the order the child wrote them: loaded flag, exported entry
    // points, failure text. An answer too short for all three counts as no start at all.
    if (result != ProxyChannel::Result::Answered || !r.Get(&loaded) || !r.Get(&exported) || !r.GetText(&loadFailure)) {
        *failure = "tavrin-blockhost.exe did not start the block.";
        delete proxy;
        return nullptr;
    }
    // The child answered but could not load the library, so its own reason is passed on, made
    // valid UTF-8 first because it comes from the other process.
    if (!loaded) {
        *failure = ValidUtf8(loadFailure, std::strlen(loadFailure));
        delete proxy;
        return nullptr;
    }
    proxy->exported_ = exported;
    return proxy;
}

// Makes the channel, then the child suspended, then its job and handles, and only then lets it
// run. When it returns false, what was already made stays in the members for the destructor to
// undo.
bool BlockProxy::Launch(std::string* failure) {
    if (!channel_.Create()) {
        *failure = "The shared memory for the block's process could not be made.";
        return false;
    }
    // Built on the channel's name, so the frame area is named after the same proxy as its channel.
    framePrefix_ = channel_.Name() + "-frame";
    const std::wstring program = ChildProgramPath();
    // The quotes keep a path with spaces in one argument. The string is not const because
    // CreateProcessW may write into the command line it is given.
    std::wstring commandLine = L"\"" + program + L"\" --channel " + Utf8ToWide(channel_.Name());
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info = {};
    // Nothing of Tavrin's is inherited: what the child needs is handed over below.
    if (!CreateProcessW(program.c_str(), &commandLine[0], nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr, nullptr,
                        &startup, &info)) {
        *failure = "tavrin-blockhost.exe could not be started (error " + std::to_string(GetLastError()) +
                   "); it belongs beside tavrin.exe.";
        return false;
    }
    child_ = info.hProcess;
    childId_ = info.dwProcessId;
    // Done while the child is still suspended, so none of its code runs outside the job. Without a
    // job the launch goes on regardless.
    if (HANDLE job = ChildJob()) AssignProcessToJobObject(job, child_);
    // The child learns of Tavrin's end through this handle even when no job
    // can end it, and speaks its log lines into the pipe.
    HANDLE logWrite = nullptr;
    // These are handle values in the child's table; they mean nothing in this process and must not
    // be closed here.
    HANDLE parentInChild = nullptr, logInChild = nullptr;
    const bool handedOver =
        CreatePipe(&logRead_, &logWrite, nullptr, 0) &&
        DuplicateHandle(GetCurrentProcess(), GetCurrentProcess(), child_, &parentInChild, SYNCHRONIZE, FALSE, 0) &&
        DuplicateHandle(GetCurrentProcess(), logWrite, child_, &logInChild, 0, FALSE, DUPLICATE_SAME_ACCESS);
    // Tavrin's own write end has to go, whether or not the handover worked. While it stayed open
    // the pipe would not break at the child's end, and the log thread would wait in ReadFile.
    if (logWrite) CloseHandle(logWrite);
    // Sent as two 64-bit numbers, the parent first and the log pipe second. They must be in the
    // status area before ResumeThread, so that the child finds them when it starts running.
    std::uint64_t handles[2] = {reinterpret_cast<std::uintptr_t>(parentInChild), reinterpret_cast<std::uintptr_t>(logInChild)};
    std::memcpy(channel_.Status(), handles, sizeof handles);
    ResumeThread(info.hThread);
    CloseHandle(info.hThread);
    if (!handedOver) {
        *failure = "The block's process could not be given its handles.";
        return false;
    }
    // The thread works on this object through `this`, which is why the destructor waits for it
    // before closing the pipe.
    logThread_ = CreateThread(nullptr, 0, &BlockProxy::LogThread, this, 0, nullptr);
    return true;
}

// The order is child, log thread, pipe, process handle: the child's end breaks the pipe, the
// broken pipe ends the thread, and only then is the handle it reads from closed.
BlockProxy::~BlockProxy() {
    if (child_) {
        // A child that has failed gets no grace time. Any other gets kEndWaitMs to leave by itself
        // and is then terminated.
        if (WaitForSingleObject(child_, failed_ ? 0 : kEndWaitMs) != WAIT_OBJECT_0) TerminateProcess(child_, 1);
        WaitForSingleObject(child_, kEndWaitMs);
    }
    if (logThread_) {
        // The pipe breaks when the child has ended; the thread ends with it.
        if (WaitForSingleObject(logThread_, kEndWaitMs) != WAIT_OBJECT_0) CancelSynchronousIo(logThread_);
        // Waits again because a cancelled read only makes the thread return from ReadFile; it
        // still has to leave ReadLogPipe.
        WaitForSingleObject(logThread_, kEndWaitMs);
        CloseHandle(logThread_);
    }
    if (logRead_) CloseHandle(logRead_);
    if (child_) CloseHandle(child_);
    if (upload_) upload_->Release();
    if (slot_ >= 0) g_blockProxies[slot_] = nullptr;
}

// Call it only after Start has succeeded, since exported_ is filled from the hello's answer.
void BlockProxy::Bind(BlockApiTable* api) { BindProxyThunks(slot_, exported_, api); }

// ------------------------------------------------------------------ the log

DWORD WINAPI BlockProxy::LogThread(void* self) {
    static_cast<BlockProxy*>(self)->ReadLogPipe();
    return 0;
}

// Runs on the log thread until the pipe breaks or a record is malformed. The two strings live
// outside the loop so that their memory is reused from line to line.
void BlockProxy::ReadLogPipe() {
    std::string source, text;
    for (;;) {
        LogRecordHeader header;
        if (!ReadExactly(logRead_, &header, sizeof header)) return;
        // A child that says more than a line can hold is broken: stop listening.
        if (header.sourceBytes > kMaxLogTextBytes || header.textBytes > kMaxLogTextBytes) return;
        source.resize(header.sourceBytes);
        text.resize(header.textBytes);
        if (!ReadExactly(logRead_, &source[0], header.sourceBytes) || !ReadExactly(logRead_, &text[0], header.textBytes))
            return;
        // The pointer is copied first, so the test and the call use the same one even if the host
        // changes it in between. The host's callback runs on this thread, not on the one that set
        // it. Without a callback the line is read and dropped, which keeps the pipe from filling
        // up.
        if (BlockLogCallbackFn callback = logCallback_)
            callback(header.level, header.category, source.c_str(), header.line, text.c_str());
    }
}

// ------------------------------------------------------------------ calls

PayloadWriter& BlockProxy::Begin() {
    // One writer serves all calls, so a payload must be queued or sent before the next Begin wipes
    // it.
    writer_.Clear();
    return writer_;
}

int BlockProxy::Queue(std::uint16_t code) {
    // A return of 1 says only that the call was put in the queue, not that the block ran or
    // accepted it. A fault it causes shows up at a later round trip.
    if (failed_) return 0;
    if (channel_.Queue(code, writer_.Data(), writer_.Size())) return 1;
    // The request area is full: what is queued goes now, then this call.
    if (!Ping()) return 0;
    // The area is empty by now; a payload that still does not fit can never be queued, and the
    // call is dropped with 0.
    return channel_.Queue(code, writer_.Data(), writer_.Size()) ? 1 : 0;
}

// Ping leaves the call being built alone: Queue sends what is queued with it
// and then queues that call.
bool BlockProxy::Ping() { return Send(kProxyMeasure, nullptr, 0, "a queued call", 0); }

bool BlockProxy::Answer(std::uint16_t code, const char* entryPoint, unsigned long extraMs) {
    // What is queued goes first when this call would not fit beside it.
    if (!failed_ && !channel_.Fits(writer_.Size()) && channel_.Queued() > 0 && !Ping()) return false;
    return Send(code, writer_.Data(), writer_.Size(), entryPoint, extraMs);
}

bool BlockProxy::Send(std::uint16_t code, const void* payload, std::uint32_t size, const char* entryPoint,
                      unsigned long extraMs) {
    // The way to the child for every round trip after the hello. It stops at once on a failed
    // proxy, so a fault is recorded only the first time.
    if (failed_) return false;
    const DWORD limit = CallLimitMs();
    // INFINITE is the largest DWORD, so adding to it would wrap: with 30000 extra it would become
    // 29999 ms. A limit of 5000 ms with the same extra becomes 35000.
    const ProxyChannel::Result result = channel_.Call(code, payload, size, limit == INFINITE ? INFINITE : limit + extraMs,
                                                      child_, &answer_, &refused_);
    ++roundTrips_;
    if (result == ProxyChannel::Result::Answered) return true;
    Fail(result, entryPoint);
    return false;
}

void BlockProxy::Fail(ProxyChannel::Result result, const char* entryPoint) {
    // Set before anything else; from here on Queue and Send return without touching the channel.
    failed_ = true;
    fault_ = FaultReport();
    fault_.entryPoint = entryPoint;
    fault_.hangLimitSeconds = BlockGuard::HangLimitSeconds();
    // A hung child will not end by itself, so it is terminated, and its status area is not
    // consulted because the cause is already known.
    if (result == ProxyChannel::Result::TimedOut) {
        fault_.code = kHangFaultCode;
        TerminateProcess(child_, 1);
        return;
    }
    // The child's filter writes its record before the process ends.
    WaitForSingleObject(child_, kEndWaitMs);
    ProxyFaultRecord record;
    // The fault record takes up the last bytes of the status area, while Launch put the two
    // handles at its start. It is copied out so that the checks below work on bytes the child can
    // no longer change.
    std::memcpy(&record, channel_.Status() + ProxyChannel::kStatusBytes - sizeof record, sizeof record);
    if (record.written == ProxyFaultRecord::kWritten) {
        fault_.code = record.code;
        fault_.blockThread = record.blockThread != 0;
        // The name comes from another process and may lack its zero; without this strlen could run
        // past the array.
        record.module[sizeof record.module - 1] = '\0';
        fault_.addressModule = ValidUtf8(record.module, std::strlen(record.module));
        fault_.addressOffset = record.offset;
        return;
    }
    // No record was written, so all there is to report is that the process ended, and with which
    // exit code. A child that is somehow still running is terminated first.
    DWORD exitCode = 0;
    if (WaitForSingleObject(child_, 0) != WAIT_OBJECT_0) TerminateProcess(child_, 1);
    GetExitCodeProcess(child_, &exitCode);
    fault_.processEnded = true;
    fault_.exitCode = exitCode;
}

// An answer too short for a number gives 0, so the caller cannot tell that from a 0 the block
// returned.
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
    // Both sides are counted in whole units: 20 bytes of 2-byte units are 10 units, and a buffer
    // for 4 takes 8 bytes. No zero is added when the text is cut. With a null `out` the result is
    // still returned.
    if (out) std::memcpy(out, bytes, std::min<std::size_t>(n / unitBytes, units) * unitBytes);
    return result;
}

int BlockProxy::TextAnswer(char* out, std::size_t capacity) { return BufferAnswer(out, capacity, 1); }

int BlockProxy::WideAnswer(BlockWideChar* out, std::size_t capacity) {
    return BufferAnswer(out, capacity, sizeof(BlockWideChar));
}

// The shared path of the getters that look a text up by id. `capacity` must be what the host's
// buffer truly holds, as it is the only bound on the copy; on failure the buffer is left
// untouched.
int BlockProxy::TextGetter(std::uint16_t code, const char* name, char* out, std::size_t capacity, const char* id) {
    Begin().PutText(id);
    return Answer(code, name) ? TextAnswer(out, capacity) : 0;
}

int BlockProxy::IdGetter(std::uint16_t code, const char* name, const char* id) {
    Begin().PutText(id);
    return Answer(code, name) ? IntAnswer() : 0;
}

// ------------------------------------------------------------------ entry points

namespace {
// The slot of an entry point, which is its call code.
enum Slot : std::uint16_t {
// Each name in the list becomes an enumerator counted from 0, so the order of the list is the
// numbering on the channel and both ends must agree on it.
#define TAVRIN_SLOT_CODE(name) k##name,
    TAVRIN_BLOCK_ENTRY_POINTS(TAVRIN_SLOT_CODE)
#undef TAVRIN_SLOT_CODE
};
}  // namespace

// Sends what the writer holds, so Begin must come first. The name is also turned into text for the
// fault report.
#define TAVRIN_CALL(name) Answer(k##name, #name)

int BlockProxy::MorvaneCreate(const char* options) {
    Begin().PutText(options);
    return TAVRIN_CALL(MorvaneCreate) ? IntAnswer() : 0;
}

// Waits for the answer instead of queueing, so the child has been told to release before the
// destructor starts its wait. A failure has nobody to go to and is ignored.
void BlockProxy::MorvaneRelease() {
    Begin();
    TAVRIN_CALL(MorvaneRelease);
}

int BlockProxy::MorvaneInitRenderDeviceD3D11(ID3D11Device* device, ID3D11DeviceContext* context) {
    // Kept for DeliverFrame, which copies finished frames with it.
    context_ = context;
    // The child makes its own device on the adapter the host's device is on.
    LUID adapter = {};
    IDXGIDevice* dxgi = nullptr;
    if (device && SUCCEEDED(device->QueryInterface(__uuidof(IDXGIDevice), reinterpret_cast<void**>(&dxgi)))) {
        IDXGIAdapter* a = nullptr;
        DXGI_ADAPTER_DESC desc = {};
        // If any step of the lookup fails, the LUID stays zero and the call is sent all the same.
        if (SUCCEEDED(dxgi->GetAdapter(&a)) && SUCCEEDED(a->GetDesc(&desc))) adapter = desc.AdapterLuid;
        if (a) a->Release();
        dxgi->Release();
    }
    PayloadWriter& w = Begin();
    // A pointer means nothing in the other process, so only whether it was null goes over.
    w.Put<std::uint32_t>(device ? 1 : 0);
    w.Put<std::uint32_t>(context ? 1 : 0);
    w.Put(adapter.LowPart);
    w.Put(adapter.HighPart);
    // Making the child's device is Tavrin's work, not the block's: it does not count against the block.
    return Answer(kMorvaneInitRenderDeviceD3D11, "MorvaneInitRenderDeviceD3D11", kStartLimitMs) ? IntAnswer() : 0;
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

// Nothing comes back from this call, so it is queued and costs no round trip of its own; the next
// awaited call carries it along.
void BlockProxy::MorvanePurgeVRAMPool() {
    Begin();
    Queue(kMorvanePurgeVRAMPool);
}

void BlockProxy::MorvaneSetCurrentDocumentHandle(int documentHandle) {
    Begin().Put<std::int32_t>(documentHandle);
    Queue(kMorvaneSetCurrentDocumentHandle);
}

int BlockProxy::MorvaneGetCurrentDocumentHandle() {
    Begin();
    return TAVRIN_CALL(MorvaneGetCurrentDocumentHandle) ? IntAnswer() : 0;
}

void BlockProxy::MorvaneResetState() {
    Begin();
    Queue(kMorvaneResetState);
}

// Queued, so the time can travel in the same round trip as the render that follows it.
void BlockProxy::MorvaneSetTime(double time, double frameDuration) {
    PayloadWriter& w = Begin();
    w.Put(time);
    w.Put(frameDuration);
    Queue(kMorvaneSetTime);
}

int BlockProxy::MorvaneRenderFrameToRenderTarget(ID3D11Texture2D* texture, ID3D11RenderTargetView* rtv) {
    // Checked here as well as in Send, to spare a failed proxy the work of reserving a frame area.
    if (failed_) return 0;
    D3D11_TEXTURE2D_DESC desc = {};
    if (texture) texture->GetDesc(&desc);
    std::size_t bytes = texture ? PackedImageBytes(desc.Width, desc.Height, desc.Format) : 0;
    // Without an area the render call is still made, with an empty name, and the block's result is
    // returned although no pixels arrive.
    if (bytes && !frame_.Reserve(framePrefix_.c_str(), bytes)) bytes = 0;
    PayloadWriter& w = Begin();
    w.Put<std::uint32_t>(texture ? 1 : 0);
    w.Put<std::uint32_t>(rtv ? 1 : 0);
    w.Put<std::uint32_t>(desc.Width);
    w.Put<std::uint32_t>(desc.Height);
    w.Put<std::uint32_t>(desc.Format);
    w.PutText(bytes ? frame_.Name().c_str() : "");
    if (!TAVRIN_CALL(MorvaneRenderFrameToRenderTarget)) return 0;
    PayloadReader r = Reader();
    std::int32_t result = 0;
    std::uint32_t written = 0;
    if (!r.Get(&result) || !r.Get(&written)) return 0;
    // Pixels are copied only if the child says it wrote them and an area was there to hold them;
    // otherwise the host's target keeps what it had.
    if (written && bytes) DeliverFrame(texture, desc);
    return result;
}

// The frame transport, Tavrin's end: the child leaves the pixels in `frame_`,
// named in the render call, and they are copied into the host's target here.
// Where textures can be shared between processes (Windows), a shared texture
// behind a keyed mutex can take the area's place in the call and this copy's.
void BlockProxy::DeliverFrame(ID3D11Texture2D* texture, const D3D11_TEXTURE2D_DESC& desc) {
    ID3D11DeviceContext* context = context_;
    ID3D11Device* device = nullptr;
    // With no context from the host, the target's own device supplies one. Only this borrowed pair
    // is released below; the host's context is not.
    if (!context) {
        texture->GetDevice(&device);
        if (device) device->GetImmediateContext(&context);
    }
    if (context) Upload(context, texture, desc);
    if (device) {
        if (context) context->Release();
        device->Release();
    }
}

// Through a dynamic texture the driver can hand out afresh every frame: an
// update straight into the target would wait for the GPU to let go of it.
void BlockProxy::Upload(ID3D11DeviceContext* context, ID3D11Texture2D* target, const D3D11_TEXTURE2D_DESC& desc) {
    // The upload texture is kept from frame to frame and made anew only when the size or format
    // changes.
    if (!upload_ || uploadDesc_.Width != desc.Width || uploadDesc_.Height != desc.Height ||
        uploadDesc_.Format != desc.Format) {
        if (upload_) upload_->Release();
        upload_ = nullptr;
        ID3D11Device* device = nullptr;
        context->GetDevice(&device);
        // Starts from the target's description so that size and format match for the copy, then
        // becomes a single-level, single-layer texture, since Direct3D allows a dynamic texture
        // just one subresource and demands a bind flag on it.
        uploadDesc_ = desc;
        uploadDesc_.MipLevels = 1;
        uploadDesc_.ArraySize = 1;
        uploadDesc_.Usage = D3D11_USAGE_DYNAMIC;
        uploadDesc_.BindFlags = D3D11_BIND_SHADER_RESOURCE;
        uploadDesc_.CPUAccessFlags = D3D11_CPU_ACCESS_WRITE;
        uploadDesc_.MiscFlags = 0;
        if (device && FAILED(device->CreateTexture2D(&uploadDesc_, nullptr, &upload_))) upload_ = nullptr;
        if (device) device->Release();
    }
    const std::size_t rowBytes = std::size_t(desc.Width) * PixelBytes(desc.Format);
    D3D11_MAPPED_SUBRESOURCE mapped = {};
    // If the dynamic texture cannot be made or mapped, the frame takes the slower direct update,
    // so it still arrives.
    if (!upload_ || FAILED(context->Map(upload_, 0, D3D11_MAP_WRITE_DISCARD, 0, &mapped))) {
        context->UpdateSubresource(target, 0, nullptr, frame_.Data(), static_cast<UINT>(rowBytes), 0);
        return;
    }
    // The area's rows lie back to back, while the driver may pad its own. At 1920 pixels of 4
    // bytes a row has 7680 bytes; with a RowPitch of 8192, row 2 is read at 15360 and written at
    // 16384.
    for (UINT y = 0; y < desc.Height; ++y)
        std::memcpy(static_cast<std::uint8_t*>(mapped.pData) + std::size_t(y) * mapped.RowPitch,
                    frame_.Data() + y * rowBytes, rowBytes);
    // Must come before the copy: the GPU may not use a texture that is still mapped.
    context->Unmap(upload_, 0);
    context->CopySubresourceRegion(target, 0, 0, 0, 0, upload_, 0, nullptr);
}

int BlockProxy::MorvaneGetLayerGUID(char* out, int layerIndex) {
    Begin().Put<std::int32_t>(layerIndex);
    // The host passes no size with this buffer, so the fixed size agreed for layer GUIDs bounds
    // the copy.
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
    // Both fields are read before the host's number is touched, so a short answer changes nothing.
    if (!r.Get(&result) || !r.Get(&got)) return 0;
    if (value) *value = got;
    return result;
}
}  // namespace

int BlockProxy::MorvaneGetLayerDuration(double* seconds, const char* guid) {
    PayloadWriter& w = Begin();
    w.Put<std::uint32_t>(seconds ? 1 : 0);
    // The host's present value goes over and comes back if the block does not write: 5.0 stays
    // 5.0. The flag before it tells a null pointer from a real 0.0.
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
    // Lists of choices have a buffer size of their own, unlike the other text getters here.
    return TextGetter(kMorvaneGetPropertyEnumsById, "MorvaneGetPropertyEnumsById", out, kBlockEnumListBufferSize, id);
}
int BlockProxy::MorvaneGetPropertyValueById(char* out, const char* id) {
    return TextGetter(kMorvaneGetPropertyValueById, "MorvaneGetPropertyValueById", out, kBlockTextBufferSize, id);
}

int BlockProxy::MorvaneSetPropertyValueById(const char* value, const char* id) {
    PayloadWriter& w = Begin();
    w.PutText(value);
    w.PutText(id);
    // The 1 returned means queued; whether the block took the value is not known here.
    return Queue(kMorvaneSetPropertyValueById);
}

int BlockProxy::MorvaneGetPropertyRangeById(float* minimum, float* maximum, const char* id) {
    PayloadWriter& w = Begin();
    // Null pointers are sent as 0 with no flag, unlike the duration getters; each is checked again
    // before the answer is written.
    w.Put(minimum ? *minimum : 0.0f);
    w.Put(maximum ? *maximum : 0.0f);
    w.PutText(id);
    if (!TAVRIN_CALL(MorvaneGetPropertyRangeById)) return 0;
    PayloadReader r = Reader();
    std::int32_t result = 0;
    float low = 0, high = 0;
    // All three fields must be present before either bound is written, so the host never gets one
    // new bound beside an old one.
    if (!r.Get(&result) || !r.Get(&low) || !r.Get(&high)) return 0;
    if (minimum) *minimum = low;
    if (maximum) *maximum = high;
    return result;
}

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

void BlockProxy::MorvaneSetPropertyDX11TextureSRVValueById(ID3D11Texture2D* texture, ID3D11ShaderResourceView* srv,
                                                            const char* id) {
    // Comes before the feed is prepared, so a failed proxy does not cause a GPU readback.
    if (failed_) return;
    ImageFeedCopy& feed = TheImageFeed();
    const bool pixels = texture && feed.Prepare(texture);
    PayloadWriter& w = Begin();
    w.Put<std::uint32_t>(texture ? 1 : 0);
    w.Put<std::uint32_t>(srv ? 1 : 0);
    // Without pixels the size and format go over as 0 and the area name as an empty text, but the
    // call is still queued.
    w.Put<std::uint32_t>(pixels ? feed.desc.Width : 0);
    w.Put<std::uint32_t>(pixels ? feed.desc.Height : 0);
    w.Put<std::uint32_t>(pixels ? static_cast<std::uint32_t>(feed.desc.Format) : 0u);
    w.Put<std::uint64_t>(feed.serial);
    w.PutText(pixels ? feed.area.Name().c_str() : "");
    w.PutText(id);
    Queue(kMorvaneSetPropertyDX11TextureSRVValueById);
}

int BlockProxy::MorvaneIsPropertyActiveInLayer(const char* id, const char* layerGuid) {
    PayloadWriter& w = Begin();
    w.PutText(id);
    w.PutText(layerGuid);
    return TAVRIN_CALL(MorvaneIsPropertyActiveInLayer) ? IntAnswer() : 0;
}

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
    // A count of -1 gives 0 floats and 70000 gives 65536. The callers send the original count
    // separately, so it can be larger than the number of floats that went over.
    const std::size_t n = values && count > 0 ? std::min<std::size_t>(std::size_t(count), kMaxFloatArray) : 0;
    w.Put<std::uint32_t>(values ? 1 : 0);
    w.PutBytes(values, n * sizeof(float));
}
}  // namespace

int BlockProxy::MorvaneSetFloatArrayPropertyValueByIndex(const float* values, int index, int count) {
    PayloadWriter& w = Begin();
    PutFloats(w, values, count);
    w.Put<std::int32_t>(index);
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
    // The host's count bounds the copy, whatever length the answer has; a count of zero or less
    // copies nothing.
    return BufferAnswer(out, count > 0 ? std::size_t(count) : 0, sizeof(float));
}

std::uint32_t BlockProxy::MorvaneGetVersion() {
    Begin();
    if (!TAVRIN_CALL(MorvaneGetVersion)) return 0;
    // Read as unsigned instead of through IntAnswer, which would treat it as a signed number.
    std::uint32_t version = 0;
    PayloadReader r = Reader();
    return r.Get(&version) ? version : 0;
}

std::uint64_t BlockProxy::MorvaneGetVRAMUsage() {
    Begin();
    if (!TAVRIN_CALL(MorvaneGetVRAMUsage)) return 0;
    std::uint64_t bytes = 0;
    PayloadReader r = Reader();
    return r.Get(&bytes) ? bytes : 0;
}

int BlockProxy::GetCreatorsString(char* buffer, int size) {
    // A size of 100000 is asked for as 65536, while the copy back is still bounded by the size the
    // host gave. A negative size goes over as it is, but nothing is copied for it.
    Begin().Put<std::int32_t>(std::min(size, kMaxCreatorsBuffer));
    return TAVRIN_CALL(GetCreatorsString) ? TextAnswer(buffer, size > 0 ? std::size_t(size) : 0) : 0;
}

int BlockProxy::MorvaneHasExposedPropertiesChanged() {
    Begin();
    return TAVRIN_CALL(MorvaneHasExposedPropertiesChanged) ? IntAnswer() : 0;
}

void BlockProxy::MorvaneSetLogCallbackC(BlockLogCallbackFn callback) {
    // The child hands the block a callback of its own that speaks into the
    // pipe; the lines reach this one here.
    logCallback_ = callback;
    // The child is told only whether there is a callback, since the function's address is of no
    // use in its process.
    Begin().Put<std::uint32_t>(callback ? 1 : 0);
    Queue(kMorvaneSetLogCallbackC);
}
