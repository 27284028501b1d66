#include "checker/CheckGroups.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>

#include <windows.h>
#include <d3d11.h>

#include "block/BlockApi.h"
#include "block/BlockInstance.h"
#include "block/BlockLog.h"
#include "block/BlockModule.h"
#include "block/BoundedText.h"
#include "block/ListParsing.h"
#include "checker/ProcessHoldings.h"
#include "gfx/D3D11Renderer.h"
#include "gfx/PngFile.h"
#include "gfx/TextureReadback.h"
#include "properties/PropertyTypeText.h"
#include "ui/GeneratedArrayValues.h"
#include "ui/PropertyEditors.h"

namespace {
CheckReporter* g_reporter = nullptr;

// Every line a block logs, from the moment the open sequence hands it the
// host's callback, reported as it comes: a crash later keeps it.
void ReportLogLine(const BlockLogLine& line, void*) {
    if (g_reporter) g_reporter->Log(line.text);
}

std::string Join(const std::vector<std::string>& items, std::size_t most = 6) {
    std::string out;
    for (std::size_t i = 0; i < items.size() && i < most; ++i) out += (i ? ", " : "") + items[i];
    if (items.size() > most) out += ", and " + std::to_string(items.size() - most) + " more";
    return out;
}

LRESULT CALLBACK PlainWindowProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcA(w, m, wp, lp); }

// A device on a hidden window, and the block opened on it exactly as the host opens it.
struct Session {
    HWND window = nullptr;
    D3D11Renderer renderer;
    BlockModule* module = nullptr;
    bool opened = false;

    explicit Session(const std::string& path, bool open = true) {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = PlainWindowProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "TavrinCheckWindow";
        RegisterClassA(&wc);
        window = CreateWindowExA(0, wc.lpszClassName, "tavrin-check", WS_POPUP, 0, 0, 64, 64, nullptr, nullptr,
                                 wc.hInstance, nullptr);
        if (!renderer.Create(64, 64, window)) {
            // Without a device nothing of the block can be checked, and that is not the block's doing.
            std::fprintf(stderr, "tavrin-check: no Direct3D 11 device (feature level 11_0) could be made\n");
            std::exit(kCheckerCannotRun);
        }
        if (!open) return;
        module = new BlockModule();
        opened = module->Open(path.c_str(), renderer.device, renderer.context);
    }
    ~Session() {
        if (module) {
            for (BlockInstance* i : module->instances) {
                i->Destroy();
                delete i;
            }
            module->instances.clear();
            module->Destroy();
        }
        renderer.Release();
        if (window) DestroyWindow(window);
    }
    BlockInstance* Instance() {
        if (!opened) return nullptr;
        if (module->instances.empty()) module->CreateInstance();
        return module->instances.empty() ? nullptr : module->instances.front();
    }
    const BlockApiTable& api() const { return module->api; }
};

// A host buffer with a guard region behind it, to see what a block writes where.
class GuardedBuffer {
public:
    explicit GuardedBuffer(std::size_t size, std::size_t unit = 1) : size_(size * unit), bytes_(size_ + kGuard, kFill) {}
    char* text() { return reinterpret_cast<char*>(bytes_.data()); }
    void* data() { return bytes_.data(); }
    bool Terminated(std::size_t unit = 1) const {
        for (std::size_t i = 0; i + unit <= size_; i += unit) {
            bool zero = true;
            for (std::size_t k = 0; k < unit; ++k) zero &= bytes_[i + k] == 0;
            if (zero) return true;
        }
        return false;
    }
    bool GuardIntact() const {
        for (std::size_t i = size_; i < bytes_.size(); ++i)
            if (bytes_[i] != kFill) return false;
        return true;
    }

private:
    static constexpr std::size_t kGuard = 256;
    static constexpr unsigned char kFill = 0xA5;
    std::size_t size_;
    std::vector<unsigned char> bytes_;
};

std::vector<std::string> PropertyIds(const BlockApiTable& api) {
    std::vector<std::string> ids;
    if (!api.MorvaneGetNumProperties || !api.MorvaneGetPropertyUniqueIdByIndex) return ids;
    const int count = std::min(api.MorvaneGetNumProperties(), 4096);
    for (int i = 0; i < count; ++i) {
        char id[kBlockTextBufferSize + 1] = {};
        if (api.MorvaneGetPropertyUniqueIdByIndex(id, i) != 0) ids.push_back(BoundedString(id, kBlockTextBufferSize));
    }
    return ids;
}

std::string TextOf(int (*getter)(char*, const char*), const std::string& id, std::size_t size = kBlockTextBufferSize) {
    if (!getter) return std::string();
    std::vector<char> buffer(size + 1, '\0');
    if (getter(buffer.data(), id.c_str()) == 0) return std::string();
    return BoundedString(buffer.data(), size);
}

// Every piece a whole number: what a careful block writes as a value list.
bool ParsesAsNumbers(const std::string& text, int want) {
    int count = 0;
    std::size_t at = 0;
    while (true) {
        const std::size_t comma = text.find(',', at);
        const std::string piece = text.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
        char* end = nullptr;
        std::strtod(piece.c_str(), &end);
        if (end == piece.c_str()) return false;
        while (*end == ' ') ++end;
        if (*end) return false;
        ++count;
        if (comma == std::string::npos) break;
        at = comma + 1;
    }
    return count == want;
}

bool SameNumbers(const std::string& a, const std::string& b) {
    if (a == b) return true;
    float x[16], y[16];
    const int n = ParseValueList(a.c_str(), a.size() + 1, x, 16), m = ParseValueList(b.c_str(), b.size() + 1, y, 16);
    if (n != m || n == 0) return false;
    for (int i = 0; i < n; ++i)
        if (std::fabs(x[i] - y[i]) > 1e-3f * std::max(1.0f, std::fabs(x[i]))) return false;
    return true;
}

bool IsEditable(const VornalExposedProperty& p) {
    const std::int32_t kind = p.GetValueKind();
    return p.readable == 0 && kind != KindCode(ExposedValueKind::Image);
}

// ---------------------------------------------------------------- groups

void CheckExports(const CheckOptions& o, CheckReporter& r) {
    BlockModule module;
    if (!module.ResolveEntryPoints(o.block.c_str())) {
        r.Add(CheckStatus::Fail, "required exports", "the library does not load");
        return;
    }
    const BlockApiTable& a = module.api;
    std::vector<std::string> missing;
    if (!a.MorvaneCreate) missing.push_back("MorvaneCreate");
    if (!a.MorvaneLoadQVB) missing.push_back("MorvaneLoadQVB");
    if (!a.MorvaneInitRenderDeviceD3D11) missing.push_back("MorvaneInitRenderDeviceD3D11");
    r.Add(missing.empty() ? CheckStatus::Pass : CheckStatus::Fail, "required exports",
          missing.empty() ? "all three present" : "missing " + Join(missing) + ": the host cannot open the block");
    std::vector<std::string> discovery;
    if (!a.MorvaneGetNumProperties) discovery.push_back("MorvaneGetNumProperties");
    if (!a.MorvaneGetPropertyUniqueIdByIndex) discovery.push_back("MorvaneGetPropertyUniqueIdByIndex");
    if (!a.MorvaneGetPropertyNameById) discovery.push_back("MorvaneGetPropertyNameById");
    if (!a.MorvaneGetPropertyGroupNameById) discovery.push_back("MorvaneGetPropertyGroupNameById");
    if (!a.MorvaneGetPropertyTypeById) discovery.push_back("MorvaneGetPropertyTypeById");
    if (!a.MorvaneGetPropertyValueById) discovery.push_back("MorvaneGetPropertyValueById");
    if (!a.MorvaneGetPropertyEnumsById) discovery.push_back("MorvaneGetPropertyEnumsById");
    if (!a.MorvaneGetPropertyRangeById) discovery.push_back("MorvaneGetPropertyRangeById");
    r.Add(discovery.empty() || discovery.size() == 8 ? CheckStatus::Pass : CheckStatus::Warn, "property exports",
          discovery.empty() ? "all eight discovery getters present"
          : discovery.size() == 8 ? "none: the block exposes no properties"
                                  : "missing " + Join(discovery) + ": the host then lists no properties at all");
    struct Assumption {
        const char* name;
        bool present;
        const char* meaning;
    } optional[] = {
        {"MorvaneSetCurrentDocumentHandle", a.MorvaneSetCurrentDocumentHandle != nullptr, "all instances share one document"},
        {"MorvaneRenderFrameToRenderTarget", a.MorvaneRenderFrameToRenderTarget != nullptr, "nothing is drawn"},
        {"MorvaneSetTime", a.MorvaneSetTime != nullptr, "the block never gets the clock"},
        {"MorvaneHasExposedPropertiesChanged", a.MorvaneHasExposedPropertiesChanged != nullptr, "properties are never rediscovered"},
        {"MorvaneSetPropertyValueById", a.MorvaneSetPropertyValueById != nullptr, "integers and texts cannot be set"},
        {"MorvaneSetPropertyDX11TextureSRVValueById", a.MorvaneSetPropertyDX11TextureSRVValueById != nullptr, "image inputs stay unfed"},
        {"MorvaneGetVRAMUsage", a.MorvaneGetVRAMUsage != nullptr, "its video memory shows as 0"},
        {"MorvaneRelease", a.MorvaneRelease != nullptr, "it is never told to release"},
    };
    std::vector<std::string> notes;
    for (const Assumption& x : optional)
        if (!x.present) notes.push_back(std::string(x.name) + " (" + x.meaning + ")");
    int present = 0;
#define TAVRIN_COUNT_SLOT(name) present += a.name ? 1 : 0;
    TAVRIN_BLOCK_ENTRY_POINTS(TAVRIN_COUNT_SLOT)
#undef TAVRIN_COUNT_SLOT
    r.Add(CheckStatus::Pass, "optional exports",
          std::to_string(present) + " of " + std::to_string(kBlockEntryPointCount) + " entry points present" +
              (notes.empty() ? "" : "; missing " + Join(notes, 8) + "; every other missing one is skipped by the host"));
}

void CheckOpen(const CheckOptions& o, CheckReporter& r) {
    Session s(o.block);
    if (!s.opened) {
        r.Add(CheckStatus::Fail, "open sequence",
              "MorvaneCreate, MorvaneLoadQVB or MorvaneInitRenderDeviceD3D11 was missing or returned 0");
        return;
    }
    r.Add(CheckStatus::Pass, "open sequence", "create, log callback, document and device accepted");
    BlockInstance* a = s.module->CreateInstance();
    BlockInstance* b = s.module->CreateInstance();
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
    const std::string before = probe->valueText;
    const bool isInt = probe->GetValueKind() == KindCode(ExposedValueKind::Int);
    const std::string changed = isInt ? std::to_string(ParseDecimalInt(before.c_str(), before.size() + 1) + 1)
                                      : std::to_string(std::atof(before.c_str()) + 0.25);
    a->SetValueText(*probe, changed.c_str());
    a->ReadValueText(*probe);
    if (twin) b->ReadValueText(*twin);
    const bool separate = twin && SameNumbers(twin->valueText, before) && !SameNumbers(probe->valueText, before);
    r.Add(separate ? CheckStatus::Pass : CheckStatus::Fail, "separate documents",
          "set \"" + probe->id + "\" to " + changed + " on the first: the first reads " + probe->valueText +
              ", the second " + (twin ? twin->valueText : std::string("nothing")));
}

void CheckDiscovery(const CheckOptions& o, CheckReporter& r) {
    Session s(o.block);
    BlockInstance* instance = s.Instance();
    if (!instance) {
        r.Add(CheckStatus::Skip, "unique ids", "the block did not open");
        return;
    }
    const BlockApiTable& a = s.api();
    instance->MakeCurrent();
    const std::vector<std::string> ids = PropertyIds(a);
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
        const int arrayCount = a.MorvaneGetPropertyArrayElementCount ? a.MorvaneGetPropertyArrayElementCount(id.c_str()) : 0;
        if (cls == PropertyClass::Float && arrayCount <= 0 && !a.MorvaneGetFloatArrayPropertyValueById &&
            !ParsesAsNumbers(value, FloatShapeOfTypeText(type.c_str()).floatsPerElement))
            unparsed.push_back(id + " (\"" + value + "\")");
        if (cls == PropertyClass::Int && !ParsesAsNumbers(value, 1)) unparsed.push_back(id + " (\"" + value + "\")");
        // Only entry points the block has: a missing one is the exports group's to report.
        if (cls == PropertyClass::Float && a.MorvaneGetPropertyRangeById) {
            float lo = 0.0f, hi = 1.0f;
            a.MorvaneGetPropertyRangeById(&lo, &hi, id.c_str());
            if (!(lo <= hi)) ranges.push_back(id);
        }
        if (cls == PropertyClass::Int && (type == "enum" || type == "resource" || id == kLayerSelectorId)) {
            const std::string list = TextOf(a.MorvaneGetPropertyEnumsById, id, kBlockEnumListBufferSize);
            const std::vector<std::string> entries = ParseEntryList(list.c_str(), list.size() + 1);
            const std::int32_t v = ParseDecimalInt(value.c_str(), value.size() + 1);
            if (entries.empty()) lists.push_back(id + " (no entries)");
            else if (v < 0 || v >= static_cast<std::int32_t>(entries.size()))
                lists.push_back(id + " (value " + std::to_string(v) + " of " + std::to_string(entries.size()) + " entries)");
        }
    }
    r.Add(unknown.empty() ? CheckStatus::Pass : CheckStatus::Warn, "known type texts",
          unknown.empty() ? "every type text is one the host knows" : "the host skips " + Join(unknown));
    r.Add(unparsed.empty() ? CheckStatus::Pass : CheckStatus::Fail, "value texts",
          unparsed.empty() ? "every value text holds the numbers its type needs" : "do not parse: " + Join(unparsed));
    r.Add(lists.empty() ? CheckStatus::Pass : CheckStatus::Fail, "entry lists",
          lists.empty() ? "every list has entries and its value is one of them" : Join(lists));
    r.Add(ranges.empty() ? CheckStatus::Pass : CheckStatus::Fail, "ranges",
          ranges.empty() ? "every minimum is at most its maximum" : "minimum above maximum: " + Join(ranges));

    if (!instance->layerProperty) {
        r.Add(CheckStatus::Pass, "layers", "no layer selector");
        return;
    }
    std::vector<std::string> problems;
    std::set<std::string> guids;
    const std::size_t entries = instance->layerProperty->enums.size();
    for (std::size_t i = 0; i < entries; ++i) {
        char guid[kBlockLayerGuidBufferSize + 1] = {};
        if (!a.MorvaneGetLayerGUID || a.MorvaneGetLayerGUID(guid, static_cast<int>(i)) == 0 || !guid[0]) {
            problems.push_back("no GUID for entry " + std::to_string(i));
        } else if (!guids.insert(BoundedString(guid, kBlockLayerGuidBufferSize)).second) {
            // The block may have filled the whole buffer: no NUL is relied on.
            problems.push_back("entry " + std::to_string(i) + " repeats GUID " +
                               BoundedString(guid, kBlockLayerGuidBufferSize));
        }
    }
    char extra[kBlockLayerGuidBufferSize + 1] = {};
    if (a.MorvaneGetLayerGUID && a.MorvaneGetLayerGUID(extra, static_cast<int>(entries)) != 0 && extra[0])
        problems.push_back("a layer beyond the selector's " + std::to_string(entries) + " entries");
    for (BlockLayer* layer : instance->layers)
        for (VornalExposedProperty* p : layer->properties)
            if (!seen.count(p->id)) problems.push_back("layer " + layer->name + " names a property that does not exist");
    r.Add(problems.empty() ? CheckStatus::Pass : CheckStatus::Fail, "layers",
          problems.empty() ? std::to_string(entries) + " layers, GUIDs unique" : Join(problems));
}

void CheckBuffers(const CheckOptions& o, CheckReporter& r) {
    // The raw entry points only: the host's discovery must not meet a careless block first.
    Session s(o.block);
    if (!s.opened) {
        r.Add(CheckStatus::Skip, "texts end inside their buffer", "the block did not open");
        return;
    }
    const BlockApiTable& a = s.api();
    const int handle = a.MorvaneInitialiseQVB ? a.MorvaneInitialiseQVB() : 0;
    if (a.MorvaneSetCurrentDocumentHandle) a.MorvaneSetCurrentDocumentHandle(handle);
    std::vector<std::string> unterminated, overrun;
    auto look = [&](GuardedBuffer& b, int result, const std::string& what, std::size_t unit = 1) {
        if (!b.GuardIntact()) overrun.push_back(what);
        if (result != 0 && !b.Terminated(unit)) unterminated.push_back(what);
    };
    const int count = a.MorvaneGetNumProperties ? std::min(a.MorvaneGetNumProperties(), 4096) : 0;
    std::vector<std::string> ids;
    for (int i = 0; i < count && a.MorvaneGetPropertyUniqueIdByIndex; ++i) {
        GuardedBuffer b(kBlockTextBufferSize);
        const int ok = a.MorvaneGetPropertyUniqueIdByIndex(b.text(), i);
        look(b, ok, "id " + std::to_string(i));
        if (ok && b.Terminated()) ids.push_back(b.text());
    }
    struct Getter {
        const char* what;
        int (*fn)(char*, const char*);
        std::size_t size;
    } getters[] = {{"name", a.MorvaneGetPropertyNameById, kBlockTextBufferSize},
                   {"group", a.MorvaneGetPropertyGroupNameById, kBlockTextBufferSize},
                   {"type", a.MorvaneGetPropertyTypeById, kBlockTextBufferSize},
                   {"value", a.MorvaneGetPropertyValueById, kBlockTextBufferSize},
                   {"entry list", a.MorvaneGetPropertyEnumsById, kBlockEnumListBufferSize}};
    for (const std::string& id : ids) {
        for (const Getter& g : getters) {
            if (!g.fn) continue;
            GuardedBuffer b(g.size);
            look(b, g.fn(b.text(), id.c_str()), std::string(g.what) + " of " + id);
        }
        if (a.MorvaneGetUnicodeStringPropertyValueById) {
            GuardedBuffer b(kBlockUnicodeBufferUnits, sizeof(BlockWideChar));
            const int ok = a.MorvaneGetUnicodeStringPropertyValueById(static_cast<BlockWideChar*>(b.data()), id.c_str());
            look(b, ok, "unicode value of " + id, sizeof(BlockWideChar));
        }
        const int elements = a.MorvaneGetPropertyArrayElementCount ? a.MorvaneGetPropertyArrayElementCount(id.c_str()) : 0;
        if (a.MorvaneGetFloatArrayPropertyValueById && elements >= 0 && elements < 100000) {
            const std::string type = TextOf(a.MorvaneGetPropertyTypeById, id);
            if (ClassifyTypeText(type.c_str()) == PropertyClass::Float) {
                const int floats = FloatShapeOfTypeText(type.c_str()).floatsPerElement * (elements > 0 ? elements : 1);
                GuardedBuffer b(static_cast<std::size_t>(floats), sizeof(float));
                a.MorvaneGetFloatArrayPropertyValueById(static_cast<float*>(b.data()), id.c_str(), floats);
                if (!b.GuardIntact()) overrun.push_back("float values of " + id);
            }
        }
    }
    for (int i = 0; i < 64 && a.MorvaneGetLayerGUID; ++i) {
        GuardedBuffer b(kBlockLayerGuidBufferSize);
        const int ok = a.MorvaneGetLayerGUID(b.text(), i);
        look(b, ok, "layer GUID " + std::to_string(i));
        if (!ok) break;
    }
    if (a.MorvaneGetCurrentLayerGUID) {
        GuardedBuffer b(kBlockLayerGuidBufferSize);
        look(b, a.MorvaneGetCurrentLayerGUID(b.text()), "current layer GUID");
    }
    if (a.GetCreatorsString) {
        GuardedBuffer b(kBlockCreatorsBufferSize);
        look(b, a.GetCreatorsString(b.text(), static_cast<int>(kBlockCreatorsBufferSize)), "creators");
    }
    r.Add(unterminated.empty() ? CheckStatus::Pass : CheckStatus::Fail, "texts end inside their buffer",
          unterminated.empty() ? "every text has its NUL within the buffer" : "no NUL within the buffer: " + Join(unterminated));
    r.Add(overrun.empty() ? CheckStatus::Pass : CheckStatus::Fail, "nothing written past a buffer",
          overrun.empty() ? "the guard behind every buffer stayed as it was" : "wrote past the end: " + Join(overrun));
}

void CheckValues(const CheckOptions& o, CheckReporter& r) {
    Session s(o.block);
    BlockInstance* instance = s.Instance();
    if (!instance) {
        r.Add(CheckStatus::Skip, "values read back", "the block did not open");
        return;
    }
    std::vector<std::string> wrong, skipped;
    int checked = 0;
    for (VornalExposedProperty* p : instance->properties) {
        if (!IsEditable(*p)) continue;
        const bool isFloat = p->GetValueKind() == KindCode(ExposedValueKind::Float);
        auto* f = isFloat ? static_cast<VornalExposedPropertyFloat*>(p) : nullptr;
        if (f && f->arrayCount > 0) {
            instance->SetFloats(*p, f->Values(), f->valueCount);  // must simply be taken
            ++checked;
            continue;
        }
        instance->ReadValueText(*p);
        const std::string value = p->valueText;
        auto* list = p->GetValueKind() == KindCode(ExposedValueKind::Int) ? static_cast<VornalExposedPropertyInt*>(p)
                                                                           : nullptr;
        const std::int32_t listed = ParseDecimalInt(value.c_str(), value.size() + 1);
        const bool outsideList = list && !list->enums.empty() &&
                                 (listed < 0 || listed >= static_cast<std::int32_t>(list->enums.size()));
        if ((p->GetValueKind() != KindCode(ExposedValueKind::String) &&
             !ParsesAsNumbers(value, f ? std::max(1, static_cast<int>(f->valueCount)) : 1)) ||
            outsideList) {
            skipped.push_back(p->id);  // discovery reports its value
            continue;
        }
        ++checked;
        std::vector<std::string> paths;
        if (!instance->SetValueText(*p, value.c_str())) paths.push_back("text");
        if (f && f->valueCount == 1 && !instance->SetFloat(*p, f->Values()[0])) paths.push_back("float");
        if (f && f->valueCount > 1 && !instance->SetFloats(*p, f->Values(), f->valueCount)) paths.push_back("floats");
        instance->ReadValueText(*p);
        if (!paths.empty()) wrong.push_back(p->id + " refused by " + Join(paths));
        else if (p->valueText != value && !SameNumbers(p->valueText, value))
            wrong.push_back(p->id + " reads back " + p->valueText + " for " + value);
    }
    r.Add(wrong.empty() ? CheckStatus::Pass : CheckStatus::Fail, "values read back",
          (wrong.empty() ? std::to_string(checked) + " values taken back through every path the host uses"
                         : Join(wrong)) + (skipped.empty() ? "" : "; not tried: " + Join(skipped)));
    int edges = 0;
    const std::string longText(1023, 'x');
    for (VornalExposedProperty* p : instance->properties) {
        if (!IsEditable(*p)) continue;
        if (p->GetValueKind() == KindCode(ExposedValueKind::Float)) {
            auto* f = static_cast<VornalExposedPropertyFloat*>(p);
            if (f->arrayCount > 0) {
                instance->SetFloats(*p, f->Values(), 0);
            } else {
                std::vector<float> v(f->Values(), f->Values() + std::max(1, static_cast<int>(f->valueCount)));
                for (float end : {f->rangeMin, f->rangeMax}) {
                    std::fill(v.begin(), v.end(), end);
                    instance->SetFloats(*p, v.data(), static_cast<int>(v.size()));
                }
                instance->SetFloats(*p, f->Values(), f->valueCount);
            }
        } else if (p->GetValueKind() == KindCode(ExposedValueKind::Int)) {
            auto* i = static_cast<VornalExposedPropertyInt*>(p);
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

// What a 4096 x 2160 target takes is 35 MB: a block that keeps less than half
// of it after going back to a small size is taken to have let it go.
constexpr long long kSweepMemorySlack = 16ll << 20;

struct RenderRun {
    bool rendered = true;
    std::vector<double> cpu, gpu;
    std::vector<std::uint32_t> pixels;
    unsigned width = 0, height = 0;
};

// N renders of one instance into a target of this size, each timed on the CPU
// and with timestamp queries on the GPU (a bounded wait, never forever).
RenderRun RenderFrames(Session& s, BlockInstance& instance, int width, int height, int frames) {
    RenderRun run;
    ID3D11Device* device = s.renderer.device;
    ID3D11DeviceContext* context = s.renderer.context;
    RenderTarget* target = new RenderTarget();
    s.renderer.CreateRenderTarget(target, width, height, kHostTextureFormat);
    D3D11_QUERY_DESC disjointDesc = {D3D11_QUERY_TIMESTAMP_DISJOINT, 0}, stampDesc = {D3D11_QUERY_TIMESTAMP, 0};
    ID3D11Query *disjoint = nullptr, *begin = nullptr, *end = nullptr;
    device->CreateQuery(&disjointDesc, &disjoint);
    device->CreateQuery(&stampDesc, &begin);
    device->CreateQuery(&stampDesc, &end);
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    const float cleared[4] = {1.0f, 0.0f, 1.0f, 0.0f};
    for (int i = 0; i < frames && target->rtv; ++i) {
        context->ClearRenderTargetView(target->rtv, cleared);
        instance.MakeCurrent();
        if (instance.owner->api.MorvaneSetTime) instance.owner->api.MorvaneSetTime(i / 60.0, 1.0 / 60.0);
        if (disjoint && begin && end) {
            context->Begin(disjoint);
            context->End(begin);
        }
        LARGE_INTEGER t0, t1;
        QueryPerformanceCounter(&t0);
        run.rendered &= instance.Render(target->texture, target->rtv);
        QueryPerformanceCounter(&t1);
        run.cpu.push_back(double(t1.QuadPart - t0.QuadPart) / double(frequency.QuadPart));
        if (!disjoint || !begin || !end) continue;
        context->End(end);
        context->End(disjoint);
        D3D11_QUERY_DATA_TIMESTAMP_DISJOINT d = {};
        UINT64 a = 0, b = 0;
        const ULONGLONG deadline = GetTickCount64() + 2000;
        HRESULT hr;
        while ((hr = context->GetData(disjoint, &d, sizeof d, 0)) == S_FALSE && GetTickCount64() < deadline) {}
        if (hr == S_OK && !d.Disjoint && d.Frequency && context->GetData(begin, &a, sizeof a, 0) == S_OK &&
            context->GetData(end, &b, sizeof b, 0) == S_OK)
            run.gpu.push_back(double(b - a) / double(d.Frequency));
    }
    if (target->texture) run.pixels = ReadPixels(device, context, target->texture, &run.width, &run.height);
    if (end) end->Release();
    if (begin) begin->Release();
    if (disjoint) disjoint->Release();
    target->Release();
    return run;
}

std::string MedianAndP95(std::vector<double> seconds) {
    if (seconds.empty()) return "not measured";
    std::sort(seconds.begin(), seconds.end());
    char text[96];
    std::snprintf(text, sizeof text, "median %.3f ms, 95th percentile %.3f ms", seconds[seconds.size() / 2] * 1e3,
                  seconds[std::min(seconds.size() - 1, seconds.size() * 95 / 100)] * 1e3);
    return text;
}

// The sizes a block meets in the host, from the smallest to a 4K frame, and
// back: it must not crash, must draw at each, and its video memory and the
// process's committed memory must come back to where they were.
void SweepSizes(const CheckOptions& o, CheckReporter& r, Session& s, BlockInstance& instance) {
    struct Size {
        int width, height;
    };
    std::vector<Size> sizes = {{4, 4}, {7, 5}, {640, 360}, {4096, 2160}, {640, 360}};
    if (o.maxSize) sizes.insert(sizes.end() - 1, {16384, 16384});
    const BlockApiTable& a = s.api();
    unsigned long long vramAt640 = 0, memoryAt640 = 0;
    std::vector<std::string> blank;
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        const Size size = sizes[i];
        const std::string name = "size sweep at " + std::to_string(size.width) + " x " + std::to_string(size.height);
        r.Begin(name);
        const RenderRun run = RenderFrames(s, instance, size.width, size.height, 3);
        bool drew = false;
        for (std::uint32_t p : run.pixels) drew |= p != 0x00FF00FFu;
        if (!run.rendered || !drew) blank.push_back(std::to_string(size.width) + " x " + std::to_string(size.height));
        if (i == 2) {
            vramAt640 = a.MorvaneGetVRAMUsage ? a.MorvaneGetVRAMUsage() : 0;
            memoryAt640 = CommittedPrivateBytes();
        }
    }
    std::string names;
    for (std::size_t i = 0; i < sizes.size(); ++i)
        names += (i ? ", " : "") + std::to_string(sizes[i].width) + " x " + std::to_string(sizes[i].height);
    r.Add(blank.empty() ? CheckStatus::Pass : CheckStatus::Fail, "size sweep",
          blank.empty() ? "drew at " + names : "drew nothing at " + Join(blank));
    const unsigned long long vramAfter = a.MorvaneGetVRAMUsage ? a.MorvaneGetVRAMUsage() : 0;
    const long long memoryGrew = static_cast<long long>(CommittedPrivateBytes()) - static_cast<long long>(memoryAt640);
    std::vector<std::string> kept;
    if (vramAfter > vramAt640)
        kept.push_back("its video memory figure stays at " + std::to_string(vramAfter) + " kB (" +
                       std::to_string(vramAt640) + " kB before the large frames)");
    if (memoryGrew > kSweepMemorySlack)
        kept.push_back("the process keeps " + std::to_string(memoryGrew >> 20) + " MB more");
    r.Add(kept.empty() ? CheckStatus::Pass : CheckStatus::Fail, "memory after the size sweep",
          kept.empty() ? "back to where it was at 640 x 360" : Join(kept));
}

void CheckRendering(const CheckOptions& o, CheckReporter& r) {
    Session s(o.block);
    BlockInstance* instance = s.Instance();
    if (!instance) {
        r.Add(CheckStatus::Skip, "renders", "the block did not open");
        return;
    }
    r.Begin("renders at 640 x 360");
    const RenderRun full = RenderFrames(s, *instance, 640, 360, o.frames);
    r.Add(full.rendered ? CheckStatus::Pass : CheckStatus::Warn, "renders at 640 x 360",
          std::to_string(o.frames) + " frames" + (full.rendered ? "" : "; MorvaneRenderFrameToRenderTarget returned 0"));
    r.Begin("renders at 17 x 9");
    const RenderRun odd = RenderFrames(s, *instance, 17, 9, o.frames);
    r.Add(odd.rendered ? CheckStatus::Pass : CheckStatus::Warn, "renders at 17 x 9",
          std::to_string(o.frames) + " frames" + (odd.rendered ? "" : "; MorvaneRenderFrameToRenderTarget returned 0"));
    const std::uint32_t cleared = 0x00FF00FFu;
    bool drew = false;
    for (std::uint32_t p : full.pixels) drew |= p != cleared;
    r.Add(drew ? CheckStatus::Pass : CheckStatus::Warn, "draws something",
          drew ? "the frame differs from the cleared target" : "every pixel still has the colour the target was cleared to");
    r.Add(CheckStatus::Pass, "render time",
          "640 x 360: CPU " + MedianAndP95(full.cpu) + "; GPU " + MedianAndP95(full.gpu) + ". 17 x 9: CPU " +
              MedianAndP95(odd.cpu) + "; GPU " + MedianAndP95(odd.gpu));
    if (!o.screenshot.empty())
        r.Add(WritePng(o.screenshot, full.pixels, full.width, full.height) ? CheckStatus::Pass : CheckStatus::Fail,
              "screenshot", o.screenshot);
    SweepSizes(o, r, s, *instance);
}

unsigned long DeviceReferences(ID3D11Device* device) {
    device->AddRef();
    return device->Release();
}

constexpr int kMemoryWindows = 5;
constexpr int kMemoryWindowFrames = 250;

// Frames into one 64 x 64 target, each waited for on the GPU.
class MemoryLoop {
public:
    MemoryLoop(Session& s, BlockInstance& instance) : s_(s), instance_(instance) {
        s_.renderer.CreateRenderTarget(&target_, 64, 64, kHostTextureFormat);
        D3D11_QUERY_DESC desc = {D3D11_QUERY_EVENT, 0};
        s_.renderer.device->CreateQuery(&desc, &done_);
    }
    ~MemoryLoop() {
        if (done_) done_->Release();
        target_.Release();
    }
    void Frames(int frames) {
        ID3D11DeviceContext* context = s_.renderer.context;
        const float cleared[4] = {0, 0, 0, 0};
        for (int i = 0; i < frames && target_.rtv; ++i) {
            context->ClearRenderTargetView(target_.rtv, cleared);
            instance_.MakeCurrent();
            if (instance_.owner->api.MorvaneSetTime) instance_.owner->api.MorvaneSetTime(i / 60.0, 1.0 / 60.0);
            instance_.Render(target_.texture, target_.rtv);
            if (!done_) continue;
            context->End(done_);
            BOOL finished = FALSE;
            const ULONGLONG deadline = GetTickCount64() + 2000;
            while (context->GetData(done_, &finished, sizeof finished, 0) == S_FALSE && GetTickCount64() < deadline) {}
        }
    }

private:
    Session& s_;
    BlockInstance& instance_;
    RenderTarget target_;
    ID3D11Query* done_ = nullptr;
};
// A block that keeps this much of every frame runs out of memory in a show;
// the recording test block, which keeps a line for each call, stays under it.
constexpr long long kLeakBytesPerFrame = 512;

void CheckResources(const CheckOptions& o, CheckReporter& r) {
    Session s(o.block, false);
    const unsigned long before = DeviceReferences(s.renderer.device);
    s.module = new BlockModule();
    s.opened = s.module->Open(o.block.c_str(), s.renderer.device, s.renderer.context);
    BlockInstance* instance = s.Instance();
    if (!instance) {
        r.Add(CheckStatus::Skip, "video memory", "the block did not open");
        return;
    }
    const BlockApiTable& a = s.api();
    // A window of frames to settle (drivers and heaps grow at first), then the
    // process's committed memory after each of several more. A leak grows it
    // in every window; the allocator's occasional step shows in some. The
    // least growth of the windows is what every frame keeps. The frames go
    // to one small target made beforehand, each waited for, so nothing of
    // the checker's own grows with them.
    const int window = o.frames > kMemoryWindowFrames ? o.frames : kMemoryWindowFrames;
    long long least = -1;
    r.Begin("process memory");
    {
        // Gone before the device's references are counted.
        MemoryLoop loop(s, *instance);
        loop.Frames(window);
        unsigned long long last = CommittedPrivateBytes();
        for (int w = 0; w < kMemoryWindows; ++w) {
            loop.Frames(window);
            const unsigned long long now = CommittedPrivateBytes();
            const long long grew = static_cast<long long>(now) - static_cast<long long>(last);
            if (least < 0 || grew < least) least = grew;
            last = now;
        }
    }
    const long long perFrame = least > 0 ? least / window : 0;
    if (a.MorvaneGetVRAMUsage) {
        const unsigned long long used = a.MorvaneGetVRAMUsage();
        if (a.MorvanePurgeVRAMPool) a.MorvanePurgeVRAMPool();
        const unsigned long long purged = a.MorvaneGetVRAMUsage();
        r.Add(CheckStatus::Pass, "video memory",
              std::to_string(used) + " kB in use, " + std::to_string(purged) + " kB after a purge");
    } else {
        r.Add(CheckStatus::Pass, "video memory", "not reported (MorvaneGetVRAMUsage is missing)");
    }
    const std::string windows =
        " (the least growth of " + std::to_string(kMemoryWindows) + " windows of " + std::to_string(window) + " frames)";
    r.Add(perFrame < kLeakBytesPerFrame ? CheckStatus::Pass : CheckStatus::Fail, "process memory",
          perFrame < kLeakBytesPerFrame ? std::to_string(perFrame) + " bytes a frame, under the " +
                                              std::to_string(kLeakBytesPerFrame) + " that fail" + windows
                                        : "grows by " + std::to_string(perFrame) + " bytes a frame" + windows);
    for (BlockInstance* i : s.module->instances) {
        i->Destroy();
        delete i;
    }
    s.module->instances.clear();
    s.module->Destroy();  // MorvaneRelease
    s.module = nullptr;
    const unsigned long after = DeviceReferences(s.renderer.device);
    r.Add(after == before ? CheckStatus::Pass : CheckStatus::Fail, "device references after release",
          after == before ? "the block let go of everything it held"
                          : std::to_string(after - before) +
                                " references to the device remain after MorvaneRelease: a texture, view or buffer was kept alive");
}

// A generator whose sequence is the same on every machine and compiler, so a
// seed repeats a fuzz run exactly.
class FuzzRandom {
public:
    explicit FuzzRandom(std::uint32_t seed) : state_(seed ? seed : 0x9E3779B9u) {}
    std::uint32_t Next() {  // xorshift32
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return state_;
    }
    std::uint32_t Below(std::uint32_t n) { return n ? Next() % n : 0; }
    float Unit() { return static_cast<float>(Next() >> 8) / 16777216.0f; }

private:
    std::uint32_t state_;
};

std::string FloatText(float v) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(v));
    return text;
}

// In range, at and beyond its ends, huge, NaN and the infinities.
float FuzzFloat(FuzzRandom& random, float lo, float hi) {
    const float span = hi > lo ? hi - lo : 1.0f;
    switch (random.Below(9)) {
        case 0: return lo;
        case 1: return hi;
        case 2: return lo - span * (0.01f + random.Unit());
        case 3: return hi + span * (0.01f + random.Unit());
        case 4: return random.Below(2) ? 1e30f : -1e30f;
        case 5: return std::nanf("");
        case 6: return random.Below(2) ? INFINITY : -INFINITY;
        default: return lo + span * random.Unit();
    }
}

// Random UTF-8 up to 1023 bytes: ASCII, two- and three-byte characters.
std::string FuzzText(FuzzRandom& random) {
    std::string text;
    const std::uint32_t length = random.Below(4) == 0 ? 0 : random.Below(1024);
    while (text.size() < length) {
        const std::uint32_t kind = random.Below(4);
        std::string c;
        if (kind < 2) c = std::string(1, static_cast<char>(0x20 + random.Below(0x5F)));
        else if (kind == 2) c = "\xC3\xA9";       // é
        else c = "\xE6\xB8\xAC";                   // 測
        if (text.size() + c.size() > length) break;
        text += c;
    }
    return text;
}

// One round: every editable value set to something a careless panel or a
// DMX desk might send, described so the author can send it again; the
// values are sent afterwards.
std::string FuzzRound(FuzzRandom& random, BlockInstance& instance) {
    std::string described;
    for (VornalExposedProperty* p : instance.CurrentProperties()) {
        if (!IsEditable(*p)) continue;
        std::string value;
        const std::int32_t kind = p->GetValueKind();
        if (kind == KindCode(ExposedValueKind::Float)) {
            auto& f = static_cast<VornalExposedPropertyFloat&>(*p);
            if (f.arrayCount > 0) {
                const int limit = GeneratedEntryLimit(f.type);
                f.arrayCount = static_cast<std::int32_t>(random.Below(static_cast<std::uint32_t>(limit) + 1));
                value = std::to_string(f.arrayCount) + " entries";
            } else {
                for (int k = 0; k < f.valueCount; ++k) {
                    f.Values()[k] = FuzzFloat(random, f.rangeMin, f.rangeMax);
                    value += (k ? ", " : "") + FloatText(f.Values()[k]);
                }
            }
        } else if (kind == KindCode(ExposedValueKind::Int)) {
            auto& n = static_cast<VornalExposedPropertyInt&>(*p);
            const std::uint32_t count = static_cast<std::uint32_t>(n.enums.size());
            if (count > 0) {
                const std::uint32_t pick = random.Below(3);
                n.value = pick == 0 ? -1 : pick == 1 ? static_cast<int>(count) : static_cast<int>(random.Below(count));
            } else {
                n.value = static_cast<int>(random.Next());
            }
            value = std::to_string(n.value);
        } else if (kind == KindCode(ExposedValueKind::String)) {
            auto& t = static_cast<VornalExposedPropertyString&>(*p);
            const std::string text = FuzzText(random);
            std::snprintf(t.editBuffer, sizeof t.editBuffer, "%s", text.c_str());
            value = "a text of " + std::to_string(text.size()) + " bytes";
        } else {
            continue;
        }
        described += (described.empty() ? "" : "; ") + p->id + " = " + value;
    }
    return described;
}

void SendFuzzedValues(BlockInstance& instance, GeneratedArrayValues& generated) {
    for (VornalExposedProperty* p : instance.CurrentProperties())
        if (IsEditable(*p)) SendPropertyValue(instance, *p, generated);
}

// Rounds of random values, each followed by a frame: a crash or hang fails
// the group during the round (with its values), a value a getter no longer
// reads back as numbers fails the round.
void CheckFuzz(const CheckOptions& o, CheckReporter& r) {
    Session s(o.block);
    BlockInstance* instance = s.Instance();
    if (!instance) {
        r.Add(CheckStatus::Skip, "fuzz rounds", "the block did not open");
        return;
    }
    FuzzRandom random(o.seed);
    GeneratedArrayValues generated;
    RenderTarget* target = new RenderTarget();
    s.renderer.CreateRenderTarget(target, 64, 64, kHostTextureFormat);
    std::vector<std::string> unreadable;
    int failedRound = -1;
    std::string failedValues;
    for (int round = 1; round <= o.rounds && target->rtv; ++round) {
        r.Begin("fuzz round " + std::to_string(round));
        instance->MakeCurrent();
        // Described before they are sent: a crash while sending still names them.
        const std::string values = FuzzRound(random, *instance);
        r.Detail(values);
        SendFuzzedValues(*instance, generated);
        instance->Render(target->texture, target->rtv);
        for (VornalExposedProperty* p : instance->CurrentProperties()) {
            if (!IsEditable(*p) || p->GetValueKind() == KindCode(ExposedValueKind::String)) continue;
            auto* f = p->GetValueKind() == KindCode(ExposedValueKind::Float)
                          ? static_cast<VornalExposedPropertyFloat*>(p) : nullptr;
            if (f && f->arrayCount > 0) continue;
            instance->ReadValueText(*p);
            if (!ParsesAsNumbers(p->valueText, f ? std::max(1, static_cast<int>(f->valueCount)) : 1))
                unreadable.push_back(p->id + " (\"" + p->valueText + "\")");
        }
        if (!unreadable.empty()) {
            failedRound = round;
            failedValues = values;
            break;
        }
    }
    target->Release();
    const std::string seed = "seed " + std::to_string(o.seed);
    r.Add(failedRound < 0 ? CheckStatus::Pass : CheckStatus::Fail, "fuzz rounds",
          failedRound < 0 ? std::to_string(o.rounds) + " rounds of random values took and rendered, " + seed
                          : "round " + std::to_string(failedRound) + " (" + seed + ") left values a getter no "
                            "longer reads as numbers: " + Join(unreadable) + "; the round sent " + failedValues);
}

// Opening and discovery only: what a block logs while rendering is seen by
// the groups that render, and a crash there is theirs to report.
void CheckLog(const CheckOptions& o, CheckReporter& r) {
    Session s(o.block);
    s.Instance();
    r.Add(CheckStatus::Pass, "log messages",
          s.module && s.api().MorvaneSetLogCallbackC ? "collected while opening the block (listed below)"
                                                     : "the block takes no log callback");
}
}  // namespace

const std::vector<std::string>& CheckGroupNames() {
    static const std::vector<std::string> names = {"exports", "open and instances", "discovery", "buffer contract",
                                                   "values", "rendering", "resources", "log", "fuzz"};
    return names;
}

void CheckReporter::Add(CheckStatus status, const std::string& name, const std::string& reason) {
    CheckItem item;
    item.status = status;
    item.name = name;
    item.reason = reason;
    std::fprintf(out_, "%s\n", EncodeItem(item).c_str());
    std::fflush(out_);
}

void CheckReporter::Begin(const std::string& name) {
    std::fprintf(out_, "begin\t%s\n", name.c_str());
    std::fflush(out_);
}

void CheckReporter::Detail(const std::string& text) {
    CheckItem item;
    item.name = "detail";
    item.reason = text;
    std::fprintf(out_, "detail\t%s\n", EncodeItem(item).c_str());
    std::fflush(out_);
}

void CheckReporter::End(double seconds) {
    std::fprintf(out_, "end\t%.3f\n", seconds);
    std::fflush(out_);
}

void CheckReporter::Log(const std::string& message) {
    CheckItem item;
    item.name = "log";
    item.reason = message;
    std::fprintf(out_, "log\t%s\n", EncodeItem(item).c_str());
    std::fflush(out_);
}

void RunCheckGroup(const std::string& group, const CheckOptions& options, CheckReporter& reporter) {
    LARGE_INTEGER start, end, frequency;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    g_reporter = &reporter;
    TheBlockLog().SetListener(&ReportLogLine, nullptr);
    const std::vector<std::string>& names = CheckGroupNames();
    if (std::find(names.begin(), names.end(), group) == names.end())
        reporter.Add(CheckStatus::Fail, "known group", "there is no group \"" + group + "\"");
    if (group == "exports") CheckExports(options, reporter);
    if (group == "open and instances") CheckOpen(options, reporter);
    if (group == "discovery") CheckDiscovery(options, reporter);
    if (group == "buffer contract") CheckBuffers(options, reporter);
    if (group == "values") CheckValues(options, reporter);
    if (group == "rendering") CheckRendering(options, reporter);
    if (group == "resources") CheckResources(options, reporter);
    if (group == "log") CheckLog(options, reporter);
    if (group == "fuzz") CheckFuzz(options, reporter);
    TheBlockLog().SetListener(nullptr, nullptr);
    g_reporter = nullptr;
    QueryPerformanceCounter(&end);
    reporter.End(static_cast<double>(end.QuadPart - start.QuadPart) / static_cast<double>(frequency.QuadPart));
}
