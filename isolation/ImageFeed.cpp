// The image feed, Tavrin's end. Each picture an isolated library's inputs are
// handed has a slot of its own: its pixels are read back into an area the
// child maps, once for a still (its version says when it changed), once a
// frame for a picture whose version is unknown, and never for the test
// colour, which crosses as its colour. The child keeps a texture per input
// and uploads only when the slot's serial changes.
#include <string>

#include <d3d11.h>

#include "block/BlockModule.h"
#include "block/ImageFeedNote.h"
#include "gfx/PackedPixels.h"
#include "gfx/TextureReadback.h"
#include "isolation/BlockProxy.h"

namespace {
constexpr int kFeedSlots = 16;

struct FeedSlot {
    ID3D11Texture2D* texture = nullptr;  // compared, never called once gone
    std::uint64_t version = 0;
    std::uint64_t frame = 0;  // the frame it was last read in
    std::uint64_t serial = 0;
    D3D11_TEXTURE2D_DESC desc = {};
    bool ok = false;
    ID3D11Device* device = nullptr;  // the staging texture's
    SharedArea area;
    StagingReader reader;
};

struct ImageFeed {
    FeedSlot slots[kFeedSlots];
    std::uint64_t serials = 0;
    std::uint64_t readBacks = 0;

    FeedSlot& SlotFor(ID3D11Texture2D* texture) {
        FeedSlot* oldest = &slots[0];
        for (FeedSlot& slot : slots) {
            if (slot.texture == texture) return slot;
            if (slot.frame < oldest->frame) oldest = &slot;
        }
        oldest->texture = texture;
        oldest->version = 0;
        oldest->frame = 0;
        oldest->ok = false;
        return *oldest;
    }

    // The slot holding the texture's pixels as they are now, read back only
    // when they may have changed.
    FeedSlot& Prepare(ID3D11Texture2D* source, std::uint64_t version) {
        const std::uint64_t now = BlockModule::currentFrame;
        FeedSlot& slot = SlotFor(source);
        const bool same = slot.ok && (version ? slot.version == version : slot.frame == now && now != 0);
        slot.frame = now;
        if (same) return slot;
        slot.version = version;
        slot.serial = ++serials;
        ++readBacks;
        source->GetDesc(&slot.desc);
        const std::size_t bytes = PackedImageBytes(slot.desc.Width, slot.desc.Height, slot.desc.Format);
        ID3D11Device* device = nullptr;
        source->GetDevice(&device);
        if (device != slot.device) slot.reader.Release();  // a staging texture serves its own device only
        slot.device = device;
        ID3D11DeviceContext* context = nullptr;
        if (device) device->GetImmediateContext(&context);
        static const std::string prefix = "Local\\TavrinImageFeed-" + std::to_string(GetCurrentProcessId());
        slot.ok = bytes && device && context && slot.area.Reserve(prefix.c_str(), bytes) &&
                  slot.reader.Read(device, context, source, slot.area.Data(), slot.area.Size());
        if (context) context->Release();
        if (device) device->Release();
        return slot;
    }
};

ImageFeed& TheImageFeed() {
    static ImageFeed feed;
    return feed;
}
}  // namespace

std::uint64_t BlockProxy::ImageReadBacks() { return TheImageFeed().readBacks; }

void BlockProxy::MorvaneSetPropertyDX11TextureSRVValueById(ID3D11Texture2D* texture, ID3D11ShaderResourceView* srv,
                                                            const char* id) {
    if (failed_) return;
    const ImageFeedNote& note = imageNote_;
    const bool noted = texture && note.texture == texture;
    std::uint32_t kind = kImageFeedNone;
    D3D11_TEXTURE2D_DESC desc = {};
    std::uint64_t serial = 0;
    const char* area = "";
    if (texture && noted && note.testColour) {
        // The child clears a texture of its own to the colour.
        texture->GetDesc(&desc);
        kind = kImageFeedColour;
    } else if (texture) {
        FeedSlot& slot = TheImageFeed().Prepare(texture, noted ? note.version : 0);
        if (slot.ok) {
            kind = kImageFeedPixels;
            desc = slot.desc;
            serial = slot.serial;
            area = slot.area.Name().c_str();
        }
    }
    PayloadWriter& w = Begin();
    w.Put<std::uint32_t>(texture ? 1 : 0);
    w.Put<std::uint32_t>(srv ? 1 : 0);
    w.Put<std::uint32_t>(kind);
    w.Put<std::uint32_t>(kind ? desc.Width : 0);
    w.Put<std::uint32_t>(kind ? desc.Height : 0);
    w.Put<std::uint32_t>(kind ? static_cast<std::uint32_t>(desc.Format) : 0u);
    w.Put<std::uint64_t>(serial);
    for (int c = 0; c < 4; ++c) w.Put<float>(kind == kImageFeedColour ? note.colour[c] : 0.0f);
    w.PutText(area);
    w.PutText(id);
    Queue(kMorvaneSetPropertyDX11TextureSRVValueById);
}
