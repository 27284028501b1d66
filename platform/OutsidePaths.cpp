/*
 * Decides whether a path given from outside may be used: its text is checked first, then it is
 * joined to the folder, resolved by Windows, and compared with the resolved folder. The order
 * matters, because resolving would already have rewritten the prefixes and device names that the
 * text check looks for.
 */
#include "platform/OutsidePaths.h"

#include <windows.h>

#include "platform/PathText.h"
#include "platform/TextConversion.h"

namespace {
bool IsDeviceName(std::string part) {
    // "nul.txt" and "COM1 " open the device as surely as "NUL".
    const std::size_t dot = part.find('.');
    if (dot != std::string::npos) part.resize(dot);
    while (!part.empty() && (part.back() == ' ' || part.back() == '.')) part.pop_back();
    // Only ASCII letters change, so the two-byte superscript digits compared below stay intact.
    part = ToLowerAscii(part);
    static const char* const kNames[] = {"con", "prn", "aux", "nul", "conin$", "conout$", "clock$"};
    for (const char* name : kNames)
        if (part == name) return true;
    if (part.size() == 4 && (part.compare(0, 3, "com") == 0 || part.compare(0, 3, "lpt") == 0) && part[3] >= '0' &&
        part[3] <= '9')
        return true;
    // COM¹²³ and LPT¹²³ name devices too.
    if (part.size() == 5 && (part.compare(0, 3, "com") == 0 || part.compare(0, 3, "lpt") == 0) &&
        static_cast<unsigned char>(part[3]) == 0xC2 &&
        (static_cast<unsigned char>(part[4]) == 0xB9 || static_cast<unsigned char>(part[4]) == 0xB2 ||
         static_cast<unsigned char>(part[4]) == 0xB3))
        return true;
    return false;
}

bool ResolvePath(const std::string& path, std::string* full) {
    const std::wstring wide = Utf8ToWide(path);
    // With no buffer the call returns the size including the NUL; with one that fits it returns
    // the length without it. A second result of `needed` or more therefore means the path did not
    // fit.
    const DWORD needed = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (needed == 0 || needed > 32768) return false;
    std::wstring out(needed, L'\0');
    const DWORD written = GetFullPathNameW(wide.c_str(), needed, &out[0], nullptr);
    if (written == 0 || written >= needed) return false;
    out.resize(written);
    *full = WideToUtf8(out);
    return !full->empty();
}
}  // namespace

std::string OutsidePathProblem(const std::string& path) {
    if (path.empty()) return "the path is empty";
    // ValidUtf8 replaces malformed bytes, so any difference shows the input held some.
    if (ValidUtf8(path.data(), path.size()) != path) return "the path is not UTF-8";
    for (const char c : path)
        if (static_cast<unsigned char>(c) < 32) return "the path holds a control character";
    // Slashes are unified first, so "//server/share" meets the same test as "\\server\share".
    std::string p = path;
    for (char& c : p)
        if (c == '/') c = '\\';
    if (p.compare(0, 2, "\\\\") == 0) return "\\\\?\\, \\\\.\\ and \\\\server\\share paths are not taken";
    // "C:\a" has its one colon at index 1 and passes; "C:\a:b" has a second at 4 and is refused,
    // as is "a:b:c".
    const std::size_t colon = p.find(':', 0);
    if (colon != std::string::npos && (colon != 1 || p.find(':', 2) != std::string::npos))
        return "a ':' is taken only after a drive letter (no streams)";
    std::size_t at = 0;
    while (at <= p.size()) {
        // Each part between backslashes is tested. ".." passes here, since IsDeviceName cuts it to
        // nothing; the folder comparison after resolving deals with it.
        std::size_t end = p.find('\\', at);
        if (end == std::string::npos) end = p.size();
        if (IsDeviceName(p.substr(at, end - at))) return "the path names a device (\"" + p.substr(at, end - at) + "\")";
        at = end + 1;
    }
    return std::string();
}

// The folder itself counts: a render may write straight into it.
bool IsInsideFolder(const std::string& path, const std::string& folder) { return IsInFolder(path + "\\x", folder); }

bool TakeOutsidePath(const std::string& path, const std::string& folder, std::string* full, std::string* why) {
    if (folder.empty()) {
        *why = "commands that name files are not taken remotely";
        return false;
    }
    *why = OutsidePathProblem(path);
    if (!why->empty()) return false;
    std::string resolvedFolder;
    if (!ResolvePath(folder, &resolvedFolder)) {
        *why = "the folder for remote files cannot be resolved";
        return false;
    }
    const std::string joined = IsAbsolutePath(path) ? path : JoinPath(resolvedFolder, path);
    if (!ResolvePath(joined, full)) {
        *why = "the path cannot be resolved";
        return false;
    }
    // Compared after resolving, so ".." parts have already taken effect. `*full` is filled even
    // when this refuses the path, so it counts only when the result is true.
    if (!IsInsideFolder(*full, resolvedFolder)) {
        *why = "\"" + path.substr(0, 200) + "\" lies outside the folder for remote files";
        return false;
    }
    return true;
}
