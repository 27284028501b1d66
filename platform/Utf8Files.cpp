/*
 * Opens, measures and reads a whole file through Win32, and turns UTF-8 paths into the UTF-16 that
 * Windows calls take.
 */
#include "platform/Utf8Files.h"

#include <windows.h>

#include "platform/TextConversion.h"

bool ReadWholeFile(const std::string& path, std::string* bytes, std::uint64_t maxBytes) {
    HANDLE file = CreateFileW(Utf8ToWide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    LARGE_INTEGER size;
    bool ok = GetFileSizeEx(file, &size) && static_cast<std::uint64_t>(size.QuadPart) <= maxBytes;
    if (ok) {
        bytes->resize(static_cast<std::size_t>(size.QuadPart));
        std::size_t done = 0;
        while (ok && done < bytes->size()) {
            const std::size_t left = bytes->size() - done;
            // ReadFile counts in a DWORD, so a large file is read in pieces of at most 1 GiB.
            const DWORD chunk = left > (1u << 30) ? (1u << 30) : static_cast<DWORD>(left);
            DWORD read = 0;
            // A read of zero bytes before the measured size is reached counts as failure, which
            // also keeps the loop from spinning; `bytes` may then hold a partly filled buffer.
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

std::FILE* OpenUtf8File(const std::string& path, const char* mode) {
    return _wfopen(Utf8ToWide(path).c_str(), Utf8ToWide(mode).c_str());
}
