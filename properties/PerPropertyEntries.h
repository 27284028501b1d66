// Settings an instance keeps per property, by the property's id, in the
// order first set: its waves, its sound mappings. The frame steps that write
// them find each entry's property once and keep it (`resolved_`) until
// Unresolve (a reload's new build) or a change of the list.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

template <typename Entry>
class PerPropertyEntries {
public:
    using Settings = decltype(Entry::settings);

    // The settings of a property, or null when it has none.
    const Settings* Find(const std::string& propertyId) const {
        for (const Entry& e : entries_)
            if (e.propertyId == propertyId) return &e.settings;
        return nullptr;
    }
    // Sets a property's settings (its entry made when it has none); the entry.
    Entry& Set(const std::string& propertyId, const Settings& settings) {
        for (Entry& e : entries_)
            if (e.propertyId == propertyId) {
                e.settings = settings;
                return e;
            }
        Entry made;
        made.propertyId = propertyId;
        made.settings = settings;
        entries_.push_back(made);
        resolved_ = false;
        return entries_.back();
    }
    void Remove(const std::string& propertyId) {
        entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                                      [&](const Entry& e) { return e.propertyId == propertyId; }),
                       entries_.end());
        resolved_ = false;
    }
    const std::vector<Entry>& All() const { return entries_; }
    // The property objects changed (a reload's new build): targets are found again.
    void Unresolve() { resolved_ = false; }

protected:
    std::vector<Entry> entries_;
    bool resolved_ = false;
};
