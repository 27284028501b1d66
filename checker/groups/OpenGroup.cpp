/*
 * Checks that a block opens, that it can hold two instances with different handles, and that a
 * value set on one leaves the other as it was. The steps build on each other, so a failure returns
 * at once. The last one picks a plain number property on the first instance, finds its twin by id
 * on the second, changes the first and reads both back.
 */
#include "checker/groups/Groups.h"

#include <cstdlib>

#include "block/ListParsing.h"
#include "checker/CheckSession.h"
#include "checker/CheckTexts.h"

void CheckOpen(const CheckOptions& o, CheckReporter& r) {
    CheckSession s(o.block);
    if (!s.opened) {
        // The module's own words name the step: which entry point is missing
        // or returned 0, or what the block raised.
        r.Add(CheckStatus::Fail, "open sequence",
              s.module && !s.module->openFailure.empty() ? s.module->openFailure
                                                         : std::string("the block did not open"));
        return;
    }
    r.Add(CheckStatus::Pass, "open sequence", "create, log callback, document and device accepted");
    BlockInstance* a = s.module->CreateInstance();
    BlockInstance* b = s.module->CreateInstance();
    // Equal handles would make the later comparison meaningless, since both instances would
    // address one document.
    if (!a || !b || a->documentHandle == b->documentHandle) {
        r.Add(CheckStatus::Fail, "two instances",
              !a || !b ? "MorvaneInitialiseQVB returned 0" : "both instances got handle " + std::to_string(a->documentHandle));
        return;
    }
    r.Add(CheckStatus::Pass, "two instances",
          "handles " + std::to_string(a->documentHandle) + " and " + std::to_string(b->documentHandle));
    // A plain number whose value text reads as one (a value text that does
    // not is discovery's finding, not this check's).
    VornalExposedProperty* probe = nullptr;
    for (VornalExposedProperty* p : a->properties) {
        const bool plainInt = p->GetValueKind() == KindCode(ExposedValueKind::Int) &&
                              static_cast<VornalExposedPropertyInt*>(p)->enums.empty();
        const bool plainFloat = p->GetType() == TypeCode(ExposedPropertyType::Float) &&
                                static_cast<VornalExposedPropertyFloat*>(p)->valueCount == 1;
        // The first match is kept: once probe is set, the remaining properties are skipped without
        // being read.
        if (probe || !IsEditable(*p) || !(plainInt || plainFloat)) continue;
        a->ReadValueText(*p);
        if (ParsesAsNumbers(p->valueText, 1)) probe = p;
    }
    if (!probe || !s.api().MorvaneGetPropertyValueById || !s.api().MorvaneSetPropertyValueById) {
        r.Add(CheckStatus::Pass, "separate documents", "no plain number property to compare the documents with");
        return;
    }
    VornalExposedProperty* twin = nullptr;
    for (VornalExposedProperty* p : b->properties)
        if (p->id == probe->id) twin = p;
    a->ReadValueText(*probe);
    // Copied because the next ReadValueText on the probe replaces valueText.
    const std::string before = probe->valueText;
    const bool isInt = probe->GetValueKind() == KindCode(ExposedValueKind::Int);
    // Another value the block will keep: a float at the top of its range would clamp a step up back to itself.
    double other = std::atof(before.c_str()) + 0.25;
    if (!isInt) {
        const auto* f = static_cast<const VornalExposedPropertyFloat*>(probe);
        // In a range of 0 to 1, a value of 1 steps up to 1.25, which is too high, and so becomes
        // 0.75. In a range of 0 to 0.2, a value of 0.2 gives 0.45, then -0.05, which is too low,
        // and so the middle, 0.1, is sent.
        if (f->rangeMin < f->rangeMax && other > f->rangeMax)
            other = other - 0.5 >= f->rangeMin ? other - 0.5 : (f->rangeMin + f->rangeMax) / 2.0;
    }
    const std::string changed = isInt ? std::to_string(ParseDecimalInt(before.c_str(), before.size() + 1) + 1)
                                      : std::to_string(other);
    a->SetValueText(*probe, changed.c_str());
    a->ReadValueText(*probe);
    if (twin) b->ReadValueText(*twin);
    // The first must have moved as well: a block that ignores the set would otherwise pass,
    // because its second instance keeps the old value too.
    const bool separate = twin && SameNumbers(twin->valueText, before) && !SameNumbers(probe->valueText, before);
    r.Add(separate ? CheckStatus::Pass : CheckStatus::Fail, "separate documents",
          "set \"" + probe->id + "\" to " + changed + " on the first: the first reads " + probe->valueText +
              ", the second " + (twin ? twin->valueText : std::string("nothing")));
}
