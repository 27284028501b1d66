// Bytes placed so they end where a page ends and the page after them cannot
// be read or written: a parser that reads (or a decoder that writes) a single
// byte past the end faults inside the test, under Wine too, where no
// sanitizer would see it. Google Test reports the access violation as the
// test's failure.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include <windows.h>

class GuardedBytes {
public:
    // `size` writable bytes (filled with `fill`), then the guard page.
    explicit GuardedBytes(std::size_t size, std::uint8_t fill = 0) : size_(size) {
        SYSTEM_INFO info;
        GetSystemInfo(&info);
        const std::size_t page = info.dwPageSize;
        pages_ = (size + page - 1) / page;
        base_ = static_cast<std::uint8_t*>(
            VirtualAlloc(nullptr, (pages_ + 1) * page, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
        DWORD old = 0;
        if (base_) VirtualProtect(base_ + pages_ * page, page, PAGE_NOACCESS, &old);
        data_ = base_ ? base_ + pages_ * page - size : nullptr;
        if (data_ && size) std::memset(data_, fill, size);
    }
    explicit GuardedBytes(const std::vector<std::uint8_t>& bytes) : GuardedBytes(bytes.size()) {
        if (data_ && !bytes.empty()) std::memcpy(data_, bytes.data(), bytes.size());
    }
    ~GuardedBytes() {
        if (base_) VirtualFree(base_, 0, MEM_RELEASE);
    }
    GuardedBytes(const GuardedBytes&) = delete;
    GuardedBytes& operator=(const GuardedBytes&) = delete;
    std::uint8_t* data() { return data_; }
    const std::uint8_t* data() const { return data_; }
    std::size_t size() const { return size_; }
    std::vector<std::uint8_t> Copy() const { return std::vector<std::uint8_t>(data_, data_ + size_); }

private:
    std::uint8_t* base_ = nullptr;
    std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0, pages_ = 0;
};
