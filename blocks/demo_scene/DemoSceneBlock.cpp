// The demo block: a real animated Direct3D 11 scene behind the whole block
// interface, with a property of every kind the host knows, two layers, run-time
// changes of its property set, and an honest video-memory figure. It is also
// written as a careful block: every text it hands over fits the host's buffer,
// and a value it cannot take leaves the previous one in place and answers 0.
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include <windows.h>
#include <d3d11.h>

#include "block/BlockExports.h"
#include "blocks/demo_scene/DemoProperties.h"
#include "blocks/demo_scene/DemoRenderer.h"

namespace {
using demo::Document;
using demo::PropertyDef;

// The image reference is not released by a destructor, so whoever removes an entry from the map
// has to release it first.
struct DocumentState {
    Document values;
    ID3D11ShaderResourceView* image = nullptr;  // a reference of our own
};

// A map keeps its elements in place, so a pointer from Current stays valid while other documents
// are added or removed.
std::map<int, DocumentState> g_documents;
int g_current = 0;
// Handles start at 1, which leaves 0 to mean no current document. The counter is not reset by
// MorvaneRelease, so an old handle does not come to name a new document.
int g_nextHandle = 1;
demo::Renderer g_renderer;
bool g_rendererReady = false;
BlockLogCallbackFn g_log = nullptr;

void Log(const char* message) {
    if (g_log) g_log(1, 0, "demo_scene", 0, message);
}

// Looks the handle up without inserting: the map's index operator would create a document for an
// unknown one. Null here is what makes the exported calls answer 0 or do nothing.
DocumentState* Current() {
    auto it = g_documents.find(g_current);
    return it == g_documents.end() ? nullptr : &it->second;
}

// Cuts text that is too long and still ends it with a NUL, answering 1 in that case too. The "%s"
// format keeps percent signs in the text from being read as directives.
int WriteText(char* out, std::size_t size, const char* text) {
    if (!out) return 0;
    std::snprintf(out, size, "%s", text);
    return 1;
}

// A result other than null also proves that there is a current document, and the exports below
// rely on this when they use Current() without a check.
const PropertyDef* Find(const char* id, int* index = nullptr) {
    DocumentState* d = Current();
    return d && id ? d->values.Find(id, index) : nullptr;
}

// The selector's value is a layer index, 0 for the scene and 1 for the portal. It is not the Layer
// enum, where these are 1 and 2 and combine as bits.
bool IsPortalLayer(const Document& d) { return d.Int(demo::kLayerSelectorId) == 1; }

const char* LayerGuid(int index) {
    return index == 0 ? demo::kSceneLayerGuid : index == 1 ? demo::kPortalLayerGuid : nullptr;
}

// Reads at most one unit less than the host's buffer holds, so a text without a terminator cannot
// run on. The first conversion only measures and the second fills the string. Because the length
// is passed explicitly, no terminator is counted; an empty or unconvertible text gives an empty
// string.
std::string Utf8(const BlockWideChar* text) {
    if (!text) return std::string();
    std::size_t n = 0;
    while (n < kBlockUnicodeBufferUnits - 1 && text[n]) ++n;
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(n), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(bytes > 0 ? bytes : 0), '\0');
    if (bytes > 0) WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(n), &out[0], bytes, nullptr, nullptr);
    return out;
}
}  // namespace

MORVANE_EXPORT int MorvaneCreate(const char*) { return 1; }

// Image references go first, because clearing the map would lose the pointers. The log callback is
// kept.
MORVANE_EXPORT void MorvaneRelease() {
    for (auto& entry : g_documents)
        if (entry.second.image) entry.second.image->Release();
    g_documents.clear();
    g_renderer.Release();
    g_rendererReady = false;
    g_current = 0;
}

MORVANE_EXPORT void MorvaneSetLogCallbackC(BlockLogCallbackFn callback) { g_log = callback; }

// Opens nothing: the shaders and geometry are built into the renderer, so a path merely has to be
// given.
MORVANE_EXPORT int MorvaneLoadQVB(const char* path) { return path ? 1 : 0; }

// Can be called again for a new device: the old objects are released first, since Init would
// overwrite their pointers. After a failure, rendering answers 0 until a later call succeeds.
MORVANE_EXPORT int MorvaneInitRenderDeviceD3D11(ID3D11Device* device, ID3D11DeviceContext* context) {
    if (!device || !context) return 0;
    g_renderer.Release();
    g_rendererReady = g_renderer.Init(device, context, &Log);
    if (!g_rendererReady) Log("the demo scene's shaders or buffers could not be made");
    return g_rendererReady ? 1 : 0;
}

// Indexing the map creates a document with default values. It does not become the current one; the
// host selects it by its handle.
MORVANE_EXPORT int MorvaneInitialiseQVB() {
    const int handle = g_nextHandle++;
    g_documents[handle];
    return handle;
}

// The current handle is left alone. If it named this document, Current finds nothing from now on
// until another is selected.
MORVANE_EXPORT int MorvaneReleaseQVBInstance(int handle) {
    auto it = g_documents.find(handle);
    if (it == g_documents.end()) return 0;
    if (it->second.image) it->second.image->Release();
    g_documents.erase(it);
    return 1;
}

// Changes nothing and only tells whether the document exists.
MORVANE_EXPORT int MorvaneDeactivateQVB(int handle) { return g_documents.count(handle) ? 1 : 0; }
MORVANE_EXPORT void MorvanePurgeVRAMPool() { g_renderer.Purge(); }
// Takes the handle unchecked; an unknown one simply leaves no current document.
MORVANE_EXPORT void MorvaneSetCurrentDocumentHandle(int handle) { g_current = handle; }
MORVANE_EXPORT int MorvaneGetCurrentDocumentHandle() { return g_current; }

// Time and frame count start over with the values, but the image and its reference stay, as they
// live outside Document.
MORVANE_EXPORT void MorvaneResetState() {
    if (DocumentState* d = Current()) d->values = Document();
}

MORVANE_EXPORT void MorvaneSetTime(double time, double) {
    if (DocumentState* d = Current()) d->values.time = time;
}

// The frame is counted before drawing, so a frame the renderer refuses counts as well.
MORVANE_EXPORT int MorvaneRenderFrameToRenderTarget(ID3D11Texture2D* texture, ID3D11RenderTargetView* rtv) {
    DocumentState* d = Current();
    if (!d || !g_rendererReady) return 0;
    ++d->values.frame;
    return g_renderer.Render(d->values, IsPortalLayer(d->values), texture, rtv, d->image) ? 1 : 0;
}

// ---- layers ----

MORVANE_EXPORT int MorvaneGetLayerGUID(char* out, int index) {
    const char* guid = LayerGuid(index);
    return guid ? WriteText(out, kBlockLayerGuidBufferSize, guid) : 0;
}
MORVANE_EXPORT int MorvaneGetCurrentLayerGUID(char* out) {
    DocumentState* d = Current();
    return d ? WriteText(out, kBlockLayerGuidBufferSize, LayerGuid(IsPortalLayer(d->values) ? 1 : 0)) : 0;
}
// Answers -1 for a missing or unknown GUID because 0 is a valid index. The comparison is exact,
// including braces and letter case.
MORVANE_EXPORT int MorvaneGetLayerIndexByGUID(const char* guid) {
    if (!guid) return -1;
    if (std::strcmp(guid, demo::kSceneLayerGuid) == 0) return 0;
    if (std::strcmp(guid, demo::kPortalLayerGuid) == 0) return 1;
    return -1;
}
// Relies on the lookup's -1 to turn away a null GUID. On failure the caller's number is left
// untouched.
MORVANE_EXPORT int MorvaneGetLayerDuration(double* seconds, const char* guid) {
    const int index = MorvaneGetLayerIndexByGUID(guid);
    if (!seconds || index < 0) return 0;
    *seconds = index == 0 ? demo::kSceneLayerSeconds : demo::kPortalLayerSeconds;
    return 1;
}
MORVANE_EXPORT int MorvaneGetBlockDuration(double* seconds) {
    if (!seconds) return 0;
    *seconds = demo::kBlockSeconds;
    return 1;
}
// A known property needs the current document here as well, since the extra ones differ between
// documents.
MORVANE_EXPORT int MorvaneIsPropertyActiveInLayer(const char* id, const char* guid) {
    const PropertyDef* def = Find(id);
    return def && guid && Current()->values.ActiveIn(*def, guid) ? 1 : 0;
}

// ---- properties ----

MORVANE_EXPORT int MorvaneGetNumProperties() {
    DocumentState* d = Current();
    return d ? d->values.Count() : 0;
}
MORVANE_EXPORT int MorvaneGetPropertyUniqueIdByIndex(char* out, int index) {
    DocumentState* d = Current();
    const PropertyDef* def = d ? d->values.Def(index) : nullptr;
    return def ? WriteText(out, kBlockTextBufferSize, def->id) : 0;
}
MORVANE_EXPORT int MorvaneGetPropertyNameById(char* out, const char* id) {
    const PropertyDef* def = Find(id);
    return def ? WriteText(out, kBlockTextBufferSize, def->name) : 0;
}
MORVANE_EXPORT int MorvaneGetPropertyGroupNameById(char* out, const char* id) {
    const PropertyDef* def = Find(id);
    return def ? WriteText(out, kBlockTextBufferSize, def->group) : 0;
}
MORVANE_EXPORT int MorvaneGetPropertyTypeById(char* out, const char* id) {
    const PropertyDef* def = Find(id);
    return def ? WriteText(out, kBlockTextBufferSize, def->type) : 0;
}
// A property without an entry list answers 0 and leaves the buffer as it was.
MORVANE_EXPORT int MorvaneGetPropertyEnumsById(char* out, const char* id) {
    const PropertyDef* def = Find(id);
    return def && def->enums ? WriteText(out, kBlockEnumListBufferSize, def->enums) : 0;
}
MORVANE_EXPORT int MorvaneGetPropertyValueById(char* out, const char* id) {
    DocumentState* d = Current();
    return d && out && id && d->values.FormatValue(id, out, kBlockTextBufferSize) ? 1 : 0;
}
MORVANE_EXPORT int MorvaneSetPropertyValueById(const char* value, const char* id) {
    DocumentState* d = Current();
    return d && id ? d->values.SetFromText(id, value) : 0;
}
MORVANE_EXPORT int MorvaneGetPropertyRangeById(float* minimum, float* maximum, const char* id) {
    const PropertyDef* def = Find(id);
    if (!def || !minimum || !maximum) return 0;
    *minimum = def->rangeMin;
    *maximum = def->rangeMax;
    return 1;
}
// Accepts string properties alone, then takes the same path as the UTF-8 setter, so both share one
// set of rules.
MORVANE_EXPORT int MorvaneSetUnicodePropertyValueById(const BlockWideChar* value, const char* id) {
    const PropertyDef* def = Find(id);
    if (!def || !value || std::strcmp(def->type, "string") != 0) return 0;
    return Current()->values.SetFromText(id, Utf8(value).c_str());
}
MORVANE_EXPORT int MorvaneSetUnicodePropertyValueByIndex(const BlockWideChar* value, int index) {
    DocumentState* d = Current();
    const PropertyDef* def = d ? d->values.Def(index) : nullptr;
    return def ? MorvaneSetUnicodePropertyValueById(value, def->id) : 0;
}
// A document has one picture, so every image property writes to the same place. The texture
// argument is ignored, as drawing needs only the view.
MORVANE_EXPORT void MorvaneSetPropertyDX11TextureSRVValueById(ID3D11Texture2D*, ID3D11ShaderResourceView* srv,
                                                              const char* id) {
    const PropertyDef* def = Find(id);
    // An absent view keeps the picture it had.
    if (!def || !srv || std::strcmp(def->type, "image") != 0) return;
    DocumentState* d = Current();
    if (d->image == srv) return;
    // Takes the new reference before giving up the old one, so the view stays alive for later
    // frames even if the host lets go of its own.
    srv->AddRef();
    if (d->image) d->image->Release();
    d->image = srv;
}
MORVANE_EXPORT int MorvaneSetFloatPropertyValueByIndex(float value, int index) {
    DocumentState* d = Current();
    return d ? d->values.SetFloat(index, value) : 0;
}
MORVANE_EXPORT int MorvaneSetFloatPropertyValueById(float value, const char* id) {
    int index = -1;
    return Find(id, &index) ? Current()->values.SetFloat(index, value) : 0;
}
// A DMX map, so a desk (or the DMX window) drives the demo: from the start
// address, spin 1-2 (16-bit), tint 3-6, wobble 7-8, objects per row 9,
// shading mode 10, palette 11. Everything else is not driven.
namespace {
// The offset counts channels from 0 at the start address, so tint at 2 begins on the third
// channel. A value with wide set takes two channels, which is why spin at 0 pushes tint to 2.
struct DmxPlace {
    const char* id;
    int offset;
    int wide;
};
const DmxPlace kDmxMap[] = {{"spin", 0, 1}, {"tint", 2, 0},    {"wobble", 6, 0},
                            {"count", 8, 0}, {"shading", 9, 0}, {"palette", 10, 0}};
// Depends on the fixed table alone, so the DMX answers need no current document. A null id matches
// nothing.
const DmxPlace* DmxPlaceOf(const char* id) {
    for (const DmxPlace& place : kDmxMap)
        if (id && std::strcmp(place.id, id) == 0) return &place;
    return nullptr;
}
}  // namespace
// Answers -1 for an undriven property, because 0 is the real offset of spin.
MORVANE_EXPORT int MorvaneGetPropertyDMXOffset(const char* id) {
    const DmxPlace* place = DmxPlaceOf(id);
    return place ? place->offset : -1;
}
MORVANE_EXPORT int MorvaneGetPropertyDMX16Bit(const char* id) {
    const DmxPlace* place = DmxPlaceOf(id);
    return place ? place->wide : 0;
}
MORVANE_EXPORT int MorvaneGetPropertyReadable(const char* id) {
    const PropertyDef* def = Find(id);
    return def && def->readable ? 1 : 0;
}
MORVANE_EXPORT int MorvaneGetUnicodeStringPropertyValueById(BlockWideChar* out, const char* id) {
    DocumentState* d = Current();
    const PropertyDef* def = Find(id);
    if (!def || !out || std::strcmp(def->type, "string") != 0) return 0;
    char text[kBlockTextBufferSize];
    d->values.FormatValue(id, text, sizeof text);
    // The length -1 converts the terminator along with the text. If the conversion fails, the
    // caller gets an empty text instead of a partly filled buffer, and the last unit is zeroed in
    // either case.
    const int units = MultiByteToWideChar(CP_UTF8, 0, text, -1, out, static_cast<int>(kBlockUnicodeBufferUnits));
    if (units <= 0) out[0] = 0;
    out[kBlockUnicodeBufferUnits - 1] = 0;
    return 1;
}
MORVANE_EXPORT int MorvaneGetUnicodeStringPropertyValueByIndex(BlockWideChar* out, int index) {
    DocumentState* d = Current();
    const PropertyDef* def = d ? d->values.Def(index) : nullptr;
    return def ? MorvaneGetUnicodeStringPropertyValueById(out, def->id) : 0;
}
MORVANE_EXPORT int MorvaneGetPropertyArrayElementCount(const char* id) {
    const PropertyDef* def = Find(id);
    return def ? def->arrayEntries : 0;
}
MORVANE_EXPORT int MorvaneSetFloatArrayPropertyValueByIndex(const float* values, int index, int count) {
    DocumentState* d = Current();
    return d ? d->values.SetFloatList(index, values, count) : 0;
}
MORVANE_EXPORT int MorvaneSetFloatArrayPropertyValueById(const float* values, const char* id, int count) {
    int index = -1;
    return Find(id, &index) ? Current()->values.SetFloatList(index, values, count) : 0;
}
// Properties without floats are refused. Otherwise all count slots are written: a property with 3
// floats asked for 5 gives its three and then two zeros, and a smaller count gets just the first
// ones.
MORVANE_EXPORT int MorvaneGetFloatArrayPropertyValueById(float* out, const char* id, int count) {
    int index = -1;
    const PropertyDef* def = Find(id, &index);
    if (!def || !out || count < 0 || def->floats == 0) return 0;
    const demo::Value& v = Current()->values.At(index);
    // Lists keep their floats in a vector of their own, while other values use the fixed array, of
    // which only the first def->floats entries belong to the property.
    const int have = def->arrayEntries ? static_cast<int>(v.list.size()) : def->floats;
    const float* from = def->arrayEntries ? v.list.data() : v.floats;
    for (int i = 0; i < count; ++i) out[i] = i < have ? from[i] : 0.0f;
    return 1;
}

// ---- about the library ----

MORVANE_EXPORT std::uint32_t MorvaneGetVersion() { return (1u << 20) | (2u << 16) | (0u << 8) | 3u; }
// In kilobytes: hosts show the figure divided by 1024 as megabytes.
MORVANE_EXPORT std::uint64_t MorvaneGetVRAMUsage() { return (g_renderer.VideoBytes() + 1023) / 1024; }
// The buffer size comes from the caller here, and the text is cut to fit with its terminator.
MORVANE_EXPORT int GetCreatorsString(char* buffer, int size) {
    if (!buffer || size <= 0) return 0;
    std::snprintf(buffer, static_cast<std::size_t>(size), "The Tavrin developers");
    return 1;
}
// Asking clears the flag, so one change is reported once. The flag belongs to the current
// document, and a change in another is seen only after selecting that one.
MORVANE_EXPORT int MorvaneHasExposedPropertiesChanged() {
    DocumentState* d = Current();
    return d && d->values.TakeChanged() ? 1 : 0;
}
