// What the end-to-end tests need beyond xdotool, as a shortcut or a taskbar
// would do it:
//   wintool launch-minimised PROGRAM [ARGS...]  start PROGRAM minimised without
//                                               activation; exit with its code
//   wintool syscommand TITLE minimise|restore   what a taskbar click sends
//   wintool export-value FILE NAME              print the 32-bit value FILE
//                                               exports as NAME
//   wintool crash                               fault on purpose (the test of
//                                               the prefix's crash handling)
#include <cstdio>
#include <cstring>
#include <string>

#include <windows.h>

namespace {
int LaunchMinimised(int argc, char** argv) {
    std::string commandLine;
    for (int i = 2; i < argc; ++i) {
        if (i > 2) commandLine += ' ';
        commandLine += '"';
        commandLine += argv[i];
        commandLine += '"';
    }
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOWMINNOACTIVE;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessA(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process)) {
        std::fprintf(stderr, "could not start %s\n", commandLine.c_str());
        return 2;
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 1;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return static_cast<int>(code);
}

int SysCommand(const char* title, const char* what) {
    HWND window = FindWindowA(nullptr, title);
    if (!window) {
        std::fprintf(stderr, "no window titled %s\n", title);
        return 2;
    }
    const WPARAM command = std::strcmp(what, "minimise") == 0 ? SC_MINIMIZE : SC_RESTORE;
    PostMessageA(window, WM_SYSCOMMAND, command, 0);
    return 0;
}
int ExportValue(const char* file, const char* name) {
    HMODULE module = LoadLibraryExA(file, nullptr, DONT_RESOLVE_DLL_REFERENCES);
    if (!module) {
        std::fprintf(stderr, "cannot load %s\n", file);
        return 2;
    }
    const void* symbol = reinterpret_cast<const void*>(GetProcAddress(module, name));
    if (!symbol) {
        std::fprintf(stderr, "%s does not export %s\n", file, name);
        return 1;
    }
    DWORD value = 0;
    std::memcpy(&value, symbol, sizeof value);
    std::printf("%lu\n", static_cast<unsigned long>(value));
    return 0;
}
}  // namespace

int main(int argc, char** argv) {
    if (argc >= 3 && std::strcmp(argv[1], "launch-minimised") == 0) return LaunchMinimised(argc, argv);
    if (argc == 4 && std::strcmp(argv[1], "syscommand") == 0) return SysCommand(argv[2], argv[3]);
    if (argc == 4 && std::strcmp(argv[1], "export-value") == 0) return ExportValue(argv[2], argv[3]);
    if (argc == 2 && std::strcmp(argv[1], "crash") == 0) {
        volatile int* nowhere = nullptr;
        *nowhere = 1;
        return 0;
    }
    std::fprintf(stderr, "usage: wintool launch-minimised PROGRAM [ARGS...] | syscommand TITLE minimise|restore |\n"
                         "       export-value FILE NAME | crash\n");
    return 2;
}
