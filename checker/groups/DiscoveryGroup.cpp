/*
 * Asks an open block about itself and checks that the answers agree with each other. The ids are
 * gathered first, and the distinct, non-empty ones drive a single pass over type text, value text,
 * range and entry list, whose findings become one result per topic. The layer check comes last and
 * uses the same id set to see whether each layer names properties that exist. The table's getters
 * take no instance, so the instance has to be made current before they are called.
 */
#include "checker/groups/Groups.h"

#include <set>

#include "block/BoundedText.h"
#include "block/ListParsing.h"
#include "checker/CheckSession.h"
#include "checker/CheckTexts.h"
#include "properties/PropertyTypeText.h"

void CheckDiscovery(const CheckOptions& o, CheckReporter& r) {
    CheckSession s(o.block);
    BlockInstance* instance = s.Instance();
    if (!instance) {
        r.Add(CheckStatus::Skip, "unique ids", "the block did not open");
        return;
    }
    const BlockApiTable& a = s.api();
    instance->MakeCurrent();
    const std::vector<std::string> ids = PropertyIds(a);
    // The set ends up with every non-empty id once, and the later loops rely on that. The empty
    // test comes first so that "" never gets in: for the ids a, a and "" the bad list is a and
    // (empty), and only a is examined further.
    std::set<std::string> seen;
    std::vector<std::string> bad;
    for (const std::string& id : ids)
        if (id.empty() || !seen.insert(id).second) bad.push_back(id.empty() ? "(empty)" : id);
    r.Add(bad.empty() ? CheckStatus::Pass : CheckStatus::Fail, "unique ids",
          bad.empty() ? std::to_string(ids.size()) + " properties" : "empty or repeated: " + Join(bad));

    std::vector<std::string> unknown, unparsed, lists, ranges;
    for (const std::string& id : seen) {
        const std::string type = TextOf(a.MorvaneGetPropertyTypeById, id);
        const PropertyClass cls = ClassifyTypeText(type.c_str());
        if (cls == PropertyClass::None) unknown.push_back(id + " (\"" + type + "\")");
        const std::string value = TextOf(a.MorvaneGetPropertyValueById, id);
        // A block without the count getter is treated as having no array elements, so its floats
        // are judged as plain values.
        const int arrayCount = a.MorvaneGetPropertyArrayElementCount ? a.MorvaneGetPropertyArrayElementCount(id.c_str()) : 0;
        // A float's text is held to its type only when nothing else could carry the value: it has
        // no array elements and the block has no float array getter. The count of numbers required
        // comes from the type text.
        if (cls == PropertyClass::Float && arrayCount <= 0 && !a.MorvaneGetFloatArrayPropertyValueById &&
            !ParsesAsNumbers(value, FloatShapeOfTypeText(type.c_str()).floatsPerElement))
            unparsed.push_back(id + " (\"" + value + "\")");
        if (cls == PropertyClass::Int && !ParsesAsNumbers(value, 1)) unparsed.push_back(id + " (\"" + value + "\")");
        // Only entry points the block has: a missing one is the exports group's to report.
        if (cls == PropertyClass::Float && a.MorvaneGetPropertyRangeById) {
            // The 0 to 1 preset stands if the getter writes nothing, and then passes. The
            // comparison is negated so that a NaN at either end is reported too, as every
            // comparison with NaN is false.
            float lo = 0.0f, hi = 1.0f;
            a.MorvaneGetPropertyRangeById(&lo, &hi, id.c_str());
            if (!(lo <= hi)) ranges.push_back(id);
        }
        // Only integers that choose from a list are checked here. The layer selector is recognised
        // by its id, whatever its type text says.
        if (cls == PropertyClass::Int && (type == "enum" || type == "resource" || id == kLayerSelectorId)) {
            const std::string list = TextOf(a.MorvaneGetPropertyEnumsById, id, kBlockEnumListBufferSize);
            const std::vector<std::string> entries = ParseEntryList(list.c_str(), list.size() + 1);
            // The value is a zero-based index into the entries: with 3 entries, 0 to 2 pass and 3
            // is reported. The size passed is one more than the text's length, to count its
            // terminating NUL.
            const std::int32_t v = ParseDecimalInt(value.c_str(), value.size() + 1);
            if (entries.empty()) lists.push_back(id + " (no entries)");
            else if (v < 0 || v >= static_cast<std::int32_t>(entries.size()))
                lists.push_back(id + " (value " + std::to_string(v) + " of " + std::to_string(entries.size()) + " entries)");
        }
    }
    // An unknown type only warns, because the host skips such a property; the three results after
    // it fail the block.
    r.Add(unknown.empty() ? CheckStatus::Pass : CheckStatus::Warn, "known type texts",
          unknown.empty() ? "every type text is one the host knows" : "the host skips " + Join(unknown));
    r.Add(unparsed.empty() ? CheckStatus::Pass : CheckStatus::Fail, "value texts",
          unparsed.empty() ? "every value text holds the numbers its type needs" : "do not parse: " + Join(unparsed));
    r.Add(lists.empty() ? CheckStatus::Pass : CheckStatus::Fail, "entry lists",
          lists.empty() ? "every list has entries and its value is one of them" : Join(lists));
    r.Add(ranges.empty() ? CheckStatus::Pass : CheckStatus::Fail, "ranges",
          ranges.empty() ? "every minimum is at most its maximum" : "minimum above maximum: " + Join(ranges));

    // A block without a selector passes here, and the loops below can then use layerProperty
    // without testing it.
    if (!instance->layerProperty) {
        r.Add(CheckStatus::Pass, "layers", "no layer selector");
        return;
    }
    std::vector<std::string> problems;
    std::set<std::string> guids;
    const std::size_t entries = instance->layerProperty->enums.size();
    for (std::size_t i = 0; i < entries; ++i) {
        // Zeroed for each entry, so a getter that reports success but writes nothing is still seen
        // as giving no GUID.
        char guid[kBlockLayerGuidBufferSize + 1] = {};
        if (!a.MorvaneGetLayerGUID || a.MorvaneGetLayerGUID(guid, static_cast<int>(i)) == 0 || !guid[0]) {
            problems.push_back("no GUID for entry " + std::to_string(i));
        } else if (!guids.insert(BoundedString(guid, kBlockLayerGuidBufferSize)).second) {
            // The block may have filled the whole buffer: no NUL is relied on.
            problems.push_back("entry " + std::to_string(i) + " repeats GUID " +
                               BoundedString(guid, kBlockLayerGuidBufferSize));
        }
    }
    // Entries use indexes 0 to entries - 1, so asking for index entries should yield nothing. With
    // 3 entries, a GUID at index 3 means the block has a layer the selector cannot reach.
    char extra[kBlockLayerGuidBufferSize + 1] = {};
    if (a.MorvaneGetLayerGUID && a.MorvaneGetLayerGUID(extra, static_cast<int>(entries)) != 0 && extra[0])
        problems.push_back("a layer beyond the selector's " + std::to_string(entries) + " entries");
    for (BlockLayer* layer : instance->layers)
        for (VornalExposedProperty* p : layer->properties)
            if (!seen.count(p->id)) problems.push_back("layer " + layer->name + " names a property that does not exist");
    r.Add(problems.empty() ? CheckStatus::Pass : CheckStatus::Fail, "layers",
          problems.empty() ? std::to_string(entries) + " layers, GUIDs unique" : Join(problems));
}
