/*
 * Converts each UTF-8 path to wide characters and calls the wide Windows functions, since the
 * narrow ones would read the bytes in the process's code page. Nothing is kept between calls, so
 * they can come in any order. A failure comes back as false, null or a path kind.
 */
#include "platform/Utf8Files.h"

#include <windows.h>

#include "platform/TextConversion.h"

bool ReadWholeFile(const std::string& path, std::string* bytes, std::uint64_t maxBytes) {
    HANDLE file = CreateFileW(Utf8ToWide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    LARGE_INTEGER size;
    // The limit is checked before the resize, so an oversized file costs no memory and `bytes`
    // stays as it was.
    bool ok = GetFileSizeEx(file, &size) && static_cast<std::uint64_t>(size.QuadPart) <= maxBytes;
    if (ok) {
        bytes->resize(static_cast<std::size_t>(size.QuadPart));
        std::size_t done = 0;
        while (ok && done < bytes->size()) {
            const std::size_t left = bytes->size() - done;
            // ReadFile counts in a 32-bit DWORD, so a larger file is read in pieces of at most 1
            // GiB.
            const DWORD chunk = left > (1u << 30) ? (1u << 30) : static_cast<DWORD>(left);
            DWORD read = 0;
            // Success with zero bytes read means the file shrank after its size was taken: that
            // fails instead of looping forever.
            ok = ReadFile(file, &(*bytes)[done], chunk, &read, nullptr) && read > 0;
            done += read;
        }
    }
    CloseHandle(file);
    return ok;
}

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

PathKind KindOfPath(const std::string& path) {
    const DWORD attributes = GetFileAttributesW(Utf8ToWide(path).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        if (attributes & FILE_ATTRIBUTE_DIRECTORY) return PathKind::Folder;
        return attributes & FILE_ATTRIBUTE_DEVICE ? PathKind::NotAFile : PathKind::File;
    }
    // No attributes: the error code tells a path that names nothing from one that exists but is
    // refused or held.
    switch (GetLastError()) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_NAME:
        case ERROR_BAD_NETPATH:
        case ERROR_BAD_NET_NAME:
        case ERROR_INVALID_DRIVE: return PathKind::Missing;
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION: return PathKind::Unreadable;
        // Wine answers ERROR_INVALID_PARAMETER for a character device or a FIFO.
        default: return PathKind::NotAFile;
    }
}

std::FILE* OpenUtf8File(const std::string& path, const char* mode) {
    return _wfopen(Utf8ToWide(path).c_str(), Utf8ToWide(mode).c_str());
}
