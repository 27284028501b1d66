/*
 * Lets several inputs that show the same file with the same playback settings use one source.
 * SharedSourceKey builds the text that decides what counts as the same, and MakeSharedSource hands
 * out a view on the entry open under that key, or on a new one. The views own the entry together
 * and the list only watches it, so the source goes with its last view. The first view updated in a
 * frame brings the source up to the clock; each view then takes over its problem, its counts and
 * its picture, scaled if a fit size is set.
 */
#include "sources/SharedSources.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <mutex>

#include <windows.h>

#include "gfx/RenderTarget.h"
#include "loading/FileIdentity.h"
#include "platform/TextConversion.h"
#include "sources/ImageSource.h"
#include "sources/TargetPair.h"

namespace {
struct SharedEntry {
    std::string key;
    std::unique_ptr<ImageSource> source;
    // The frame and time the source was last brought up to: the first view in a frame does it.
    std::uint64_t frame = 0;
    double time = 0.0;
    bool updated = false;
};

// Made and let go on the frame thread; the lock keeps the list whole should that ever change.
std::mutex g_lock;
std::map<std::string, std::weak_ptr<SharedEntry>> g_entries;

std::shared_ptr<SharedEntry> EntryFor(const std::string& key, const std::function<std::unique_ptr<ImageSource>()>& make) {
    std::lock_guard<std::mutex> guard(g_lock);
    std::weak_ptr<SharedEntry>& slot = g_entries[key];
    if (std::shared_ptr<SharedEntry> open = slot.lock()) return open;
    // Runs when the last view lets go. The key could have been opened again before the lock is
    // taken, so only an expired slot is erased. The delete comes after the lock is released, so
    // the source's destructor does not run under it.
    std::shared_ptr<SharedEntry> made(new SharedEntry(), [](SharedEntry* entry) {
        {
            std::lock_guard<std::mutex> hold(g_lock);
            const auto at = g_entries.find(entry->key);
            if (at != g_entries.end() && at->second.expired()) g_entries.erase(at);
        }
        delete entry;
    });
    made->key = key;
    // Called with g_lock held, so `make` must not ask for a shared source itself. A null result is
    // kept, and later calls share that empty entry while it is open.
    made->source = make();
    slot = made;
    return made;
}

class SharedSourceView : public ImageSource {
public:
    SharedSourceView(std::shared_ptr<SharedEntry> entry, int fitWidth, int fitHeight, PictureFilter filter)
        : entry_(std::move(entry)), fitWidth_(fitWidth), fitHeight_(fitHeight), filter_(filter) {
        // Counted from here on: what the shared source counted before is not this input's.
        if (entry_->source) {
            lateBase_ = entry_->source->lateFrames();
            droppedBase_ = entry_->source->droppedFrames();
        }
    }

    void Update(ID3D11Device* device, ID3D11DeviceContext* context, double time) override {
        ImageSource* shared = entry_->source.get();
        if (!shared) return;
        // A frame number of 0 never counts as done. Otherwise a second view with the same frame
        // and time skips this, and the first one's wait limit holds.
        if (frame == 0 || !entry_->updated || entry_->frame != frame || entry_->time != time) {
            shared->frameWaitSeconds = frameWaitSeconds;
            shared->frame = frame;
            shared->Update(device, context, time);
            entry_->frame = frame;
            entry_->time = time;
            entry_->updated = true;
        }
        // Done even when another view did the update, since problem text and counts are kept per
        // view.
        TakeProblem(*shared);
        // An unchanged version means this view has already dealt with the picture, so a still one
        // is not scaled again each frame.
        if (!shared->texture() || !shared->view() || shared->version() == seen_) return;
        seen_ = shared->version();
        if (fitWidth_ <= 0 || fitHeight_ <= 0) {
            Mirror(shared->texture(), shared->view(), shared->version());
            return;
        }
        DrawFitted(device, context, *shared);
    }
    const std::string& description() const override {
        return entry_->source ? entry_->source->description() : ImageSource::description();
    }
    int lateFrames() const override { return late_; }
    int droppedFrames() const override { return dropped_; }
    bool CountLine(int late, int dropped, char* text, std::size_t size) const override {
        return entry_->source && entry_->source->CountLine(late, dropped, text, size);
    }

private:
    // The shared source's fault as it is; its counts as this input's own.
    void TakeProblem(const ImageSource& shared) {
        if (!shared.ProblemIsCounts()) {
            if (problem() != shared.problem()) SetProblem(shared.problem());
            return;
        }
        // With 5 late frames when this view was made and 7 now, this input reports 2.
        const int late = shared.lateFrames() - lateBase_, dropped = shared.droppedFrames() - droppedBase_;
        // Equal counts still need their line written again when a fault has replaced it in the
        // meantime.
        if (late == late_ && dropped == dropped_ && (late + dropped == 0 || ProblemIsCounts())) return;
        late_ = late;
        dropped_ = dropped;
        char text[160] = {};
        if (late + dropped > 0 && shared.CountLine(late, dropped, text, sizeof text)) SetCountsText(text);
        else if (!problem().empty()) SetProblem(std::string());
    }

    void DrawFitted(ID3D11Device* device, ID3D11DeviceContext* context, const ImageSource& shared) {
        D3D11_TEXTURE2D_DESC from = {};
        shared.texture()->GetDesc(&from);
        if (!targets_.Prepare(device, static_cast<unsigned>(fitWidth_), static_cast<unsigned>(fitHeight_), from.Format)) {
            SetProblem("the device would not make a " + std::to_string(fitWidth_) + " x " + std::to_string(fitHeight_) +
                       " texture");
            return;
        }
        PictureDraw* draw = SourcePictureDraw(device);
        if (!draw) return;
        draw->Draw(context, shared.view(), static_cast<int>(from.Width), static_cast<int>(from.Height), targets_.Next(), 0, 0,
                   fitWidth_, fitHeight_, filter_, false);
        ID3D11Texture2D* texture = nullptr;
        ID3D11ShaderResourceView* view = nullptr;
        targets_.Hand(&texture, &view);
        Replace(texture, view);
    }

    std::shared_ptr<SharedEntry> entry_;
    int fitWidth_, fitHeight_;
    PictureFilter filter_;
    std::uint64_t seen_ = 0;
    int lateBase_ = 0, droppedBase_ = 0, late_ = 0, dropped_ = 0;
    TargetPair targets_;
};

std::string Number(double value) {
    char text[40];
    // 17 significant digits are enough to tell any two doubles apart, so different settings never
    // share a key; 0.1 becomes 0.10000000000000001.
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

PictureDraw* g_draw = nullptr;
ID3D11Device* g_drawDevice = nullptr;
}  // namespace

// Names a file by volume and index, so two paths to one file can give the same text. If those are
// not known, the full path in lower case stands in: C:\Pics\A.png becomes path:c:\pics\a.png.
std::string FileIdentityText(const std::string& path) {
    const FileIdentity file = IdentifyFile(path);
    if (file.known) {
        char text[48];
        std::snprintf(text, sizeof text, "%08lx:%016llx", static_cast<unsigned long>(file.volume),
                      static_cast<unsigned long long>(file.index));
        return text;
    }
    const std::wstring wide = Utf8ToWide(path);
    wchar_t full[4096];
    const DWORD n = GetFullPathNameW(wide.c_str(), 4096, full, nullptr);
    // GetFullPathNameW returns the size it needs when the buffer is too small, so 4096 or more
    // means `full` holds no path.
    std::wstring name = n > 0 && n < 4096 ? std::wstring(full, n) : wide;
    if (!name.empty()) CharLowerBuffW(&name[0], static_cast<DWORD>(name.size()));
    return "path:" + WideToUtf8(name);
}

// Empty for a kind that reads no file, or when path or identity is missing. A sequence's key looks
// like sequence|(identity)|rate 30|offset 0. The fit switch stays out, as each view scales for
// itself.
std::string SharedSourceKey(const ImageSourceSettings& s, const std::string& fileIdentity) {
    if (!ImageSourceKindReadsFile(s.kind) || s.path.empty() || fileIdentity.empty()) return std::string();
    std::string key = std::string(ImageSourceKindKey(s.kind)) + "|" + fileIdentity;
    switch (s.kind) {
    case ImageSourceKind::Video:
        key += "|speed " + Number(s.speed) + "|offset " + Number(s.offsetSeconds) + (s.loop ? "|loop" : "|once");
        break;
    case ImageSourceKind::Sequence:
        key += "|rate " + Number(s.rate) + "|offset " + Number(s.offsetSeconds) + (s.eightBit ? "|8-bit" : "");
        break;
    case ImageSourceKind::File:
        key += s.eightBit ? "|8-bit" : "";
        break;
    default:
        break;
    }
    return key;
}

// For a key already open `make` is not called, so the key must cover every setting that `make`
// uses.
std::unique_ptr<ImageSource> MakeSharedSource(const std::string& key, const std::function<std::unique_ptr<ImageSource>()>& make,
                                              int fitWidth, int fitHeight, PictureFilter filter) {
    return std::unique_ptr<ImageSource>(new SharedSourceView(EntryFor(key, make), fitWidth, fitHeight, filter));
}

std::size_t OpenSharedSources() {
    std::lock_guard<std::mutex> guard(g_lock);
    std::size_t open = 0;
    for (const auto& entry : g_entries) open += !entry.second.expired();
    return open;
}

PictureDraw* SourcePictureDraw(ID3D11Device* device) {
    // A failed Make is remembered: calls for this device return null without another try until
    // ForgetSourcePictureDraw. The device is compared by address only, so the drawing must be
    // forgotten when its device goes.
    if (g_draw && g_drawDevice == device) return g_draw->Made() ? g_draw : nullptr;
    ForgetSourcePictureDraw();
    g_draw = new PictureDraw();
    g_drawDevice = device;
    std::string why;
    g_draw->Make(device, &why);
    return g_draw->Made() ? g_draw : nullptr;
}

void ForgetSourcePictureDraw() {
    delete g_draw;
    g_draw = nullptr;
    g_drawDevice = nullptr;
}
