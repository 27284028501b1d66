/*
 * Asks Windows three things about a path: which file it names, when it was last written and how
 * large it is, and whether it can be read now. Failure is reported in the result, through `known`
 * or false.
 */
#include "loading/FileIdentity.h"

#include <windows.h>

#include "platform/TextConversion.h"

FileIdentity IdentifyFile(const std::string& path) {
    FileIdentity identity;
    // No access asked for: only the file's information is read, and a loaded
    // DLL may be open without sharing.
    HANDLE file = CreateFileW(Utf8ToWide(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return identity;
    BY_HANDLE_FILE_INFORMATION info;
    if (GetFileInformationByHandle(file, &info)) {
        identity.volume = info.dwVolumeSerialNumber;
        // The index is unique only within its volume, so both are needed to compare files.
        identity.index = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
        identity.known = true;
    }
    CloseHandle(file);
    return identity;
}

FileStamp StampFile(const std::string& path) {
    FileStamp stamp;
    WIN32_FILE_ATTRIBUTE_DATA data;
    // Reads the attributes without opening a handle to the file's data.
    if (!GetFileAttributesExW(Utf8ToWide(path).c_str(), GetFileExInfoStandard, &data)) return stamp;
    stamp.writeTime = (static_cast<std::uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) |
                      data.ftLastWriteTime.dwLowDateTime;
    stamp.size = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    stamp.known = true;
    return stamp;
}

bool FileReadable(const std::string& path) {
    // Sharing only reads makes the open fail while another process has the file open for writing.
    HANDLE file = CreateFileW(Utf8ToWide(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    CloseHandle(file);
    return true;
}
