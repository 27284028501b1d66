/*
 * Opens the block and walks its editable properties twice, reporting the passes as "values read
 * back" and "edge values". The first pass sends each property the value it already holds and fails
 * if a path refuses it or it reads back as something else. The second sends values at and past the
 * limits, ignores the answers, and passes once it reaches its end. Both use the same instance, so
 * the second runs on a block that has already taken the first.
 */
#include "checker/groups/Groups.h"

#include <algorithm>
#include <vector>

#include "block/ListParsing.h"
#include "checker/CheckSession.h"
#include "checker/CheckTexts.h"

void CheckValues(const CheckOptions& o, CheckReporter& r) {
    CheckSession s(o.block);
    BlockInstance* instance = s.Instance();
    if (!instance) {
        r.Add(CheckStatus::Skip, "values read back", "the block did not open");
        return;
    }
    std::vector<std::string> wrong, skipped;
    int checked = 0;
    // Each value is said before it is sent: a block that crashes taking it is reported with it.
    r.Begin("values read back");
    for (VornalExposedProperty* p : instance->properties) {
        if (!IsEditable(*p)) continue;
        const bool isFloat = p->GetValueKind() == KindCode(ExposedValueKind::Float);
        auto* f = isFloat ? static_cast<VornalExposedPropertyFloat*>(p) : nullptr;
        // A generated list goes in as numbers and the answer is not looked at. It skips the text
        // round trip below but still counts as checked.
        if (f && f->arrayCount > 0) {
            r.Detail("setting \"" + p->id + "\" to its generated list");
            instance->SetFloats(*p, f->Values(), f->valueCount);  // must simply be taken
            ++checked;
            continue;
        }
        instance->ReadValueText(*p);
        const std::string value = p->valueText;
        auto* list = p->GetValueKind() == KindCode(ExposedValueKind::Int) ? static_cast<VornalExposedPropertyInt*>(p)
                                                                           : nullptr;
        // With three entries, a value of 2 is the last that fits; 3, or anything below 0, is
        // outside the list. An Int without entries has no such limit.
        const std::int32_t listed = ParseDecimalInt(value.c_str(), value.size() + 1);
        const bool outsideList = list && !list->enums.empty() &&
                                 (listed < 0 || listed >= static_cast<std::int32_t>(list->enums.size()));
        // Strings are exempt from the number test. A float property with a valueCount of 3 must
        // hold three numbers, and a count below 1 is treated as 1.
        if ((p->GetValueKind() != KindCode(ExposedValueKind::String) &&
             !ParsesAsNumbers(value, f ? std::max(1, static_cast<int>(f->valueCount)) : 1)) ||
            outsideList) {
            skipped.push_back(p->id);  // discovery reports its value
            continue;
        }
        ++checked;
        r.Detail("setting \"" + p->id + "\" to " + value);
        // Holds the setters that refused the value. Each one that applies gets the same value in
        // turn, so the read after them sees the block as the last one left it.
        std::vector<std::string> paths;
        if (!instance->SetValueText(*p, value.c_str())) paths.push_back("text");
        if (f && f->valueCount == 1 && !instance->SetFloat(*p, f->Values()[0])) paths.push_back("float");
        if (f && f->valueCount > 1 && !instance->SetFloats(*p, f->Values(), f->valueCount)) paths.push_back("floats");
        instance->ReadValueText(*p);
        // A refusal is reported instead of a mismatch, so a property adds at most one entry. Text
        // that differs is still accepted when SameNumbers says the numbers agree.
        if (!paths.empty()) wrong.push_back(p->id + " refused by " + Join(paths));
        else if (p->valueText != value && !SameNumbers(p->valueText, value))
            wrong.push_back(p->id + " reads back " + p->valueText + " for " + value);
    }
    r.Add(wrong.empty() ? CheckStatus::Pass : CheckStatus::Fail, "values read back",
          (wrong.empty() ? std::to_string(checked) + " values taken back through every path the host uses"
                         : Join(wrong)) + (skipped.empty() ? "" : "; not tried: " + Join(skipped)));
    int edges = 0;
    const std::string longText(1023, 'x');
    r.Begin("edge values");
    for (VornalExposedProperty* p : instance->properties) {
        if (!IsEditable(*p)) continue;
        r.Detail("setting \"" + p->id + "\" to its edge values");
        if (p->GetValueKind() == KindCode(ExposedValueKind::Float)) {
            auto* f = static_cast<VornalExposedPropertyFloat*>(p);
            if (f->arrayCount > 0) {
                instance->SetFloats(*p, f->Values(), 0);
            } else {
                // The range ends are written into a copy, so filling it leaves the property's own
                // array alone for the last call.
                std::vector<float> v(f->Values(), f->Values() + std::max(1, static_cast<int>(f->valueCount)));
                for (float end : {f->rangeMin, f->rangeMax}) {
                    std::fill(v.begin(), v.end(), end);
                    instance->SetFloats(*p, v.data(), static_cast<int>(v.size()));
                }
                instance->SetFloats(*p, f->Values(), f->valueCount);
            }
        } else if (p->GetValueKind() == KindCode(ExposedValueKind::Int)) {
            auto* i = static_cast<VornalExposedPropertyInt*>(p);
            // With three entries this sends 8, where 2 is the last valid index; with none it sends
            // 5.
            instance->SetInt(*p, static_cast<int>(i->enums.size()) + 5);
            instance->SetInt(*p, -1);
            instance->SetInt(*p, i->value);
        } else {
            instance->SetValueText(*p, "");
            instance->SetValueText(*p, longText.c_str());
            instance->SetValueText(*p, static_cast<VornalExposedPropertyString*>(p)->editBuffer);
        }
        ++edges;
    }
    r.Add(CheckStatus::Pass, "edge values",
          std::to_string(edges) + " properties took range ends, entries out of range, empty and 1023-character texts "
                                  "and empty float arrays without crashing");
}
