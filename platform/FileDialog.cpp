/*
 * Wraps the Windows file and folder dialogs, converting UTF-8 to UTF-16 on the way in and back on
 * the way out. Both dialogs run under a ModalLoop, so the time they stand counts as a stall and
 * the owner gets the front back afterwards. An empty string stands for failure as well as for
 * cancelling.
 */
#include "platform/FileDialog.h"

#include <cstring>

#include <shlobj.h>

#include "platform/ModalLoop.h"
#include "platform/TextConversion.h"

namespace {
// A filter is pairs of texts, each ending in NUL, the whole ending in a second NUL.
std::wstring WideFilter(const char* filter) {
    // Stops at the first of the two closing NULs, the scan's only bound. The explicit length + 2
    // keeps the inner NULs: "A\0*.a\0\0" stops at 5 and passes on 7 bytes.
    std::size_t length = 0;
    while (filter[length] != '\0' || filter[length + 1] != '\0') ++length;
    return Utf8ToWide(std::string(filter, length + 2));
}
}  // namespace

std::string AskForFile(HWND owner, bool save, const char* filter, const char* title, DWORD flags,
                       const char* defaultExtension) {
    // Long paths in any script: the dialog's own limit is what it can return.
    static constexpr DWORD kFileChars = 32768;
    // Zero-filled because the dialog reads this buffer first, as the name to propose.
    std::wstring file(kFileChars, L'\0');
    const std::wstring wideFilter = WideFilter(filter);
    const std::wstring wideTitle = Utf8ToWide(title);
    const std::wstring wideExtension = defaultExtension ? Utf8ToWide(defaultExtension) : std::wstring();
    OPENFILENAMEW ofn;
    std::memset(&ofn, 0, sizeof ofn);
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = owner;
    ofn.lpstrFilter = wideFilter.c_str();
    ofn.lpstrFile = &file[0];
    ofn.nMaxFile = kFileChars;
    ofn.lpstrTitle = wideTitle.c_str();
    ofn.lpstrDefExt = defaultExtension ? wideExtension.c_str() : nullptr;
    ofn.Flags = flags;
    ModalLoop modal(owner);
    const BOOL chosen = save ? GetSaveFileNameW(&ofn) : GetOpenFileNameW(&ofn);
    return chosen ? WideToUtf8(file.c_str()) : std::string();
}

std::string AskForFolder(HWND owner, const char* title) {
    const std::wstring wideTitle = Utf8ToWide(title);
    BROWSEINFOW info = {};
    info.hwndOwner = owner;
    info.lpszTitle = wideTitle.c_str();
    // The new dialog style needs COM initialised on the calling thread.
    info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
    ModalLoop modal(owner);
    PIDLIST_ABSOLUTE chosen = SHBrowseForFolderW(&info);
    if (!chosen) return std::string();
    wchar_t path[MAX_PATH] = L"";
    const bool named = SHGetPathFromIDListW(chosen, path) != FALSE;
    // The item list belongs to the caller and is freed whether or not it named a path.
    CoTaskMemFree(chosen);
    return named ? WideToUtf8(path) : std::string();
}

std::string DocumentsFolder() {
    wchar_t path[MAX_PATH] = L"";
    if (FAILED(SHGetFolderPathW(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, path))) return std::string();
    return WideToUtf8(path);
}
