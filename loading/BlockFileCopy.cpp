/*
 * Keeps private copies of block files under the temp folder, in one folder per process and one
 * numbered folder per copy. The process folder's name carries the process id and start time, and
 * RemoveOldBlockCopies reads that name back to tell whether the owner still runs. CopyBlockFile
 * creates the folders on demand, so nothing has to be set up first. An empty path is its only sign
 * of failure.
 */
#include "loading/BlockFileCopy.h"

#include <cstdio>
#include <cstdlib>

#include <windows.h>

#include "platform/Utf8Files.h"
#include "platform/TextConversion.h"

namespace {
std::uint64_t CreationTime(HANDLE process) {
    FILETIME created, exited, kernel, user;
    if (!GetProcessTimes(process, &created, &exited, &kernel, &user)) return 0;
    // FILETIME comes as two 32-bit halves; joined, they give one number that can be compared and
    // printed.
    return (static_cast<std::uint64_t>(created.dwHighDateTime) << 32) | created.dwLowDateTime;
}

// A process is named by its id and its start: ids come back (under Wine the
// first process of a server is always 32), starts do not.
std::string ProcessFolderName(DWORD pid, std::uint64_t created) {
    return std::to_string(pid) + "-" + std::to_string(created);
}

std::string CopiesRoot() {
    wchar_t temp[MAX_PATH];
    const DWORD n = GetTempPathW(MAX_PATH, temp);
    if (n == 0 || n >= MAX_PATH) return {};
    // GetTempPathW ends its result with a backslash, so the name is appended without one.
    return WideToUtf8(temp) + "Tavrin";
}

bool StillRunning(const std::string& folderName) {
    const std::size_t dash = folderName.find('-');
    if (dash == std::string::npos) return false;
    // strtoul stops at the dash, so "32-1337" gives process id 32.
    const DWORD pid = static_cast<DWORD>(std::strtoul(folderName.c_str(), nullptr, 10));
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    if (!process) return false;
    DWORD code = 0;
    // A process that has ended can still be opened while someone holds a handle to it, hence the
    // exit code. Rebuilding the whole name then rules out a newer process that got the same id, as
    // its start time differs.
    const bool running = GetExitCodeProcess(process, &code) && code == STILL_ACTIVE &&
                         ProcessFolderName(pid, CreationTime(process)) == folderName;
    CloseHandle(process);
    return running;
}

void RemoveTree(const std::string& folder) {
    WIN32_FIND_DATAW entry;
    HANDLE find = FindFirstFileW(Utf8ToWide(folder + "\\*").c_str(), &entry);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            const std::string name = WideToUtf8(entry.cFileName);
            // Following these two entries would recurse into the same folder or climb out of it.
            if (name == "." || name == "..") continue;
            const std::string path = folder + "\\" + name;
            if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                RemoveTree(path);
            else
                DeleteFileW(Utf8ToWide(path).c_str());
        } while (FindNextFileW(find, &entry));
        // Closed before the folder is removed, since an open search handle keeps it in use.
        FindClose(find);
    }
    // Removes only an empty folder, so one that still holds a file in use stays for a later sweep.
    RemoveDirectoryW(Utf8ToWide(folder).c_str());
}
}  // namespace

std::string BlockCopiesFolder() {
    const std::string root = CopiesRoot();
    if (root.empty()) return {};
    return root + "\\" + ProcessFolderName(GetCurrentProcessId(), CreationTime(GetCurrentProcess()));
}

void RemoveOldBlockCopies() {
    const std::string root = CopiesRoot();
    if (root.empty()) return;
    WIN32_FIND_DATAW entry;
    HANDLE find = FindFirstFileW(Utf8ToWide(root + "\\*").c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE) return;
    do {
        const std::string name = WideToUtf8(entry.cFileName);
        if (name == "." || name == ".." || !(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) continue;
        if (!StillRunning(name)) RemoveTree(root + "\\" + name);
    } while (FindNextFileW(find, &entry));
    FindClose(find);
}

std::string CopyBlockFile(const std::string& path) {
    const std::string folder = BlockCopiesFolder();
    if (folder.empty()) return {};
    const std::size_t slash = path.find_last_of("\\/");
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // CreateDirectoryW makes one level at a time, so the parent comes first. Both results are
    // ignored because the folders usually exist already; a real failure shows up when the numbered
    // folder is made.
    CreateDirectoryW(Utf8ToWide(CopiesRoot()).c_str(), nullptr);
    CreateDirectoryW(Utf8ToWide(folder).c_str(), nullptr);
    // A folder per copy: the copy keeps the file's own name, which a block may
    // use to find what ships beside it.
    for (int i = 1; i < 100000; ++i) {
        const std::string candidate = folder + "\\" + std::to_string(i);
        // Creating the folder also claims the number: if 1 and 2 exist, this copy gets 3, and two
        // threads cannot both get it.
        if (!CreateDirectoryW(Utf8ToWide(candidate).c_str(), nullptr)) {
            if (GetLastError() == ERROR_ALREADY_EXISTS) continue;
            return {};
        }
        const std::string copy = candidate + "\\" + name;
        if (!CopyFileW(Utf8ToWide(path).c_str(), Utf8ToWide(copy).c_str(), TRUE)) return {};
        // The debugger finds the symbols beside the copy it runs.
        const std::size_t dot = name.find_last_of('.');
        // "glow.qvbdll" gives "glow.pdb".
        const std::string pdb = (dot == std::string::npos ? name : name.substr(0, dot)) + ".pdb";
        // The result is ignored: a block without symbols is still a usable copy.
        CopyFileW(Utf8ToWide(FolderOf(path) + "\\" + pdb).c_str(), Utf8ToWide(candidate + "\\" + pdb).c_str(), TRUE);
        return copy;
    }
    return {};
}
