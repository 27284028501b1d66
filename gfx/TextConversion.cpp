/*
 * Converts text between UTF-8 and UTF-16 through the Windows calls, asking for the length first
 * and converting second, and lowers ASCII letters.
 */
#include "gfx/TextConversion.h"

#include <windows.h>

std::string WideToUtf8(const wchar_t* w) {
    // Length -1 means NUL-terminated, so the count includes the NUL: "abc" gives 4. The terminator
    // is dropped below.
    const int n = WideCharToMultiByte(CP_UTF8, 0, w, -1, nullptr, 0, nullptr, nullptr);
    if (n == 0) return std::string();
    std::string out(static_cast<std::size_t>(n), '\0');
    const int written = WideCharToMultiByte(CP_UTF8, 0, w, -1, &out[0], n, nullptr, nullptr);
    if (written == 0) return std::string();
    if (!out.empty() && out.back() == '\0') out.pop_back();
    return out;
}

std::string WideToUtf8(const std::wstring& w) { return WideToUtf8(w.c_str()); }

std::wstring Utf8ToWide(const std::string& text) {
    // MultiByteToWideChar treats a length of 0 as an error, so empty text is answered here.
    if (text.empty()) return std::wstring();
    const int size = static_cast<int>(text.size());
    // With an explicit length no terminator is counted, so nothing needs trimming.
    const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
    if (n <= 0) return std::wstring();
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), size, &out[0], n);
    return out;
}

std::string ToLowerAscii(const std::string& s) {
    std::string out = s;
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return out;
}
