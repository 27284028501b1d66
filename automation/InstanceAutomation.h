// The automations of one instance's properties, by property id, and the
// frame step that sets each automated value from the clock.
#pragma once

#include <string>
#include <vector>

#include "automation/Automation.h"
#include "properties/PerPropertyEntries.h"

class VornalExposedProperty;
class VornalExposedPropertyFloat;

// Numbers with a range and colours: what a wave can sweep.
bool CanAutomate(const VornalExposedProperty& property);

struct PropertyAutomation {
    std::string propertyId;
    AutomationSettings settings;
};

class InstanceAutomation : public PerPropertyEntries<PropertyAutomation> {
public:
    bool Automates(const VornalExposedProperty& property) const;

    // Writes every automation that is on into its property, found among
    // `properties` by id once and then kept. Allocates nothing once found.
    void Apply(const std::vector<VornalExposedProperty*>& properties, const AutomationClock& clock);
    // Each property the last Apply wrote (none once Unresolve was called).
    template <typename Each>
    void ForEachDriven(Each each) const {
        if (!resolved_) return;
        for (std::size_t i = 0; i < targets_.size() && i < entries_.size(); ++i)
            if (entries_[i].settings.on && targets_[i]) each(*targets_[i]);
    }

private:
    std::vector<VornalExposedPropertyFloat*> targets_;  // per entry; null when absent or not automatable
};
