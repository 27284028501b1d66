// An isolated library's process, Tavrin's end: starting tavrin-blockhost.exe
// in Tavrin's job, loading the library there, ending it, and reading the
// block's log lines from its pipe.
#include <cstring>
#include <string>

#include <d3d11.h>

#include "isolation/BlockProxy.h"
#include "isolation/ProxyLimits.h"
#include "isolation/ProxyThunks.h"
#include "platform/TextConversion.h"

namespace {
// Every child belongs to this job, which ends them all when Tavrin's last
// handle to it closes: when Tavrin ends, however it ends.
HANDLE ChildJob() {
    // Made once, on first use. The handle is not closed here, since closing it would end the
    // children. A failed creation is remembered as null, and Launch then goes on without a job.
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

// Cuts the running program's path after its last separator: in C:\Apps\tavrin.exe that is at index
// 7, so 8 characters stay. With no separator, npos + 1 is 0 and the bare file name remains.
std::wstring ChildProgramPath() {
    wchar_t own[MAX_PATH * 4] = {};
    const DWORD n = GetModuleFileNameW(nullptr, own, static_cast<DWORD>(std::size(own)));
    std::wstring path(own, n);
    path.resize(path.find_last_of(L"\\/") + 1);
    return path + L"tavrin-blockhost.exe";
}

// A pipe read may return fewer bytes than asked for, so this goes on until the count is met. A
// broken pipe or a read of nothing gives false; a request for zero bytes succeeds at once.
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
    int slot = 0;
    while (slot < kMaxLibraries && g_blockProxies[slot]) ++slot;
    if (slot == kMaxLibraries) {
        *failure = "Too many libraries run isolated at once (" + std::to_string(kMaxLibraries) + ").";
        return nullptr;
    }
    auto* proxy = new BlockProxy();
    proxy->slot_ = slot;
    // Registered before Launch, so the failure paths below can simply delete the proxy: the
    // destructor gives the slot back.
    g_blockProxies[slot] = proxy;
    if (!proxy->Launch(failure)) {
        delete proxy;
        return nullptr;
    }
    PayloadWriter& w = proxy->Begin();
    w.PutText(loadPath);
    w.PutText(originalPath ? originalPath : loadPath);
    const ProxyChannel::Result result = proxy->channel_.Call(kProxyHello, w.Data(), w.Size(), kProxyStartLimitMs,
                                                             proxy->child_, &proxy->answer_, &proxy->refused_);
    std::uint32_t loaded = 0;
    std::uint64_t exported = 0;
    const char* loadFailure = nullptr;
    PayloadReader r = proxy->Reader();
    // The text must be there even after a successful load; a short answer, or one without its
    // closing zero, counts as a failed start.
    if (result != ProxyChannel::Result::Answered || !r.Get(&loaded) || !r.Get(&exported) || !r.GetText(&loadFailure)) {
        *failure = "tavrin-blockhost.exe did not start the block.";
        delete proxy;
        return nullptr;
    }
    // loadFailure points into the answer's bytes, so it is copied to `failure` before the proxy is
    // deleted.
    if (!loaded) {
        *failure = ValidUtf8(loadFailure, std::strlen(loadFailure));
        delete proxy;
        return nullptr;
    }
    proxy->exported_ = exported;
    return proxy;
}

// Starts the child suspended, so that the job and the handles in the status area are dealt with
// before it runs its first instruction. On false the caller deletes the proxy, whose destructor
// cleans up whatever was made.
bool BlockProxy::Launch(std::string* failure) {
    if (!channel_.Create()) {
        *failure = "The shared memory for the block's process could not be made.";
        return false;
    }
    framePrefix_ = channel_.Name() + "-frame";
    const std::wstring program = ChildProgramPath();
    // The quotes keep a path with spaces together as one argument. CreateProcessW may write into
    // the command line, so it gets a mutable buffer.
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
    if (HANDLE job = ChildJob()) AssignProcessToJobObject(job, child_);
    // The child learns of Tavrin's end through this handle even when no job
    // can end it, and speaks its log lines into the pipe.
    HANDLE logWrite = nullptr;
    HANDLE parentInChild = nullptr, logInChild = nullptr;
    const bool handedOver =
        CreatePipe(&logRead_, &logWrite, nullptr, 0) &&
        DuplicateHandle(GetCurrentProcess(), GetCurrentProcess(), child_, &parentInChild, SYNCHRONIZE, FALSE, 0) &&
        DuplicateHandle(GetCurrentProcess(), logWrite, child_, &logInChild, 0, FALSE, DUPLICATE_SAME_ACCESS);
    // Tavrin's own write end must go: while it stayed open, the pipe would not break when the
    // child ends and the log thread would remain blocked in its read.
    if (logWrite) CloseHandle(logWrite);
    // These values mean something only in the child's handle table. Widened to 64 bits, they take
    // 16 bytes whatever the pointer size.
    std::uint64_t handles[2] = {reinterpret_cast<std::uintptr_t>(parentInChild), reinterpret_cast<std::uintptr_t>(logInChild)};
    std::memcpy(channel_.Status(), handles, sizeof handles);
    ResumeThread(info.hThread);
    CloseHandle(info.hThread);
    if (!handedOver) {
        *failure = "The block's process could not be given its handles.";
        return false;
    }
    logThread_ = CreateThread(nullptr, 0, &BlockProxy::LogThread, this, 0, nullptr);
    return true;
}

// The order matters: the child ends first, which breaks the pipe and lets the log thread finish,
// and only then are the pipe and the process handle closed. A failed proxy gets no grace period;
// others have up to 2000 ms to end by themselves.
BlockProxy::~BlockProxy() {
    if (child_) {
        if (WaitForSingleObject(child_, failed_ ? 0 : kProxyEndWaitMs) != WAIT_OBJECT_0) TerminateProcess(child_, 1);
        WaitForSingleObject(child_, kProxyEndWaitMs);
    }
    if (logThread_) {
        // The pipe breaks when the child has ended; the thread ends with it.
        if (WaitForSingleObject(logThread_, kProxyEndWaitMs) != WAIT_OBJECT_0) CancelSynchronousIo(logThread_);
        // A cancelled ReadFile makes ReadExactly return false, which ends the loop in ReadLogPipe.
        WaitForSingleObject(logThread_, kProxyEndWaitMs);
        CloseHandle(logThread_);
    }
    if (logRead_) CloseHandle(logRead_);
    if (child_) CloseHandle(child_);
    if (upload_) upload_->Release();
    if (slot_ >= 0) g_blockProxies[slot_] = nullptr;
}

void BlockProxy::Bind(BlockApiTable* api) { BindProxyThunks(slot_, exported_, api); }

RemoteLibrary* BlockProxy::StartBound(const char* loadPath, const char* originalPath, BlockApiTable* api,
                                      std::string* failure) {
    BlockProxy* proxy = Start(loadPath, originalPath, failure);
    if (proxy) proxy->Bind(api);
    return proxy;
}

// ------------------------------------------------------------------ the log

DWORD WINAPI BlockProxy::LogThread(void* self) {
    static_cast<BlockProxy*>(self)->ReadLogPipe();
    return 0;
}

// Runs on the log thread, so the callback is called there too. A record is a fixed header followed
// by as many source and text bytes as it announces.
void BlockProxy::ReadLogPipe() {
    std::string source, text;
    for (;;) {
        ProxyLogRecordHeader header;
        if (!ReadExactly(logRead_, &header, sizeof header)) return;
        // A child that says more than a line can hold is broken: stop listening.
        if (header.sourceBytes > kMaxProxyLogTextBytes || header.textBytes > kMaxProxyLogTextBytes) return;
        source.resize(header.sourceBytes);
        text.resize(header.textBytes);
        if (!ReadExactly(logRead_, &source[0], header.sourceBytes) || !ReadExactly(logRead_, &text[0], header.textBytes))
            return;
        if (BlockLogCallbackFn callback = logCallback_)
            callback(header.level, header.category, source.c_str(), header.line, text.c_str());
    }
}
