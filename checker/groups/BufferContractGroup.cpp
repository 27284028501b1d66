/*
 * Calls the block's text and float getters with buffers of the host's sizes, each followed by
 * known bytes, and then looks at what was written. GuardedBuffer supplies the memory, and the look
 * lambda sorts text results into two lists: those without a terminator and those written past the
 * end. Property ids are collected first because the by-id getters need them. The two lists become
 * the two reported checks; a block that does not open gives one skipped check instead.
 */
#include "checker/groups/Groups.h"

#include <algorithm>
#include <vector>

#include "checker/CheckSession.h"
#include "checker/CheckTexts.h"
#include "properties/PropertyTypeText.h"

namespace {
// A host buffer with a guard region behind it, to see what a block writes where.
class GuardedBuffer {
public:
    // size_ is declared before bytes_ and so is set first; the vector's length depends on it. The
    // size argument counts units: 12 floats give 48 bytes and then the guard.
    explicit GuardedBuffer(std::size_t size, std::size_t unit = 1) : size_(size * unit), bytes_(size_ + kGuard, kFill) {}
    char* text() { return reinterpret_cast<char*>(bytes_.data()); }
    void* data() { return bytes_.data(); }
    bool Terminated(std::size_t unit = 1) const {
        // Steps by whole units, so with 2-byte characters a zero byte inside one does not count,
        // only a zero pair on a unit boundary. The fill is not zero, so a terminator found here
        // was written by the block.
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
}  // namespace

void CheckBuffers(const CheckOptions& o, CheckReporter& r) {
    // The raw entry points only: the host's discovery must not meet a careless block first.
    CheckSession s(o.block);
    if (!s.opened) {
        r.Add(CheckStatus::Skip, "texts end inside their buffer", "the block did not open");
        return;
    }
    const BlockApiTable& a = s.api();
    // The handle is made current before any property is asked about, as the later calls carry no
    // handle.
    const int handle = a.MorvaneInitialiseQVB ? a.MorvaneInitialiseQVB() : 0;
    if (a.MorvaneSetCurrentDocumentHandle) a.MorvaneSetCurrentDocumentHandle(handle);
    std::vector<std::string> unterminated, overrun;
    auto look = [&](GuardedBuffer& b, int result, const std::string& what, std::size_t unit = 1) {
        // The guard is checked even when the getter returns 0; a terminator is expected only when
        // it reports a text.
        if (!b.GuardIntact()) overrun.push_back(what);
        if (result != 0 && !b.Terminated(unit)) unterminated.push_back(what);
    };
    const int count = a.MorvaneGetNumProperties ? std::min(a.MorvaneGetNumProperties(), 4096) : 0;
    std::vector<std::string> ids;
    for (int i = 0; i < count && a.MorvaneGetPropertyUniqueIdByIndex; ++i) {
        GuardedBuffer b(kBlockTextBufferSize);
        const int ok = a.MorvaneGetPropertyUniqueIdByIndex(b.text(), i);
        look(b, ok, "id " + std::to_string(i));
        // An id is taken only if it ends inside the buffer, since building the string reads up to
        // the NUL.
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
            // A fresh buffer for each call, so a NUL left by an earlier getter cannot hide a
            // missing one.
            GuardedBuffer b(g.size);
            look(b, g.fn(b.text(), id.c_str()), std::string(g.what) + " of " + id);
        }
        if (a.MorvaneGetUnicodeStringPropertyValueById) {
            GuardedBuffer b(kBlockUnicodeBufferUnits, sizeof(BlockWideChar));
            const int ok = a.MorvaneGetUnicodeStringPropertyValueById(static_cast<BlockWideChar*>(b.data()), id.c_str());
            look(b, ok, "unicode value of " + id, sizeof(BlockWideChar));
        }
        const int elements = a.MorvaneGetPropertyArrayElementCount ? a.MorvaneGetPropertyArrayElementCount(id.c_str()) : 0;
        // The limits keep an odd element count from the block out of the size calculation.
        if (a.MorvaneGetFloatArrayPropertyValueById && elements >= 0 && elements < 100000) {
            const std::string type = TextOf(a.MorvaneGetPropertyTypeById, id);
            if (ClassifyTypeText(type.c_str()) == PropertyClass::Float) {
                // No elements means a single value: a shape of 4 floats gives 4 for a count of 0
                // or 1, and 12 for a count of 3.
                const int floats = FloatShapeOfTypeText(type.c_str()).floatsPerElement * (elements > 0 ? elements : 1);
                GuardedBuffer b(static_cast<std::size_t>(floats), sizeof(float));
                a.MorvaneGetFloatArrayPropertyValueById(static_cast<float*>(b.data()), id.c_str(), floats);
                // Floats have no terminator, so only the guard is looked at.
                if (!b.GuardIntact()) overrun.push_back("float values of " + id);
            }
        }
    }
    for (int i = 0; i < 64 && a.MorvaneGetLayerGUID; ++i) {
        GuardedBuffer b(kBlockLayerGuidBufferSize);
        const int ok = a.MorvaneGetLayerGUID(b.text(), i);
        look(b, ok, "layer GUID " + std::to_string(i));
        // The first index without a GUID ends the list; 64 is the bound for a block that keeps
        // answering.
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
