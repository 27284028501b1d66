// Arguments and answers of a block call as bytes, for the call channel to a
// block library's own process. Plain memory, no Windows: every read is
// checked against the bytes there are, because the other side may be broken.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

// Writes into a buffer that keeps its capacity between calls, so a frame's
// calls allocate nothing once the biggest has been seen.
class PayloadWriter {
public:
    void Clear() { bytes_.clear(); }
    template <typename T>
    void Put(const T& value) {
        const std::size_t at = bytes_.size();
        bytes_.resize(at + sizeof(T));
        std::memcpy(bytes_.data() + at, &value, sizeof(T));
    }
    // A text as its length and bytes, with a terminating zero that the
    // reader insists on.
    void PutText(const char* text) { PutBytes(text, text ? std::strlen(text) : 0, 1); }
    void PutWide(const wchar_t* text) {
        std::size_t n = 0;
        while (text && text[n]) ++n;
        PutBytes(text, n * sizeof(wchar_t), sizeof(wchar_t));
    }
    // `bytes` bytes followed by `zeros` zero bytes; the length counts the bytes only.
    void PutBytes(const void* data, std::size_t bytes, std::size_t zeros = 0) {
        Put(static_cast<std::uint32_t>(bytes));
        const std::size_t at = bytes_.size();
        bytes_.resize(at + bytes + zeros);
        if (bytes) std::memcpy(bytes_.data() + at, data, bytes);
        if (zeros) std::memset(bytes_.data() + at + bytes, 0, zeros);
    }
    const std::uint8_t* Data() const { return bytes_.data(); }
    std::uint32_t Size() const { return static_cast<std::uint32_t>(bytes_.size()); }

private:
    std::vector<std::uint8_t> bytes_;
};

class PayloadReader {
public:
    PayloadReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    // False, and the value left alone, when the bytes run out; every later read fails too.
    template <typename T>
    bool Get(T* value) {
        if (!ok_ || size_ - at_ < sizeof(T)) return ok_ = false;
        std::memcpy(value, data_ + at_, sizeof(T));
        at_ += sizeof(T);
        return true;
    }
    // Points into the payload; `zeros` terminating zero bytes must follow.
    bool GetBytes(const std::uint8_t** data, std::uint32_t* bytes, std::size_t zeros = 0) {
        std::uint32_t n = 0;
        if (!Get(&n) || size_ - at_ < std::size_t(n) + zeros) return ok_ = false;
        for (std::size_t i = 0; i < zeros; ++i)
            if (data_[at_ + n + i] != 0) return ok_ = false;
        *data = data_ + at_;
        *bytes = n;
        at_ += n + zeros;
        return true;
    }
    bool GetText(const char** text) {
        const std::uint8_t* bytes = nullptr;
        std::uint32_t n = 0;
        if (!GetBytes(&bytes, &n, 1)) return false;
        *text = reinterpret_cast<const char*>(bytes);
        return true;
    }
    bool Ok() const { return ok_; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
    bool ok_ = true;
};
