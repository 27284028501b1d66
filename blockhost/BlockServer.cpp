/*
 * Carries out, in the block's process, the calls the host sends over the channel. Serve takes one
 * call at a time and Run reads its arguments, calls the block's entry point and packs the result.
 * Hello has to come first: it loads the library and fills the mask of exports that Run checks.
 * Pixels travel through shared areas named in the payload: Render fills one with a finished frame,
 * and Feed copies one into a texture for the block. Both keep their state by the current document,
 * which the host sets with a call of its own. Log records leave by a separate pipe.
 */
#include "blockhost/BlockServer.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>

#include <d3d11.h>
#include <dxgi.h>

#include "block/BlockLog.h"
#include "gfx/D3D11Renderer.h"
#include "gfx/RenderTarget.h"

namespace {
// Room past every buffer the block is handed: a block that writes past the
// contract's size corrupts nothing of ours, and only the contract's size goes back.
constexpr std::size_t kOverrunRoom = 4096;

// Kept for the whole process because the log callback has no context argument through which it
// could find the server. While it is null, records are dropped.
HANDLE g_logPipe = nullptr;
std::mutex g_logMutex;

// A record is the header, the source and the text, with no zeros between: the two sizes in the
// header tell the reader where each part ends. It is built whole and written with one WriteFile
// under the lock, so records from several threads cannot mix.
void WriteLogRecord(int level, int category, const std::string& source, int line, const std::string& text) {
    if (!g_logPipe) return;
    ProxyLogRecordHeader header = {level, category, line, static_cast<std::uint32_t>(source.size()),
                              static_cast<std::uint32_t>(text.size())};
    std::string record(reinterpret_cast<const char*>(&header), sizeof header);
    record += source;
    record += text;
    std::lock_guard<std::mutex> lock(g_logMutex);
    DWORD written = 0;
    WriteFile(g_logPipe, record.data(), static_cast<DWORD>(record.size()), &written, nullptr);
}

// The block's text through its first zero, or the whole buffer when it wrote none.
void PutWritten(PayloadWriter& out, const char* buffer, std::size_t capacity) {
    // Only the contract's capacity is searched, though the buffer behind it is longer. "ab" in a
    // buffer of 256 sends 3 bytes, its zero included; with no zero among the 256, all of them go
    // and the text arrives without an end mark.
    const std::size_t n = std::find(buffer, buffer + capacity, '\0') - buffer;
    out.PutBytes(buffer, n < capacity ? n + 1 : capacity);
}

// The same rule counted in units, then turned into bytes for the payload.
void PutWrittenWide(PayloadWriter& out, const BlockWideChar* buffer, std::size_t units) {
    const std::size_t n = std::find(buffer, buffer + units, L'\0') - buffer;
    out.PutBytes(buffer, (n < units ? n + 1 : units) * sizeof(BlockWideChar));
}

// Finds the graphics adapter with the host's LUID, which names the same adapter in every process
// until the system restarts. EnumAdapters1 adds a reference to each adapter it returns: those that
// do not match are released here, and the one returned is the caller's to release.
IDXGIAdapter1* AdapterByLuid(const LUID& luid) {
    IDXGIFactory1* factory = nullptr;
    if (FAILED(CreateDXGIFactory1(__uuidof(IDXGIFactory1), reinterpret_cast<void**>(&factory)))) return nullptr;
    IDXGIAdapter1* found = nullptr;
    IDXGIAdapter1* adapter = nullptr;
    for (UINT i = 0; !found && factory->EnumAdapters1(i, &adapter) != DXGI_ERROR_NOT_FOUND; ++i) {
        DXGI_ADAPTER_DESC1 desc = {};
        if (SUCCEEDED(adapter->GetDesc1(&desc)) && desc.AdapterLuid.LowPart == luid.LowPart &&
            desc.AdapterLuid.HighPart == luid.HighPart)
            found = adapter;
        else
            adapter->Release();
    }
    factory->Release();
    return found;
}

// Takes the pointer by reference and clears it, so releasing twice does nothing the second time
// and a later null check tells the truth.
template <typename T>
void ReleaseAll(T*& one) {
    if (one) one->Release();
    one = nullptr;
}
}  // namespace

void SetBlockLogPipe(HANDLE pipe) { g_logPipe = pipe; }

void ForwardBlockLog(int level, int category, const char* source, int line, const char* message) {
    // The block's pointers are read up to a fixed limit each, so a very long text cannot make a
    // record of unbounded size.
    WriteLogRecord(level, category, ReadBlockText(source, BlockLog::kMaxSourceBytes), line,
                   ReadBlockText(message, BlockLog::kMaxTextBytes));
}

BlockServer::BlockServer(HANDLE logPipe) { SetBlockLogPipe(logPipe); }

// What was made from the device goes before the context and the device, and the view before the
// texture it looks at.
BlockServer::~BlockServer() {
    pictures_.clear();
    ReleaseAll(targetView_);
    ReleaseAll(target_);
    frames_.clear();
    ReleaseAll(context_);
    ReleaseAll(device_);
}

bool BlockServer::Serve(void* context, const CallBatch::Call& call, std::vector<std::uint8_t>* answer) {
    auto* server = static_cast<BlockServer*>(context);
    // One writer serves all calls, one after another, so Serve must not run on two threads at
    // once. It is cleared first so that an answer holds nothing of the call before.
    static PayloadWriter out;
    out.Clear();
    const bool ok = server->Run(call, out);
    // A queued call has nobody waiting: what Run wrote for it is dropped and the answer stays
    // untouched. An answered call gets its bytes even when Run returned false, since a refusal is
    // a result as well.
    if (call.answered) answer->assign(out.Data(), out.Data() + out.Size());
    return ok;
}

// Reports a setter that failed after the host had stopped waiting for it. what is the id or index
// the setter was given; when it is null or empty, the text names only the entry point.
void BlockServer::LogRefusal(std::uint16_t code, const char* what) {
    std::string text = code < kBlockEntryPointCount ? kBlockEntryPointNames[code] : "a call";
    text += " returned 0";
    if (what && *what) text += std::string(" for \"") + what + "\"";
    WriteLogRecord(0, 0, "Tavrin", 0, text + ": the block refused it after Tavrin had gone on");
}

// Loads the library and tells the host which entry points it has. The answer is the loaded flag,
// the export mask and the failure text, in that order, and it is written after a failed load too,
// so the host can say why.
bool BlockServer::Hello(PayloadReader& in, PayloadWriter& out) {
    const char* loadPath = nullptr;
    const char* originalPath = nullptr;
    if (!in.GetText(&loadPath) || !in.GetText(&originalPath)) return false;
    const bool loaded = module_.ResolveEntryPoints(loadPath, originalPath);
    std::uint64_t exported = 0;
    int index = 0;
// Bit i stands for the i-th name of the list, and Run tests the same bit by call code, so list and
// codes must keep one order. The index grows whether or not the name is exported: with only the
// first and third present the mask is binary 101, or 5. Its 64 bits limit the length of the list.
#define TAVRIN_EXPORT_BIT(name) if (module_.api.name) exported |= std::uint64_t(1) << index; ++index;
    TAVRIN_BLOCK_ENTRY_POINTS(TAVRIN_EXPORT_BIT)
#undef TAVRIN_EXPORT_BIT
    exported_ = exported;
    // After a failed load there is no block to release, so the server counts as released at once.
    released_ = !loaded;
    out.Put<std::uint32_t>(loaded ? 1 : 0);
    out.Put(exported);
    out.PutText(module_.openFailure.c_str());
    return loaded;
}

// The host's device pointers mean nothing in this process, so only whether each was null is sent,
// with the LUID of the adapter. The block gets a device made here, and null wherever the host
// passed null. A second call keeps the first device, on which the targets and pictures were made.
int BlockServer::InitDevice(PayloadReader& in) {
    std::uint32_t hasDevice = 0, hasContext = 0;
    LUID luid = {};
    if (!in.Get(&hasDevice) || !in.Get(&hasContext) || !in.Get(&luid.LowPart) || !in.Get(&luid.HighPart)) return 0;
    if (hasDevice && !device_) {
        // The host's adapter; the first hardware one if that is not to be found.
        IDXGIAdapter1* adapter = AdapterByLuid(luid);
        const D3D_FEATURE_LEVEL level = D3D_FEATURE_LEVEL_11_0;
        // Direct3D refuses an explicit adapter together with the hardware driver type, so an
        // adapter that was found needs the unknown type.
        D3D11CreateDevice(adapter, adapter ? D3D_DRIVER_TYPE_UNKNOWN : D3D_DRIVER_TYPE_HARDWARE, nullptr, 0, &level, 1,
                          D3D11_SDK_VERSION, &device_, nullptr, &context_);
        // The device holds its own reference to the adapter, so this one can go.
        if (adapter) adapter->Release();
    }
    return module_.api.MorvaneInitRenderDeviceD3D11(hasDevice ? device_ : nullptr, hasContext ? context_ : nullptr);
}

// Hands back an earlier frame, lets the block draw a new one and starts copying that. The answer
// holds the block's result and, apart from it, whether pixels were put in the shared area: either
// can be zero without the other.
int BlockServer::Render(PayloadReader& in, PayloadWriter& out) {
    std::uint32_t hasTexture = 0, hasView = 0, width = 0, height = 0, format = 0;
    const char* area = nullptr;
    if (!in.Get(&hasTexture) || !in.Get(&hasView) || !in.Get(&width) || !in.Get(&height) || !in.Get(&format) ||
        !in.GetText(&area))
        return 0;
    const DXGI_FORMAT dxgiFormat = static_cast<DXGI_FORMAT>(format);
    // The target lives on from frame to frame and is made anew only when its size or format
    // changes. The view goes first, as it belongs to the old texture.
    if (hasTexture && device_ &&
        (!target_ || targetDesc_.Width != width || targetDesc_.Height != height || targetDesc_.Format != dxgiFormat)) {
        ReleaseAll(targetView_);
        ReleaseAll(target_);
        targetDesc_ = MakeRenderTargetDesc(static_cast<int>(width), static_cast<int>(height), dxgiFormat);
        if (SUCCEEDED(device_->CreateTexture2D(&targetDesc_, nullptr, &target_)))
            device_->CreateRenderTargetView(target_, nullptr, &targetView_);
        else
            target_ = nullptr;
    }
    // The frame transport, the block's end (Tavrin's is BlockProxy::DeliverFrame).
    // The document's previous frame goes back now, and this one is copied for
    // the next call: the GPU finishes it while Tavrin draws the rest of its
    // frame, instead of Tavrin waiting for it here.
    StagingReader& frames = frames_[currentDocument_];
    // The tests below run from left to right and stop at the first that fails: no texture, no area
    // name, no byte size, an area that cannot be attached, or no copied frame to take. The area is
    // therefore attached before anything is written to it.
    const std::size_t bytes = PackedImageBytes(width, height, dxgiFormat);
    const bool written = hasTexture && area[0] && bytes && frame_.Attach(area, bytes) &&
                         frames.TakeCopied(context_, width, height, dxgiFormat, frame_.Data(), frame_.Size());
    // Like the host's own target, the child's starts every frame cleared.
    const float transparent[4] = {0, 0, 0, 0};
    if (targetView_) context_->ClearRenderTargetView(targetView_, transparent);
    const int result = module_.api.MorvaneRenderFrameToRenderTarget(hasTexture ? target_ : nullptr,
                                                                     hasView ? targetView_ : nullptr);
    if (hasTexture && target_) {
        // The copy is queued behind the block's drawing on the same context, so it holds the
        // finished frame. Flush sends the commands to the GPU now; without it they could sit in
        // the context until something else pushes them out.
        frames.Copy(device_, context_, target_);
        context_->Flush();
    }
    out.Put<std::int32_t>(result);
    out.Put<std::uint32_t>(written ? 1 : 0);
    return result;
}

BlockServer::InputPicture::~InputPicture() {
    ReleaseAll(target);
    ReleaseAll(view);
    ReleaseAll(texture);
}

// Finds or makes the texture behind one image property of the current document. The same id in two
// documents gives two pictures, so they do not overwrite each other. The result is never null, but
// its texture is when creation failed, so callers must test that. The pointer stays good while the
// list grows, because each picture is allocated on its own.
BlockServer::InputPicture* BlockServer::PictureFor(const char* id, std::uint32_t width, std::uint32_t height,
                                                   DXGI_FORMAT format) {
    InputPicture* picture = nullptr;
    for (const std::unique_ptr<InputPicture>& p : pictures_)
        if (p->document == currentDocument_ && p->id == id) picture = p.get();
    if (!picture) {
        pictures_.emplace_back(new InputPicture());
        picture = pictures_.back().get();
        picture->document = currentDocument_;
        picture->id = id;
    }
    if (picture->texture && picture->desc.Width == width && picture->desc.Height == height &&
        picture->desc.Format == format)
        return picture;
    ReleaseAll(picture->target);
    ReleaseAll(picture->view);
    ReleaseAll(picture->texture);
    // A new texture holds neither pixels nor a colour yet. Serial 0 and colour -1 say so: a colour
    // with parts from 0 to 1 cannot equal it, so the next feed fills the texture.
    picture->serial = 0;
    for (float& c : picture->colour) c = -1.0f;
    picture->desc = MakeRenderTargetDesc(static_cast<int>(width), static_cast<int>(height), format);
    if (!device_ || FAILED(device_->CreateTexture2D(&picture->desc, nullptr, &picture->texture)) ||
        FAILED(device_->CreateShaderResourceView(picture->texture, nullptr, &picture->view)) ||
        FAILED(device_->CreateRenderTargetView(picture->texture, nullptr, &picture->target))) {
        // All three or none: a picture with a texture also has its view and its target, which lets
        // Feed test the texture alone. As the texture is null again, the next feed tries to create
        // it once more.
        ReleaseAll(picture->target);
        ReleaseAll(picture->view);
        ReleaseAll(picture->texture);
    }
    return picture;
}

// Brings one image input up to date and gives it to the block. A payload that ends early leaves
// the block uncalled, since the id is read last.
void BlockServer::Feed(PayloadReader& in) {
    std::uint32_t hasTexture = 0, hasView = 0, kind = 0, width = 0, height = 0, format = 0;
    std::uint64_t serial = 0;
    float colour[4] = {};
    const char* area = nullptr;
    const char* id = nullptr;
    if (!in.Get(&hasTexture) || !in.Get(&hasView) || !in.Get(&kind) || !in.Get(&width) || !in.Get(&height) ||
        !in.Get(&format) || !in.Get(&serial) || !in.Get(&colour[0]) || !in.Get(&colour[1]) || !in.Get(&colour[2]) ||
        !in.Get(&colour[3]) || !in.GetText(&area) || !in.GetText(&id))
        return;
    const DXGI_FORMAT dxgiFormat = static_cast<DXGI_FORMAT>(format);
    const std::size_t bytes = PackedImageBytes(width, height, dxgiFormat);
    InputPicture* picture = hasTexture && kind != kImageFeedNone && bytes ? PictureFor(id, width, height, dxgiFormat) : nullptr;
    const bool ready = picture && picture->texture;
    // The texture is cleared only when the colour differs from the one it holds, so a steady
    // colour costs one clear and not one per frame. Setting the serial to 0 forgets the pixels: if
    // picture 7 was shown before the colour, picture 7 is uploaded again afterwards.
    if (ready && kind == kImageFeedColour && std::memcmp(colour, picture->colour, sizeof colour) != 0) {
        context_->ClearRenderTargetView(picture->target, colour);
        std::memcpy(picture->colour, colour, sizeof colour);
        picture->serial = 0;
    } else if (ready && kind == kImageFeedPixels && serial != picture->serial && area[0] &&
               picture->area.Attach(area, bytes)) {
        // Rows lie in the area without padding, so the row pitch is the width times the pixel
        // size: 1920 pixels of 4 bytes make 7680.
        context_->UpdateSubresource(picture->texture, 0, nullptr, picture->area.Data(),
                                    static_cast<UINT>(width * PixelBytes(dxgiFormat)), 0);
        // Noted only after the upload, so pixels whose area could not be attached are tried again
        // at the next feed. Until then the block keeps getting the texture with its earlier
        // content.
        picture->serial = serial;
        for (float& c : picture->colour) c = -1.0f;
    }
    // The block is called even when there is nothing to give: the nulls tell it that the input has
    // no image now.
    const bool give = hasTexture && ready;
    module_.api.MorvaneSetPropertyDX11TextureSRVValueById(give ? picture->texture : nullptr,
                                                          give && hasView ? picture->view : nullptr, id);
}

// Unpacks a call, makes it and packs the outcome. put writes the block's result into the answer
// and returns whether it was non-zero; any text or numbers follow it, an order the host's reader
// depends on. Queued setters go through settled, which writes no answer and logs a refusal.
bool BlockServer::Run(const CallBatch::Call& call, PayloadWriter& out) {
    PayloadReader in(call.payload, call.size);
    const BlockApiTable& api = module_.api;
    auto put = [&](std::int32_t result) {
        out.Put(result);
        return result != 0;
    };
    // Texts and numbers the call carries, read in the order the host wrote them.
    const char* a = nullptr;
    const char* b = nullptr;
    std::int32_t n = 0, m = 0;
    float f = 0, g = 0;
    double d = 0, e = 0;
    std::uint32_t flag = 0;
    // Zeros the shared buffer each time, so a getter that writes nothing yields an empty text and
    // not the one before. The pointer is good only until the next use of text.
    auto text = [&](std::size_t capacity) {
        text_.assign(capacity + kOverrunRoom, '\0');
        return text_.data();
    };
    // A queued setter's result: the host went on long ago, so a refusal is only said.
    auto settled = [&](int result, const std::string& what) {
        if (result == 0) LogRefusal(call.code, what.c_str());
        return result != 0;
    };
    // Copies the bytes into a string of its own, because the block needs a terminating zero and
    // properly aligned units. With units of two bytes, 7 bytes give 3 units and the odd byte is
    // dropped.
    auto wide = [&](const std::uint8_t* bytes, std::uint32_t size) {
        wideArgument_.assign(size / sizeof(BlockWideChar), L'\0');
        if (size) std::memcpy(&wideArgument_[0], bytes, wideArgument_.size() * sizeof(BlockWideChar));
        return wideArgument_.c_str();
    };
    // A slot the block does not export is never bound on the host's side.
    switch (call.code) {
        case kProxyHello: return Hello(in, out);
        case kProxyMeasure: return true;
    }
    // The range is tested before the shift, which would be undefined for a code of 64 or more. A
    // host that waits gets a 0, while a queued call is passed over.
    if (call.code >= kBlockEntryPointCount || !((exported_ >> call.code) & 1)) return call.answered ? put(0) : false;
    switch (call.code) {
        case kMorvaneCreate: return in.GetText(&a) && put(api.MorvaneCreate(a));
        case kMorvaneRelease:
            api.MorvaneRelease();
            released_ = true;
            return true;
        case kMorvaneInitRenderDeviceD3D11: return put(InitDevice(in));
        case kMorvaneLoadQVB: return in.GetText(&a) && put(api.MorvaneLoadQVB(a));
        case kMorvaneInitialiseQVB: return put(api.MorvaneInitialiseQVB());
        case kMorvaneReleaseQVBInstance:
            if (!in.Get(&n)) return put(0);
        {
            // Dropped with the document, so that a later one under the same handle cannot be
            // handed this one's last frame.
            frames_.erase(n);
            const bool released = put(api.MorvaneReleaseQVBInstance(n));
            // The document's pictures go after the block has let go of it.
            pictures_.erase(std::remove_if(pictures_.begin(), pictures_.end(),
                                           [&](const std::unique_ptr<InputPicture>& p) { return p->document == n; }),
                            pictures_.end());
            return released;
        }
        case kMorvaneDeactivateQVB: return in.Get(&n) && put(api.MorvaneDeactivateQVB(n));
        case kMorvanePurgeVRAMPool: api.MorvanePurgeVRAMPool(); return true;
        case kMorvaneSetCurrentDocumentHandle:
            // The handle is remembered as well as passed on: Render and Feed use it to find the
            // document's frames and pictures without asking the block.
            if (in.Get(&n)) api.MorvaneSetCurrentDocumentHandle(currentDocument_ = n);
            return true;
        case kMorvaneGetCurrentDocumentHandle: return put(api.MorvaneGetCurrentDocumentHandle());
        case kMorvaneResetState: api.MorvaneResetState(); return true;
        case kMorvaneSetTime:
            if (in.Get(&d) && in.Get(&e)) api.MorvaneSetTime(d, e);
            return true;
        case kMorvaneRenderFrameToRenderTarget: return Render(in, out) != 0;
        case kMorvaneSetPropertyDX11TextureSRVValueById: Feed(in); return true;
        case kMorvaneGetLayerGUID: {
            if (!in.Get(&n)) return put(0);
            char* buffer = text(kBlockLayerGuidBufferSize);
            const bool ok = put(api.MorvaneGetLayerGUID(buffer, n));
            PutWritten(out, buffer, kBlockLayerGuidBufferSize);
            return ok;
        }
        case kMorvaneGetCurrentLayerGUID: {
            char* buffer = text(kBlockLayerGuidBufferSize);
            const bool ok = put(api.MorvaneGetCurrentLayerGUID(buffer));
            PutWritten(out, buffer, kBlockLayerGuidBufferSize);
            return ok;
        }
        case kMorvaneGetLayerIndexByGUID: return in.GetText(&a) && put(api.MorvaneGetLayerIndexByGUID(a));
        case kMorvaneGetLayerDuration:
        case kMorvaneGetBlockDuration: {
            // flag says whether the host passed a place for the duration, and d is the value it
            // had there. If the host held 12.5 and the block refuses without writing, 12.5 goes
            // back.
            if (!in.Get(&flag) || !in.Get(&d)) return put(0);
            const bool byLayer = call.code == kMorvaneGetLayerDuration;
            if (byLayer && !in.GetText(&a)) return put(0);
            const int result = byLayer ? api.MorvaneGetLayerDuration(flag ? &d : nullptr, a)
                                       : api.MorvaneGetBlockDuration(flag ? &d : nullptr);
            put(result);
            out.Put(d);
            return result != 0;
        }
        case kMorvaneGetNumProperties: return put(api.MorvaneGetNumProperties());
        case kMorvaneGetPropertyUniqueIdByIndex: {
            if (!in.Get(&n)) return put(0);
            char* buffer = text(kBlockTextBufferSize);
            const bool ok = put(api.MorvaneGetPropertyUniqueIdByIndex(buffer, n));
            PutWritten(out, buffer, kBlockTextBufferSize);
            return ok;
        }
        case kMorvaneGetPropertyNameById:
        case kMorvaneGetPropertyGroupNameById:
        case kMorvaneGetPropertyTypeById:
        case kMorvaneGetPropertyEnumsById:
        case kMorvaneGetPropertyValueById: {
            if (!in.GetText(&a)) return put(0);
            const std::size_t capacity =
                call.code == kMorvaneGetPropertyEnumsById ? kBlockEnumListBufferSize : kBlockTextBufferSize;
            char* buffer = text(capacity);
            // The five getters share one signature, a buffer and an id, so one pointer type serves
            // them all and only the buffer size differs.
            const MorvaneGetPropertyNameByIdFn getter =
                call.code == kMorvaneGetPropertyNameById        ? api.MorvaneGetPropertyNameById
                : call.code == kMorvaneGetPropertyGroupNameById ? api.MorvaneGetPropertyGroupNameById
                : call.code == kMorvaneGetPropertyTypeById      ? api.MorvaneGetPropertyTypeById
                : call.code == kMorvaneGetPropertyEnumsById     ? api.MorvaneGetPropertyEnumsById
                                                                : api.MorvaneGetPropertyValueById;
            const bool ok = put(getter(buffer, a));
            PutWritten(out, buffer, capacity);
            return ok;
        }
        case kMorvaneSetPropertyValueById:
            return in.GetText(&a) && in.GetText(&b) && settled(api.MorvaneSetPropertyValueById(a, b), b);
        case kMorvaneGetPropertyRangeById: {
            // The host's own two values come along and go back after the call, so a bound the
            // block does not write returns unchanged.
            if (!in.Get(&f) || !in.Get(&g) || !in.GetText(&a)) return put(0);
            const bool ok = put(api.MorvaneGetPropertyRangeById(&f, &g, a));
            out.Put(f);
            out.Put(g);
            return ok;
        }
        case kMorvaneSetUnicodePropertyValueById:
        case kMorvaneSetUnicodePropertyValueByIndex: {
            const std::uint8_t* bytes = nullptr;
            std::uint32_t size = 0;
            if (!in.GetBytes(&bytes, &size, sizeof(BlockWideChar))) return false;
            const BlockWideChar* value = wide(bytes, size);
            const bool byId = call.code == kMorvaneSetUnicodePropertyValueById;
            // The id or the index follows the value in the payload, so it can only be read now.
            if (byId ? !in.GetText(&a) : !in.Get(&n)) return false;
            return byId ? settled(api.MorvaneSetUnicodePropertyValueById(value, a), a)
                        : settled(api.MorvaneSetUnicodePropertyValueByIndex(value, n), std::to_string(n));
        }
        case kMorvaneIsPropertyActiveInLayer:
            return in.GetText(&a) && in.GetText(&b) && put(api.MorvaneIsPropertyActiveInLayer(a, b));
        case kMorvaneSetFloatPropertyValueByIndex:
            return in.Get(&f) && in.Get(&n) && settled(api.MorvaneSetFloatPropertyValueByIndex(f, n), std::to_string(n));
        case kMorvaneSetFloatPropertyValueById:
            return in.Get(&f) && in.GetText(&a) && settled(api.MorvaneSetFloatPropertyValueById(f, a), a);
        case kMorvaneGetPropertyDMXOffset: return in.GetText(&a) && put(api.MorvaneGetPropertyDMXOffset(a));
        case kMorvaneGetPropertyDMX16Bit: return in.GetText(&a) && put(api.MorvaneGetPropertyDMX16Bit(a));
        case kMorvaneGetPropertyReadable: return in.GetText(&a) && put(api.MorvaneGetPropertyReadable(a));
        case kMorvaneGetUnicodeStringPropertyValueById:
        case kMorvaneGetUnicodeStringPropertyValueByIndex: {
            const bool byId = call.code == kMorvaneGetUnicodeStringPropertyValueById;
            if (byId ? !in.GetText(&a) : !in.Get(&n)) return put(0);
            // This buffer is counted in units, so the room behind it is 4096 units and not bytes.
            wide_.assign(kBlockUnicodeBufferUnits + kOverrunRoom, L'\0');
            const bool ok = put(byId ? api.MorvaneGetUnicodeStringPropertyValueById(wide_.data(), a)
                                     : api.MorvaneGetUnicodeStringPropertyValueByIndex(wide_.data(), n));
            PutWrittenWide(out, wide_.data(), kBlockUnicodeBufferUnits);
            return ok;
        }
        case kMorvaneGetPropertyArrayElementCount:
            return in.GetText(&a) && put(api.MorvaneGetPropertyArrayElementCount(a));
        case kMorvaneSetFloatArrayPropertyValueByIndex:
        case kMorvaneSetFloatArrayPropertyValueById:
        case kMorvaneGetFloatArrayPropertyValueById: {
            const std::uint8_t* bytes = nullptr;
            std::uint32_t size = 0;
            if (!in.Get(&flag) || !in.GetBytes(&bytes, &size)) return false;
            const bool byIndex = call.code == kMorvaneSetFloatArrayPropertyValueByIndex;
            if (byIndex ? !in.Get(&n) : !in.GetText(&a)) return false;
            if (!in.Get(&m)) return false;
            // As many floats as the count says, even when fewer came: a block reads what it is told it may.
            const std::size_t count = m > 0 ? std::size_t(m) : 0;
            // Sized by the larger of the count and what came, plus room for 1024 more floats. With
            // a count of 16 and 48 bytes sent, 12 floats are filled, the next 4 are zero and the
            // buffer holds 1040. A negative count sizes as 0 but reaches the block as it is.
            floats_.assign(std::max<std::size_t>(count, size / sizeof(float)) + kOverrunRoom / sizeof(float), 0.0f);
            if (size) std::memcpy(floats_.data(), bytes, size);
            float* values = flag ? floats_.data() : nullptr;
            if (call.code == kMorvaneGetFloatArrayPropertyValueById) {
                const bool ok = put(api.MorvaneGetFloatArrayPropertyValueById(values, a, m));
                // Exactly count floats go back, whatever the result. The host's own values were
                // copied in first, so elements the block leaves alone return as they were.
                out.PutBytes(floats_.data(), std::min(count, floats_.size()) * sizeof(float));
                return ok;
            }
            return byIndex ? settled(api.MorvaneSetFloatArrayPropertyValueByIndex(values, n, m), std::to_string(n))
                           : settled(api.MorvaneSetFloatArrayPropertyValueById(values, a, m), a);
        }
        // The number is the whole answer here, so a 0 is not taken as a refusal.
        case kMorvaneGetVersion: out.Put(api.MorvaneGetVersion()); return true;
        case kMorvaneGetVRAMUsage: out.Put(api.MorvaneGetVRAMUsage()); return true;
        case kGetCreatorsString: {
            if (!in.Get(&n)) return put(0);
            // The host chooses this size. Zero or less gives a buffer of the extra room alone and
            // sends back no text, while the block still sees the number as given.
            const std::size_t capacity = n > 0 ? std::size_t(n) : 0;
            char* buffer = text(capacity);
            const bool ok = put(api.GetCreatorsString(buffer, n));
            PutWritten(out, buffer, capacity);
            return ok;
        }
        case kMorvaneHasExposedPropertiesChanged: return put(api.MorvaneHasExposedPropertiesChanged());
        case kMorvaneSetLogCallbackC:
            // The host's callback address is of no use in this process, so the block gets the
            // local forwarder in its place, or null when the host removes its callback.
            if (in.Get(&flag)) api.MorvaneSetLogCallbackC(flag ? &ForwardBlockLog : nullptr);
            return true;
        default: return put(0);
    }
}
