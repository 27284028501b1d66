/*
 * Converts text between UTF-16, UTF-8 and other code pages, and decodes UTF-8 strictly. The
 * Windows converters are called twice, once for the size and once to fill the string; a failed
 * size query gives an empty string.
 */
#include "platform/TextConversion.h"

#include <windows.h>

std::string WideToUtf8(const wchar_t* w) {
    // With -1 the count includes the NUL, so "ab" gives 3; the extra character is removed below.
    const int n = WideCharToMultiByte(CP_UTF8, 0, w, -1, nullptr, 0, nullptr, nullptr);
    if (n == 0) return std::string();
    std::string out(static_cast<std::size_t>(n), '\0');
    const int written = WideCharToMultiByte(CP_UTF8, 0, w, -1, &out[0], n, nullptr, nullptr);
    if (written == 0) return std::string();
    if (!out.empty() && out.back() == '\0') out.pop_back();
    return out;
}

// Stops at the first NUL inside the string, whereas CodePageToWide passes the size and keeps such
// NULs.
std::string WideToUtf8(const std::wstring& w) { return WideToUtf8(w.c_str()); }

std::wstring CodePageToWide(unsigned codePage, const std::string& text) {
    // MultiByteToWideChar treats a length of 0 as an error.
    if (text.empty()) return std::wstring();
    const int size = static_cast<int>(text.size());
    const int n = MultiByteToWideChar(codePage, 0, text.data(), size, nullptr, 0);
    if (n <= 0) return std::wstring();
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(codePage, 0, text.data(), size, &out[0], n);
    return out;
}

std::wstring Utf8ToWide(const std::string& text) { return CodePageToWide(CP_UTF8, text); }

std::string ToLowerAscii(const std::string& s) {
    std::string out = s;
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return out;
}

int DecodeUtf8(const unsigned char* p, std::size_t available, std::uint32_t* codePoint) {
    if (available == 0) return 0;
    const unsigned char c = p[0];
    int length = 0;
    std::uint32_t value = 0, least = 0;
    if (c < 0x80) {
        *codePoint = c;
        return 1;
    } else if (c >= 0xC2 && c <= 0xDF) {
        // C0 and C1 are left out, as they could only begin overlong forms.
        length = 2, value = c & 0x1Fu, least = 0x80;
    } else if (c >= 0xE0 && c <= 0xEF) {
        length = 3, value = c & 0x0Fu, least = 0x800;
    } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4, value = c & 0x07u, least = 0x10000;
    } else {
        return 0;
    }
    for (int i = 1; i < length; ++i) {
        // A NUL is no continuation byte: nothing past a text's end is read.
        if (static_cast<std::size_t>(i) >= available || (p[i] & 0xC0) != 0x80) return 0;
        // E2 82 AC goes from 2 to 0x82 to 0x20AC.
        value = value << 6 | (p[i] & 0x3Fu);
    }
    // Refuses overlong forms (E0 80 80 gives 0, below 0x800), surrogates and values past the last
    // code point.
    if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
    *codePoint = value;
    return length;
}

std::string ValidUtf8(const char* text, std::size_t size) {
    std::string out;
    out.reserve(size);
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    for (std::size_t i = 0; i < size;) {
        std::uint32_t codePoint = 0;
        const int length = DecodeUtf8(p + i, size - i, &codePoint);
        if (length == 0) {
            // Each undecodable byte becomes U+FFFD, three bytes for one, so the result can outgrow
            // the reserved size.
            out += "\xEF\xBF\xBD";
            ++i;
        } else {
            out.append(text + i, static_cast<std::size_t>(length));
            i += static_cast<std::size_t>(length);
        }
    }
    return out;
}
