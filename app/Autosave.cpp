#include "app/Autosave.h"

#include <cwchar>

#include <shlobj.h>

#include "app/HostApp.h"
#include "app/Session.h"
#include "platform/TextConversion.h"
#include "platform/Utf8Files.h"

namespace {
constexpr std::uint64_t kEveryMs = 2000;

std::wstring AutosaveFolder() {
    wchar_t text[MAX_PATH * 2];
    // The call returns 0 for an unset variable and the size it needs when the buffer is too small,
    // so text is used only for results between the two. With room for 520 characters, a value of
    // 600 is passed over and LOCALAPPDATA is tried.
    DWORD n = GetEnvironmentVariableW(L"TAVRIN_AUTOSAVE_DIR", text, MAX_PATH * 2);
    if (n > 0 && n < MAX_PATH * 2) return text;
    n = GetEnvironmentVariableW(L"LOCALAPPDATA", text, MAX_PATH * 2);
    if (n == 0 || n >= MAX_PATH * 2) return std::wstring();
    return std::wstring(text) + L"\\Tavrin\\Autosave";
}

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// The process id in a stem's name, run-PID-TICKS; 0 when there is none.
DWORD OwnerOf(const std::wstring& stem) {
    const std::size_t at = stem.rfind(L"\\run-");
    if (at == std::wstring::npos) return 0;
    return static_cast<DWORD>(std::wcstoul(stem.c_str() + at + 5, nullptr, 10));
}

// A run's files share a stem: STEM.lock, STEM.tavrin, STEM.tavrin.saving.
// A run has ended when its lock is gone or can be deleted: a running Tavrin
// holds it open without sharing. A run killed a moment ago may still hold it
// (Wine's server closes a killed process's handles when it gets to it), so a
// lock that cannot be deleted is also taken for ended when the process that
// made it is gone, or ends within a second.
bool RunEnded(const std::wstring& stem) {
    const std::wstring lock = stem + L".lock";
    if (!Exists(lock) || DeleteFileW(lock.c_str()) != 0) return true;
    const DWORD owner = OwnerOf(stem);
    if (owner == 0 || owner == GetCurrentProcessId()) return false;
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, owner);
    if (!process) return GetLastError() == ERROR_INVALID_PARAMETER;  // no such process
    const bool ended = WaitForSingleObject(process, 1000) == WAIT_OBJECT_0;
    CloseHandle(process);
    return ended;
}

// Calls `each` with the stem of every file ending in `ending` that a run
// that ended left.
template <typename Each>
void ForEachLeftBehind(const wchar_t* ending, Each each) {
    const std::wstring folder = AutosaveFolder();
    if (folder.empty()) return;
    const std::size_t endingLength = wcslen(ending);
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((folder + L"\\run-*" + ending).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        std::wstring name = found.cFileName;
        if (name.size() <= endingLength) continue;
        // Cuts the ending off, so run-12-3400.tavrin gives the stem run-12-3400, from which the
        // names of the run's other files are built.
        name.resize(name.size() - endingLength);
        const std::wstring stem = folder + L"\\" + name;
        if (RunEnded(stem)) each(stem, found.ftLastWriteTime);
    } while (FindNextFileW(search, &found));
    FindClose(search);
}
}  // namespace

// Closes the handle but deletes nothing. Without EndCleanly the files stay, and the lock can then
// be deleted by the next start.
Autosave::~Autosave() {
    if (lock_ != INVALID_HANDLE_VALUE) CloseHandle(lock_);
}

bool Autosave::FindLeftBehind(std::string* session) {
    FILETIME newest = {};
    bool any = false;
    ForEachLeftBehind(L".tavrin", [&](const std::wstring& stem, const FILETIME& written) {
        // The first file is taken whatever its time; of two with equal times the one found first
        // stays.
        if (any && CompareFileTime(&written, &newest) <= 0) return;
        newest = written;
        *session = WideToUtf8(stem + L".tavrin");
        any = true;
    });
    return any;
}

void Autosave::ForgetLeftBehind() {
    // A run killed while it wrote its first save left only the half-written file.
    for (const wchar_t* ending : {L".tavrin", L".tavrin.saving"}) {
        ForEachLeftBehind(ending, [](const std::wstring& stem, const FILETIME&) {
            // Both names are deleted whichever ending was found. One of them may not exist; that
            // delete then fails and the result is ignored.
            DeleteFileW((stem + L".tavrin").c_str());
            DeleteFileW((stem + L".tavrin.saving").c_str());
        });
    }
}

bool Autosave::Start() {
    const std::wstring folder = AutosaveFolder();
    if (folder.empty()) return false;
    const int made = SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
    if (made != ERROR_SUCCESS && made != ERROR_ALREADY_EXISTS && made != ERROR_FILE_EXISTS) return false;
    // Process ids are used again by Windows, so the tick count keeps this run's stem apart from
    // one left by an earlier process with the same id.
    const std::wstring stem = folder + L"\\run-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                              std::to_wstring(GetTickCount64());
    // Share mode 0 is what makes another process's delete fail. Windows closes the handle when the
    // process dies, however it dies, and the lock can then be deleted.
    lock_ = CreateFileW((stem + L".lock").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                        nullptr);
    if (lock_ == INVALID_HANDLE_VALUE) return false;
    lockPath_ = WideToUtf8(stem + L".lock");
    session_ = WideToUtf8(stem + L".tavrin");
    return true;
}

void Autosave::Tick(const HostApp& host, std::uint64_t nowMs) {
    if (lock_ == INVALID_HANDLE_VALUE || nowMs - lastCheckMs_ < kEveryMs) return;
    lastCheckMs_ = nowMs;
    Session current = host.CurrentSession();
    // What lies in the show's folder stays found when the show folder moves with its autosave.
    if (!host.SessionFile().empty()) TellPathsRelative(&current, FolderOf(session_), FolderOf(host.SessionFile()));
    const std::string text = current.blocks.empty() ? std::string() : SessionToJson(current);
    if (text == lastSaved_) return;
    std::string error;
    if (text.empty()) {
        // Nothing loaded any more: nothing to bring back.
        DeleteFileW(Utf8ToWide(session_).c_str());
        lastSaved_ = text;
    } else if (WriteFileWhole(session_, text, &error)) {
        lastSaved_ = text;
    }
}

void Autosave::EndCleanly() {
    if (lock_ == INVALID_HANDLE_VALUE) return;
    // The handle must be closed before the lock is deleted, since it shares nothing, not even
    // deletion. Marking it invalid keeps the destructor from closing it twice and stops later
    // Ticks from saving.
    CloseHandle(lock_);
    lock_ = INVALID_HANDLE_VALUE;
    DeleteFileW(Utf8ToWide(session_).c_str());
    DeleteFileW(Utf8ToWide(session_ + ".saving").c_str());
    DeleteFileW(Utf8ToWide(lockPath_).c_str());
}
