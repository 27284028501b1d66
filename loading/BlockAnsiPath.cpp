/*
 * Turns a UTF-8 path into the ANSI text a block is given, losing as little as possible.
 * AnsiPathForBlock tries three spellings in turn: the path itself, its short form, then a best-fit
 * conversion that may alter characters. A note goes with the last two.
 */
#include "loading/BlockAnsiPath.h"

#include <windows.h>

#include "platform/TextConversion.h"

namespace {
// False when a character has no exact form in the code page.
bool ToAnsi(const std::wstring& wide, bool bestFit, std::string* out) {
    out->clear();
    if (wide.empty()) return true;
    // Without best fit, a near match such as "a" for "ā" on code page 1252 counts as a defaulted
    // character instead of passing unnoticed.
    const DWORD flags = bestFit ? 0 : WC_NO_BEST_FIT_CHARS;
    BOOL defaulted = FALSE;
    BOOL* check = bestFit ? nullptr : &defaulted;
    const int size = static_cast<int>(wide.size());
    const int n = WideCharToMultiByte(CP_ACP, flags, wide.data(), size, nullptr, 0, nullptr, check);
    if (n <= 0) return false;
    out->resize(static_cast<std::size_t>(n));
    WideCharToMultiByte(CP_ACP, flags, wide.data(), size, &(*out)[0], n, nullptr, check);
    return !defaulted;
}

std::string AnsiToUtf8(const std::string& ansi) { return WideToUtf8(CodePageToWide(CP_ACP, ansi)); }
}  // namespace

std::wstring SystemShortPath(const std::wstring& path) {
    // The measuring call counts the terminator, the second does not: for "C:\AB" n is 6 and
    // written is 5.
    const DWORD n = GetShortPathNameW(path.c_str(), nullptr, 0);
    if (n == 0) return std::wstring();
    std::wstring out(n, L'\0');
    const DWORD written = GetShortPathNameW(path.c_str(), &out[0], n);
    if (written == 0 || written >= n) return std::wstring();
    out.resize(written);
    return out;
}

BlockAnsiPath AnsiPathForBlock(const std::string& utf8Path, ShortPathLookup shortPath) {
    BlockAnsiPath result;
    const std::wstring wide = Utf8ToWide(utf8Path);
    if (ToAnsi(wide, false, &result.text)) return result;
    const std::wstring shortForm = shortPath ? shortPath(wide) : std::wstring();
    // Converted strictly again, because a part of the path without an 8.3 alias keeps its long
    // name.
    if (!shortForm.empty() && ToAnsi(shortForm, false, &result.text)) {
        result.note = "The path has characters outside the ANSI code page; the block was given its short form " +
                      AnsiToUtf8(result.text) + ".";
        return result;
    }
    ToAnsi(wide, true, &result.text);
    result.note = "The path has characters outside the ANSI code page and its volume has no short names; the block "
                  "was given the nearest ANSI text, " + AnsiToUtf8(result.text) + ", which may name no file.";
    return result;
}
