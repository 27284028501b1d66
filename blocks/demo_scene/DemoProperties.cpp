/*
 * Holds the demo block's property table and the per-document values behind it. The fixed
 * definitions are built once and shared; each document adds its own run of extra properties after
 * them, and values_ runs parallel to the two, so one index serves both definition and value. Text
 * and float setters check a definition before they touch its value, and return 0 when they refuse.
 * Setting "extra" rebuilds the tail of both arrays and raises a flag that TakeChanged hands over
 * once.
 */
#include "blocks/demo_scene/DemoProperties.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace demo {
namespace {
constexpr float kBig = 1000.0f;

PropertyDef Floats(const char* id, const char* name, const char* group, const char* type, int n,
                   std::initializer_list<float> d, float lo, float hi, Layer layer) {
    // The initialiser is positional, so it has to follow PropertyDef's field order, as do the
    // other builders below.
    PropertyDef p = {id, name, group, type, n, {}, 0, nullptr, lo, hi, 0, false, layer};
    int i = 0;
    // Nothing checks the length here: the list may not hold more values than defaults has room
    // for.
    for (float v : d) p.defaults[i++] = v;
    return p;
}
// The float count of 0 is what sends a property down the integer path when it is set or formatted.
PropertyDef Ints(const char* id, const char* name, const char* group, const char* type, int d, const char* enums,
                 float lo, float hi, Layer layer, bool readable = false) {
    return {id, name, group, type, 0, {}, d, enums, lo, hi, 0, readable, layer};
}
// A nonzero entry count marks a list. Lists are filled through SetFloatList; the text and
// single-float setters refuse them.
PropertyDef List(const char* id, const char* name, const char* type, int floatsPerEntry) {
    return {id, name, "Objects", type, floatsPerEntry, {}, 0, nullptr, -kBig, kBig, kArrayEntries, false, Layer::Scene};
}
// Works on its own copy. A readable property is one the host may read but the setters refuse.
PropertyDef ReadOut(PropertyDef p) {
    p.readable = true;
    return p;
}
// These have a float count of 0 too, so their type has to be tested before the integer path is
// taken.
PropertyDef Text(const char* id, const char* name, const char* group, const char* type, bool readable, Layer layer) {
    return {id, name, group, type, 0, {}, 0, nullptr, 0, 0, 0, readable, layer};
}

// Position in this list is the property's index. Ids must be unique, because Find stops at the
// first match.
std::vector<PropertyDef> MakeFixed() {
    return {
        Ints(kLayerSelectorId, "Layer", "", "int", 0, "Scene, Portal", 0, 1, Layer::Both),
        Floats("spin", "Spin", "Motion", "float", 1, {0.6f}, 0.0f, 5.0f, Layer::Scene),
        Floats("light", "Light direction", "Shading", "float3", 3, {-0.4f, -1.0f, 0.6f}, -1.0f, 1.0f, Layer::Scene),
        Floats("tint", "Tint", "Shading", "colour", 4, {1.0f, 0.85f, 0.6f, 1.0f}, 0.0f, 1.0f, Layer::Both),
        Floats("wobble", "Wobble", "Portal", "float2", 2, {2.0f, 3.0f}, 0.0f, 10.0f, Layer::Portal),
        Floats("fog", "Fog", "Portal", "float4", 4, {0.1f, 0.2f, 0.35f, 0.3f}, 0.0f, 1.0f, Layer::Portal),
        Ints("count", "Objects per row", "Motion", "int", kArrayEntries, nullptr, 0, kArrayEntries, Layer::Scene),
        Ints("shading", "Shading mode", "Shading", "enum", 0, "Lit, Flat, Normals", 0, 2, Layer::Scene),
        Ints("palette", "Palette", "Shading", "resource", 0, "Dusk, Sea, Paper", 0, 2, Layer::Both),
        Text("caption", "Caption", "Text", "string", false, Layer::Both),
        Text("echo", "Caption echo", "Text", "string", true, Layer::Both),
        Ints("frame", "Frame", "Status", "int", 0, nullptr, 0, 0, Layer::Both, true),
        ReadOut(Floats("time", "Time", "Status", "float", 1, {0.0f}, 0.0f, 1e9f, Layer::Both)),
        Text("portal", "Portal image", "Portal", "image", false, Layer::Portal),
        Floats("hero", "Hero", "Objects", "posquat", 7, {0, 2.5f, 0, 0, 0, 0, 1}, -100.0f, 100.0f, Layer::Scene),
        Floats("camera", "Camera", "View", "cameraparams", 13, {0, 1.5f, -16, 0, 0, 0, 1, 1.0f, 1.78f, 0.1f, 100, 0, 0},
               -1000.0f, 1000.0f, Layer::Scene),
        List("rows_prs", "Row (position, rotation, scale)", "posrotscale", 9),
        List("rows_pqs", "Row (position, quaternion, scale)", "posquatscale", 10),
        List("rows_m4", "Row (matrix)", "matrix4x4", 16),
        Ints("extra", "Extra properties", "Extras", "int", 0, nullptr, 0, kMaxExtraProperties, Layer::Scene),
    };
}

// Entry lists separate entries with a comma and a blank, as hosts read them.
int EntryCount(const char* list) {
    // Zero tells SetFromText that there are no choices and the numeric range applies. "Lit, Flat,
    // Normals" has two commas and counts as 3.
    if (!list || !*list) return 0;
    int n = 1;
    for (const char* c = list; *c; ++c) n += *c == ',';
    return n;
}

// A whole decimal integer and nothing else.
bool ParseInt(const char* text, int* out) {
    // strtol sets errno on overflow but never clears it, so an old error would otherwise refuse a
    // good number.
    errno = 0;
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    while (end && (*end == ' ' || *end == '\t')) ++end;
    // "12 " passes, while "12x" and an empty text do not. The explicit limits matter where long is
    // wider than int.
    if (end == text || !end || *end != '\0' || errno != 0 || v < -2147483647L || v > 2147483647L) return false;
    *out = static_cast<int>(v);
    return true;
}

// Exactly n numbers separated by commas.
bool ParseFloats(const char* text, int n, float* out) {
    // Numbers go to out as they are read, so a failure can leave it partly written; callers pass a
    // scratch array.
    const char* c = text;
    for (int i = 0; i < n; ++i) {
        char* end = nullptr;
        errno = 0;
        const float v = std::strtof(c, &end);
        if (end == c || errno != 0) return false;
        out[i] = v;
        c = end;
        while (*c == ' ') ++c;
        // A comma is required between numbers only. For n = 2, "1, 2," fails at the end because
        // the last comma is left over.
        if (i + 1 < n) {
            if (*c != ',') return false;
            ++c;
        }
    }
    while (*c == ' ') ++c;
    return *c == '\0';
}

bool IsReadOut(const PropertyDef& d) { return d.readable; }
}  // namespace

const std::vector<PropertyDef>& FixedProperties() {
    // Never altered after this, so pointers into it stay good and can be subtracted to get an
    // index.
    static const std::vector<PropertyDef> fixed = MakeFixed();
    return fixed;
}

PropertyDef ExtraProperty(int k) {
    // The definition keeps pointers to these texts, so they must outlive the call. k runs from 1
    // to kMaxExtraProperties, and a given k writes the same text each time, so documents can share
    // them.
    static char ids[kMaxExtraProperties][16], names[kMaxExtraProperties][24];
    std::snprintf(ids[k - 1], sizeof ids[0], "extra_%d", k);
    std::snprintf(names[k - 1], sizeof names[0], "Extra %d", k);
    return Floats(ids[k - 1], names[k - 1], "Extras", "float", 1, {0.5f}, 0.0f, 1.0f, Layer::Scene);
}

Document::Document() {
    const std::vector<PropertyDef>& fixed = FixedProperties();
    values_.resize(fixed.size());
    for (std::size_t i = 0; i < fixed.size(); ++i) {
        const PropertyDef& d = fixed[i];
        Value& v = values_[i];
        std::memcpy(v.floats, d.defaults, sizeof v.floats);
        v.integer = d.intDefault;
        // Lists get their full size at once, and SetFloatList takes that size as its upper limit.
        if (d.arrayEntries) v.list.assign(static_cast<std::size_t>(d.arrayEntries * d.floats), 0.0f);
    }
    // Find returns an element of the fixed table here, so the pointer difference is the caption's
    // index.
    values_[static_cast<std::size_t>(Find("caption") - fixed.data())].text = "Hello from the demo block";
}

int Document::Count() const { return static_cast<int>(FixedProperties().size() + extras_.size()); }

const PropertyDef* Document::Def(int index) const {
    const std::vector<PropertyDef>& fixed = FixedProperties();
    if (index < 0) return nullptr;
    if (index < static_cast<int>(fixed.size())) return &fixed[static_cast<std::size_t>(index)];
    // Extras follow the fixed ones: with 20 fixed properties, index 20 is extra_1. A pointer to an
    // extra lasts only until ResizeExtras.
    const std::size_t extra = static_cast<std::size_t>(index) - fixed.size();
    return extra < extras_.size() ? &extras_[extra] : nullptr;
}

const PropertyDef* Document::Find(const char* id, int* index) const {
    for (int i = 0, n = Count(); i < n; ++i) {
        const PropertyDef* d = Def(i);
        if (std::strcmp(d->id, id) != 0) continue;
        // Written only on a match, so a caller's index keeps its starting value when the id is
        // unknown.
        if (index) *index = i;
        return d;
    }
    return nullptr;
}

// A layer that is neither of the two known ones still shows the properties marked Both.
bool Document::ActiveIn(const PropertyDef& def, const char* layerGuid) const {
    if (def.layer == Layer::Both) return true;
    if (std::strcmp(layerGuid, kSceneLayerGuid) == 0) return def.layer == Layer::Scene;
    if (std::strcmp(layerGuid, kPortalLayerGuid) == 0) return def.layer == Layer::Portal;
    return false;
}

// The pointer is valid until the number of extras changes, as that may move values_.
const Value* Document::Get(const char* id) const {
    int index = -1;
    return Find(id, &index) ? &values_[static_cast<std::size_t>(index)] : nullptr;
}
float Document::Float(const char* id, int i) const {
    const Value* v = Get(id);
    return v ? v->floats[i] : 0.0f;
}
int Document::Int(const char* id) const {
    const Value* v = Get(id);
    return v ? v->integer : 0;
}

// False means an unknown id or no room at all. Images and lists give an empty text and still
// return true.
bool Document::FormatValue(const char* id, char* out, std::size_t size) const {
    int index = -1;
    const PropertyDef* d = Find(id, &index);
    if (!d || size == 0) return false;
    const Value& v = values_[static_cast<std::size_t>(index)];
    out[0] = '\0';
    // Frame, time and echo are taken from live state, not from their own slots in values_, so they
    // come before the tests by type.
    if (std::strcmp(id, "frame") == 0) {
        std::snprintf(out, size, "%ld", frame);
    } else if (std::strcmp(id, "time") == 0) {
        std::snprintf(out, size, "%.2f", time);
    } else if (std::strcmp(id, "echo") == 0) {
        std::snprintf(out, size, "%s", values_[static_cast<std::size_t>(Find("caption") - Def(0))].text.c_str());
    } else if (std::strcmp(d->type, "string") == 0) {
        std::snprintf(out, size, "%s", v.text.c_str());
    } else if (d->floats > 0 && d->arrayEntries == 0) {
        std::size_t used = 0;
        // snprintf returns the length it wanted, so used can pass size after a cut. Testing it
        // first keeps size - used from wrapping round. The default light comes out as "-0.4, -1,
        // 0.6".
        for (int i = 0; i < d->floats && used < size; ++i)
            used += static_cast<std::size_t>(std::snprintf(out + used, size - used, i ? ", %g" : "%g", v.floats[i]));
    } else if (d->floats == 0 && std::strcmp(d->type, "image") != 0) {
        std::snprintf(out, size, "%d", v.integer);
    }
    return true;
}

int Document::SetFromText(const char* id, const char* text) {
    int index = -1;
    const PropertyDef* d = Find(id, &index);
    if (!d || !text || IsReadOut(*d) || d->arrayEntries) return 0;
    Value& v = values_[static_cast<std::size_t>(index)];
    if (std::strcmp(d->type, "image") == 0) return 0;
    if (std::strcmp(d->type, "string") == 0) {
        // Longer texts are cut to 1023 bytes rather than refused.
        v.text.assign(text, strnlen(text, 1023));
        return 1;
    }
    if (d->floats > 0) {
        // Room for the camera, the longest float property with 13 numbers. A text that fails
        // halfway leaves the stored value alone.
        float parsed[13];
        if (!ParseFloats(text, d->floats, parsed)) return 0;
        std::memcpy(v.floats, parsed, sizeof(float) * static_cast<std::size_t>(d->floats));
        return 1;
    }
    int parsed = 0;
    if (!ParseInt(text, &parsed)) return 0;
    // Shading has 3 entries, so 2 is taken and 3 refused; "extra" has none and is held to its
    // range.
    const int entries = EntryCount(d->enums);
    if (entries > 0 && (parsed < 0 || parsed >= entries)) return 0;
    if (entries == 0 && (parsed < d->rangeMin || parsed > d->rangeMax)) return 0;
    v.integer = parsed;
    // Must come after the store: resizing values_ can move its elements and leave v dangling.
    if (std::strcmp(id, "extra") == 0) ResizeExtras(parsed);
    return 1;
}

int Document::SetFloat(int index, float value) {
    const PropertyDef* d = Def(index);
    if (!d || d->floats != 1 || d->arrayEntries || IsReadOut(*d) || std::strcmp(d->type, "float") != 0) return 0;
    values_[static_cast<std::size_t>(index)].floats[0] = value;
    return 1;
}

// count is in floats, not entries. For rows_prs, 27 floats make 3 entries, and 20 are refused
// because 9 does not divide them.
int Document::SetFloatList(int index, const float* values, int count) {
    const PropertyDef* d = Def(index);
    if (!d || !d->arrayEntries || !values || count < 0) return 0;
    Value& v = values_[static_cast<std::size_t>(index)];
    if (count > static_cast<int>(v.list.size()) || count % d->floats != 0) return 0;  // keeps what it had
    // Clearing first keeps rows of an earlier, longer list from showing past the new end. A count
    // of 0 empties the list.
    std::fill(v.list.begin(), v.list.end(), 0.0f);
    std::memcpy(v.list.data(), values, sizeof(float) * static_cast<std::size_t>(count));
    v.integer = count / d->floats;  // entries received
    return 1;
}

void Document::ResizeExtras(int count) {
    // Setting the same number again keeps the extras' values and raises no change.
    if (count == static_cast<int>(extras_.size())) return;
    extras_.clear();
    for (int k = 1; k <= count; ++k) extras_.push_back(ExtraProperty(k));
    values_.resize(FixedProperties().size() + extras_.size());
    // Existing extras are reset as well: going from 2 to 3 puts all three back to 0.5, the default
    // ExtraProperty declares.
    for (std::size_t i = FixedProperties().size(); i < values_.size(); ++i) values_[i].floats[0] = 0.5f;
    changed_ = true;
}

// Reading clears the flag, so several resizes between two calls are reported as one change.
bool Document::TakeChanged() {
    const bool was = changed_;
    changed_ = false;
    return was;
}

}  // namespace demo
