/*
 * Drives properties from the clock: the first pass matches entries to properties by id and keeps
 * the pointers, and later passes write through them without searching. Those pointers must stay
 * valid until `resolved_` is cleared.
 */
#include "automation/InstanceAutomation.h"

#include "properties/ExposedProperty.h"
#include "properties/PropertyValues.h"

bool CanAutomate(const VornalExposedProperty& p) {
    if (p.readable != 0 || p.GetValueKind() != KindCode(ExposedValueKind::Float)) return false;
    // The cast is unchecked; the value kind tested above is what makes it valid.
    const auto& f = static_cast<const VornalExposedPropertyFloat&>(p);
    if (f.arrayCount > 0) return false;
    if (f.type == TypeCode(ExposedPropertyType::Colour)) return f.valueCount >= 3 && f.valueCount <= 4;
    return f.type == TypeCode(ExposedPropertyType::Float) && f.valueCount >= 1 && f.valueCount <= 4;
}

bool InstanceAutomation::Automates(const VornalExposedProperty& property) const {
    const AutomationSettings* s = Find(property.id);
    return s && s->on && CanAutomate(property);
}

void InstanceAutomation::Apply(const std::vector<VornalExposedProperty*>& properties, const AutomationClock& clock) {
    if (entries_.empty()) return;
    if (!resolved_) {
        targets_.assign(entries_.size(), nullptr);
        // An entry without a match keeps its null and is skipped below; among duplicate ids the
        // first automatable property wins.
        for (std::size_t i = 0; i < entries_.size(); ++i)
            for (VornalExposedProperty* p : properties)
                if (p->id == entries_[i].propertyId && CanAutomate(*p)) {
                    targets_[i] = static_cast<VornalExposedPropertyFloat*>(p);
                    break;
                }
        resolved_ = true;
    }
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        const AutomationSettings& s = entries_[i].settings;
        VornalExposedPropertyFloat* f = targets_[i];
        if (!s.on || !f) continue;
        const bool colour = f->type == TypeCode(ExposedPropertyType::Colour);
        // A number ranged 2 to 6 with centre 0.5, depth 0.5 and the wave at 1 sits at 0.75 of its
        // range, so 5.
        const double lo = colour ? 0.0 : f->rangeMin, hi = colour ? 1.0 : f->rangeMax;
        // Made inside the range already; kept at float precision as it always was.
        const double value = static_cast<float>(AutomationValue(s, clock, lo, hi));
        // A component past the last value, such as 3 of 3 values, writes them all, as -1 does.
        if (s.component >= 0 && s.component < f->valueCount)
            WriteNumbers(*f, &value, 1, RangeRule::AsGiven, s.component);
        else
            WriteNumberToAll(*f, value, RangeRule::AsGiven);
    }
}
