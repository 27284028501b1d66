// What the end-to-end tests need beyond xdotool, as a shortcut or a taskbar
// would do it:
//   wintool launch-minimised PROGRAM [ARGS...]  start PROGRAM minimised without
//                                               activation; exit with its code
//   wintool syscommand TITLE minimise|restore   what a taskbar click sends
//   wintool message-text TITLE                  print the text (UTF-8) of the message
//                                               box with this title (exit 1: none shown)
//   wintool edit-text TITLE                     print the text (UTF-8) of the first edit
//                                               field of the window with this title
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
    const WPARAM command = std::strcmp(what, "minimise") == 0 ? SC_MINIMIZE
                           : std::strcmp(what, "close") == 0  ? SC_CLOSE
                                                               : SC_RESTORE;
    PostMessageA(window, WM_SYSCOMMAND, command, 0);
    return 0;
}
struct MessageSearch {
    const char* title;
    std::string text;
    bool found;
};

BOOL CALLBACK CollectStatic(HWND child, LPARAM data) {
    char className[32] = {};
    GetClassNameA(child, className, sizeof className);
    if (lstrcmpiA(className, "Static") != 0) return TRUE;
    // As UTF-8, so a path in any script reads back as it was typed.
    wchar_t text[2048] = {};
    GetWindowTextW(child, text, 2048);
    char utf8[8192] = {};
    WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8, sizeof utf8, nullptr, nullptr);
    auto* search = reinterpret_cast<MessageSearch*>(data);
    if (utf8[0]) search->text += utf8;
    return TRUE;
}

BOOL CALLBACK FindMessageBox(HWND window, LPARAM data) {
    auto* search = reinterpret_cast<MessageSearch*>(data);
    char className[32] = {}, title[256] = {};
    GetClassNameA(window, className, sizeof className);
    GetWindowTextA(window, title, sizeof title);
    if (std::strcmp(className, "#32770") != 0 || std::strcmp(title, search->title) != 0 || !IsWindowVisible(window))
        return TRUE;
    search->found = true;
    EnumChildWindows(window, CollectStatic, data);
    return FALSE;
}

int MessageText(const char* title) {
    MessageSearch search = {title, std::string(), false};
    EnumWindows(FindMessageBox, reinterpret_cast<LPARAM>(&search));
    if (!search.found) return 1;
    std::printf("%s\n", search.text.c_str());
    return 0;
}

BOOL CALLBACK FindEdit(HWND child, LPARAM data) {
    char className[32] = {};
    GetClassNameA(child, className, sizeof className);
    if (lstrcmpiA(className, "Edit") != 0 || !IsWindowVisible(child)) return TRUE;
    *reinterpret_cast<HWND*>(data) = child;
    return FALSE;
}

// The text of the first visible edit field of the window with this title, as
// UTF-8: what a person has typed into a dialog so far.
int EditText(const char* title) {
    HWND window = FindWindowA(nullptr, title);
    HWND edit = nullptr;
    if (window) EnumChildWindows(window, FindEdit, reinterpret_cast<LPARAM>(&edit));
    if (!edit) return 1;
    wchar_t text[4096] = {};
    SendMessageW(edit, WM_GETTEXT, 4096, reinterpret_cast<LPARAM>(text));
    char utf8[16384] = {};
    WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8, sizeof utf8, nullptr, nullptr);
    std::printf("%s\n", utf8);
    return 0;
}

// The clipboard's text, as UTF-8: what a "Copy" put there.
int ClipboardText() {
    if (!OpenClipboard(nullptr)) return 1;
    int result = 1;
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        if (const auto* text = static_cast<const wchar_t*>(GlobalLock(data))) {
            char utf8[16384] = {};
            WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8, sizeof utf8 - 1, nullptr, nullptr);
            std::printf("%s\n", utf8);
            GlobalUnlock(data);
            result = 0;
        }
    }
    CloseClipboard();
    return result;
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
// The foreground window's title, "" when there is none: whether keys typed now reach a window at all.
int Foreground() {
    char title[256] = "";
    if (HWND window = GetForegroundWindow()) GetWindowTextA(window, title, sizeof title);
    std::printf("%s\n", title);
    return 0;
}
}  // namespace

int main(int argc, char** argv) {
    if (argc >= 3 && std::strcmp(argv[1], "launch-minimised") == 0) return LaunchMinimised(argc, argv);
    if (argc == 4 && std::strcmp(argv[1], "syscommand") == 0) return SysCommand(argv[2], argv[3]);
    if (argc == 3 && std::strcmp(argv[1], "message-text") == 0) return MessageText(argv[2]);
    if (argc == 4 && std::strcmp(argv[1], "export-value") == 0) return ExportValue(argv[2], argv[3]);
    if (argc == 3 && std::strcmp(argv[1], "edit-text") == 0) return EditText(argv[2]);
    if (argc == 2 && std::strcmp(argv[1], "clipboard-text") == 0) return ClipboardText();
    if (argc == 2 && std::strcmp(argv[1], "foreground") == 0) return Foreground();
    if (argc == 2 && std::strcmp(argv[1], "crash") == 0) {
        volatile int* nowhere = nullptr;
        *nowhere = 1;
        return 0;
    }
    std::fprintf(stderr, "usage: wintool launch-minimised PROGRAM [ARGS...] | syscommand TITLE minimise|restore |\n"
                         "       message-text TITLE | edit-text TITLE | export-value FILE NAME | foreground | crash\n");
    return 2;
}
