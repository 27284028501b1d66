// A named shared memory area for pixels between Tavrin and a block's own
// process. The host makes a new, larger one when a frame outgrows it and tells
// the child its name; the child maps it again when the name changes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class SharedArea {
public:
    SharedArea() = default;
    SharedArea(const SharedArea&) = delete;
    SharedArea& operator=(const SharedArea&) = delete;
    ~SharedArea() { Release(); }

    // Host side: an area of at least `bytes`, named `prefix` and a serial.
    // Touches nothing, the heap included, while the current area is large enough.
    bool Reserve(const char* prefix, std::size_t bytes);
    // Child side: the area called `name`, which must hold `bytes`.
    bool Attach(const char* name, std::size_t bytes);
    std::uint8_t* Data() const { return data_; }
    std::size_t Size() const { return size_; }
    const std::string& Name() const { return name_; }
    void Release();

private:
    void* mapping_ = nullptr;
    std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
    std::string name_;
};
