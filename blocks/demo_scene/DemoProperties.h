// The demo block's exposed properties: one table that says what each is, and
// the values one document holds for them. Everything a host writes goes
// through Document::Set*, which keep the previous value and answer 0 for
// anything they cannot take.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace demo {

constexpr int kMaxExtraProperties = 8;
constexpr int kArrayEntries = 12;  // entries of each transform list

enum class Layer { Scene = 1, Portal = 2, Both = 3 };

struct PropertyDef {
    const char* id;
    const char* name;
    const char* group;
    const char* type;    // the type text the host reads
    int floats;          // floats per value (per entry for lists); 0 for ints, texts and images
    float defaults[13];  // for floats
    int intDefault;
    const char* enums;   // entry list of an enum, resource or the layer selector
    float rangeMin, rangeMax;
    int arrayEntries;    // > 0 for transform lists
    bool readable;
    Layer layer;
};

// Every fixed property, the layer selector first; the extra ones follow at run time.
const std::vector<PropertyDef>& FixedProperties();
const char* const kLayerSelectorId = "layerlayerlayer";
const char* const kSceneLayerGuid = "{6f1d2a40-5c3e-4b8e-9a21-0d7c1e5b3a01}";
const char* const kPortalLayerGuid = "{6f1d2a40-5c3e-4b8e-9a21-0d7c1e5b3a02}";
constexpr double kSceneLayerSeconds = 20.0;
constexpr double kPortalLayerSeconds = 10.0;
constexpr double kBlockSeconds = kSceneLayerSeconds + kPortalLayerSeconds;

// The extra float property number k (1-based), made when "Extra properties" asks for it.
PropertyDef ExtraProperty(int k);

struct Value {
    float floats[13] = {};
    int integer = 0;
    std::string text;
    std::vector<float> list;  // a transform list: arrayEntries x floats
};

class Document {
public:
    Document();

    // The properties this document exposes now: the fixed ones and as many
    // extra ones as "Extra properties" says.
    int Count() const;
    const PropertyDef* Def(int index) const;
    const PropertyDef* Find(const char* id, int* index = nullptr) const;
    bool ActiveIn(const PropertyDef& def, const char* layerGuid) const;

    Value& At(int index) { return values_[static_cast<std::size_t>(index)]; }
    const Value* Get(const char* id) const;
    float Float(const char* id, int i = 0) const;
    int Int(const char* id) const;

    // Writes the value text of a property (NUL-terminated, within size).
    bool FormatValue(const char* id, char* out, std::size_t size) const;
    int SetFromText(const char* id, const char* text);
    int SetFloat(int index, float value);
    int SetFloatList(int index, const float* values, int count);

    // True once after the set of properties changed.
    bool TakeChanged();
    long frame = 0;
    double time = 0.0;

private:
    void ResizeExtras(int count);
    std::vector<PropertyDef> extras_;
    std::vector<Value> values_;  // fixed ones, then extras
    bool changed_ = false;
};

}  // namespace demo
