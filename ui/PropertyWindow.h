// What the windows that belong to one property of one instance share
// (Automation, Drive by Audio): opened from the property's row, kept while
// the instance (by serial, so a reload keeps it) and the property are there,
// closed by themselves when either is gone.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class BlockInstance;
class VornalExposedProperty;

class PropertyWindow {
public:
    // `name` is the window's title, which Dear ImGui knows it by.
    explicit PropertyWindow(const char* name, float top) : name_(name), top_(top) {}
    void Open(BlockInstance& instance, int number, const VornalExposedProperty& property, const char* label);
    // Begins the window for its property when it is open and `fits(property)`;
    // null (and the window not begun) otherwise. End it with ImGui::End().
    template <typename Fits>
    VornalExposedProperty* Begin(const std::vector<BlockInstance*>& all, BlockInstance** instance, Fits fits) {
        VornalExposedProperty* property = Find(all, instance);
        if (property && !fits(*property)) property = nullptr;
        return BeginFor(property);
    }
    const std::string& PropertyId() const { return propertyId_; }
    std::uint64_t Serial() const { return serial_; }

private:
    VornalExposedProperty* Find(const std::vector<BlockInstance*>& all, BlockInstance** instance);
    VornalExposedProperty* BeginFor(VornalExposedProperty* property);
    const char* name_;
    float top_;
    bool open_ = false;
    std::uint64_t serial_ = 0;
    std::string propertyId_;
    std::string title_;  // "Instance 0: group.name"
};
