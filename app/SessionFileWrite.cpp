// Writing a session (or the autosave) whole: the one part of the session code
// that asks Windows.
#include <windows.h>

#include "app/Session.h"
#include "platform/TextConversion.h"

// Writes the text to a neighbouring file ending in .saving, flushes it, and only then moves it
// over the path, so a write that fails partway leaves the earlier file as it was.
bool WriteFileWhole(const std::string& path, const std::string& text, std::string* error) {
    const std::wstring temp = Utf8ToWide(path + ".saving");
    HANDLE file = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD written = 0;
    const bool wrote = file != INVALID_HANDLE_VALUE &&
                       WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
                       written == text.size() && FlushFileBuffers(file);
    // Closed before the delete or the move: the handle shares nothing, so either would fail while
    // it is open.
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    if (!wrote) {
        *error = "the file " + path + ".saving could not be written";
        DeleteFileW(temp.c_str());
        return false;
    }
    if (!MoveFileExW(temp.c_str(), Utf8ToWide(path).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        *error = "the file could not be put in place of " + path;
        DeleteFileW(temp.c_str());
        return false;
    }
    return true;
}
