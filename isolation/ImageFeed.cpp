// The image feed, Tavrin's end: the host's image is read back once a frame,
// however many isolated libraries take it, into one area every child maps;
// a child uploads it again only when the frame's serial changes.
#include <string>

#include <d3d11.h>

#include "block/BlockModule.h"
#include "gfx/PackedPixels.h"
#include "gfx/TextureReadback.h"
#include "isolation/BlockProxy.h"

namespace {
// The host's image feed, read back once a frame however many isolated
// libraries take it, into an area every child maps.
struct ImageFeedCopy {
    ID3D11Device* device = nullptr;  // the staging texture's; compared, never called
    ID3D11Texture2D* texture = nullptr;
    std::uint64_t frame = 0;
    std::uint64_t serial = 0;
    D3D11_TEXTURE2D_DESC desc = {};
    bool ok = false;
    SharedArea area;
    StagingReader reader;

    bool Prepare(ID3D11Texture2D* source) {
        const std::uint64_t now = BlockModule::currentFrame;
        if (source == texture && now == frame && now != 0) return ok;
        texture = source;
        frame = now;
        ++serial;
        source->GetDesc(&desc);
        const std::size_t bytes = PackedImageBytes(desc.Width, desc.Height, desc.Format);
        ID3D11Device* device = nullptr;
        source->GetDevice(&device);
        if (device != this->device) reader.Release();  // a staging texture serves its own device only
        this->device = device;
        ID3D11DeviceContext* context = nullptr;
        if (device) device->GetImmediateContext(&context);
        static const std::string prefix = "Local\\TavrinImageFeed-" + std::to_string(GetCurrentProcessId());
        ok = bytes && device && context && area.Reserve(prefix.c_str(), bytes) &&
             reader.Read(device, context, source, area.Data(), area.Size());
        if (context) context->Release();
        if (device) device->Release();
        return ok;
    }
};
ImageFeedCopy& TheImageFeed() {
    static ImageFeedCopy feed;
    return feed;
}
}  // namespace

void BlockProxy::MorvaneSetPropertyDX11TextureSRVValueById(ID3D11Texture2D* texture, ID3D11ShaderResourceView* srv,
                                                            const char* id) {
    if (failed_) return;
    ImageFeedCopy& feed = TheImageFeed();
    const bool pixels = texture && feed.Prepare(texture);
    PayloadWriter& w = Begin();
    w.Put<std::uint32_t>(texture ? 1 : 0);
    w.Put<std::uint32_t>(srv ? 1 : 0);
    w.Put<std::uint32_t>(pixels ? feed.desc.Width : 0);
    w.Put<std::uint32_t>(pixels ? feed.desc.Height : 0);
    w.Put<std::uint32_t>(pixels ? static_cast<std::uint32_t>(feed.desc.Format) : 0u);
    w.Put<std::uint64_t>(feed.serial);
    w.PutText(pixels ? feed.area.Name().c_str() : "");
    w.PutText(id);
    Queue(kMorvaneSetPropertyDX11TextureSRVValueById);
}
