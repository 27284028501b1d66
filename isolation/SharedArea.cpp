/*
 * Holds a named shared memory block that one side makes with Reserve and the other opens by name
 * with Attach. Both keep a mapping that is already big enough and otherwise release it and map
 * anew, so pointers into the old one end there.
 */
#include "isolation/SharedArea.h"

#include <windows.h>

#include "platform/TextConversion.h"

bool SharedArea::Reserve(const char* prefix, std::size_t bytes) {
    if (data_ && size_ >= bytes) return true;
    Release();
    static LONG serial = 0;
    // Rounded up, so a window dragged a pixel at a time does not remake it every frame.
    const std::size_t size = (bytes + (1u << 20) - 1) & ~std::size_t((1u << 20) - 1);
    // A new number each time gives a remade area a new name, which is how Attach tells it from the
    // one it still has mapped.
    const std::string name = std::string(prefix) + "-" + std::to_string(InterlockedIncrement(&serial));
    mapping_ = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, static_cast<DWORD>(std::uint64_t(size) >> 32),
                                  static_cast<DWORD>(size), Utf8ToWide(name).c_str());
    if (!mapping_) return false;
    data_ = static_cast<std::uint8_t*>(MapViewOfFile(mapping_, FILE_MAP_ALL_ACCESS, 0, 0, size));
    if (!data_) {
        Release();
        return false;
    }
    size_ = size;
    name_ = name;
    return true;
}

bool SharedArea::Attach(const char* name, std::size_t bytes) {
    if (data_ && name_ == name && size_ >= bytes) return true;
    Release();
    mapping_ = OpenFileMappingW(FILE_MAP_ALL_ACCESS, FALSE, Utf8ToWide(name).c_str());
    if (!mapping_) return false;
    // A length of zero maps the whole area, so VirtualQuery can report its real size, in whole
    // pages.
    data_ = static_cast<std::uint8_t*>(MapViewOfFile(mapping_, FILE_MAP_ALL_ACCESS, 0, 0, 0));
    MEMORY_BASIC_INFORMATION info = {};
    // The other side's word for the size is checked against the mapping itself.
    if (!data_ || !VirtualQuery(data_, &info, sizeof info) || info.RegionSize < bytes) {
        Release();
        return false;
    }
    size_ = info.RegionSize;
    name_ = name;
    return true;
}

// Resets the fields as well, so a second call does nothing.
void SharedArea::Release() {
    if (data_) UnmapViewOfFile(data_);
    if (mapping_) CloseHandle(mapping_);
    data_ = nullptr;
    mapping_ = nullptr;
    size_ = 0;
    name_.clear();
}
