// tavrin-blockhost.exe: runs one block library for Tavrin in a process of its
// own, so a block that corrupts memory, deadlocks or ends its process takes
// only this process with it. Started by Tavrin with the name of the call
// channel; ends when the block is released, or when Tavrin is gone.
#include <cstring>
#include <cwchar>
#include <string>

#include <windows.h>
#include <shellapi.h>

#include "isolation/ProxyChannel.h"
#include "blockhost/BlockServer.h"
#include "platform/TextConversion.h"

namespace {
ProxyChannel g_channel;
DWORD g_servingThread = 0;

// The block's own code may fail on any thread: say how in the status area,
// where Tavrin reads it once this process has ended, and end.
LONG WINAPI ReportFault(EXCEPTION_POINTERS* e) {
    ProxyFaultRecord record = {};
    record.code = e->ExceptionRecord->ExceptionCode;
    record.blockThread = GetCurrentThreadId() != g_servingThread;
    record.callNumber = record.blockThread ? 0u : static_cast<std::uint32_t>(g_channel.ServingCall());
    const auto address = reinterpret_cast<std::uintptr_t>(e->ExceptionRecord->ExceptionAddress);
    HMODULE module = nullptr;
    wchar_t path[MAX_PATH] = {};
    if (GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                           reinterpret_cast<LPCWSTR>(address), &module) &&
        GetModuleFileNameW(module, path, MAX_PATH)) {
        const wchar_t* name = std::wcsrchr(path, L'\\');
        name = name ? name + 1 : path;
        WideCharToMultiByte(CP_UTF8, 0, name, -1, record.module, sizeof record.module - 1, nullptr, nullptr);
        record.offset = address - reinterpret_cast<std::uintptr_t>(module);
    }
    record.written = ProxyFaultRecord::kWritten;
    std::memcpy(g_channel.Status() + ProxyChannel::kStatusBytes - sizeof record, &record, sizeof record);
    MemoryBarrier();
    TerminateProcess(GetCurrentProcess(), record.code);
    return EXCEPTION_EXECUTE_HANDLER;
}

// Ends this process when Tavrin has ended, whatever the block is doing.
DWORD WINAPI WatchParent(void* parent) {
    WaitForSingleObject(static_cast<HANDLE>(parent), INFINITE);
    TerminateProcess(GetCurrentProcess(), 0);
    return 0;
}

std::string ChannelName() {
    int count = 0;
    wchar_t** args = CommandLineToArgvW(GetCommandLineW(), &count);
    std::string name;
    for (int i = 1; args && i + 1 < count; ++i)
        if (std::wcscmp(args[i], L"--channel") == 0) name = WideToUtf8(args[i + 1]);
    if (args) LocalFree(args);
    return name;
}
}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    const std::string name = ChannelName();
    if (name.empty() || !g_channel.Open(name)) return 2;
    std::uint64_t handles[2] = {};
    std::memcpy(handles, g_channel.Status(), sizeof handles);
    HANDLE parent = reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(handles[0]));
    HANDLE logPipe = reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(handles[1]));
    if (!parent) return 2;
    CloseHandle(CreateThread(nullptr, 0, &WatchParent, parent, 0, nullptr));
    g_servingThread = GetCurrentThreadId();
    SetUnhandledExceptionFilter(&ReportFault);
    // No message boxes for a missing DLL or a failed load: Tavrin says why.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);

    BlockServer server(logPipe);
    while (!server.Finished() && g_channel.ServeOne(&BlockServer::Serve, &server, INFINITE, parent)) {
    }
    // The block's libraries are not unloaded: it may have left threads behind.
    TerminateProcess(GetCurrentProcess(), 0);
    return 0;
}
