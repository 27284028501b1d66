// A block library running in a process of its own, tavrin-blockhost.exe, as
// the host's side sees it: an entry-point table whose functions forward
// every call to the child, so the rest of Tavrin treats the library like any
// other. Calls whose result the host does not read are queued and go with
// the next answered call; frames come back through shared memory.
//
// When the child crashes, hangs past the hang limit or ends, every later call
// returns at once with nothing done, and Failed() says so with the fault.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include <windows.h>
#include <d3d11.h>

#include "block/BlockApiTable.h"
#include "block/RemoteLibrary.h"
#include "block/FaultText.h"
#include "isolation/IsolationWire.h"
#include "isolation/ProxyChannel.h"
#include "isolation/ProxyPayload.h"
#include "isolation/SharedArea.h"

struct ID3D11Device;
struct ID3D11DeviceContext;

class BlockProxy : public RemoteLibrary {
public:
    // At most this many isolated libraries at once (a reload holds two for a
    // moment): each has its own fixed set of entry-point functions.
    static constexpr int kMaxLibraries = 32;

    // Starts the child and has it load `loadPath` (`originalPath`'s folder on
    // its DLL search path). Null, with `failure` saying why, when that fails.
    static BlockProxy* Start(const char* loadPath, const char* originalPath, std::string* failure);
    BlockProxy(const BlockProxy&) = delete;
    BlockProxy& operator=(const BlockProxy&) = delete;
    // Ends the child (it has been given MorvaneRelease by then, or it faulted).
    ~BlockProxy() override;

    // Start, then Bind: what BlockModule::startIsolated is set to.
    static RemoteLibrary* StartBound(const char* loadPath, const char* originalPath, BlockApiTable* api,
                                     std::string* failure);

    // Points the table's slots at this library's forwarding functions, one for
    // each entry point the block exports; the rest stay null.
    void Bind(BlockApiTable* api);

    bool Failed() const override { return failed_; }
    const FaultReport& Fault() const override { return fault_; }
    void NoteImageFeed(const ImageFeedNote& note) override { imageNote_ = note; }
    // Answered calls so far: each is one round trip to the child.
    std::uint64_t RoundTrips() const { return roundTrips_; }
    // Pictures read back from Tavrin's device for isolated image inputs, in this process.
    static std::uint64_t ImageReadBacks();
    DWORD ChildProcessId() const { return childId_; }
    // One empty round trip, for measuring.
    bool Ping();

    // The forwarded entry points, with the block's own signatures.
    int MorvaneCreate(const char* options);
    void MorvaneRelease();
    int MorvaneInitRenderDeviceD3D11(ID3D11Device* device, ID3D11DeviceContext* context);
    int MorvaneLoadQVB(const char* path);
    int MorvaneInitialiseQVB();
    int MorvaneReleaseQVBInstance(int documentHandle);
    int MorvaneDeactivateQVB(int documentHandle);
    void MorvanePurgeVRAMPool();
    void MorvaneSetCurrentDocumentHandle(int documentHandle);
    int MorvaneGetCurrentDocumentHandle();
    void MorvaneResetState();
    void MorvaneSetTime(double time, double frameDuration);
    int MorvaneRenderFrameToRenderTarget(ID3D11Texture2D* texture, ID3D11RenderTargetView* rtv);
    int MorvaneGetLayerGUID(char* out, int layerIndex);
    int MorvaneGetCurrentLayerGUID(char* out);
    int MorvaneGetLayerIndexByGUID(const char* guid);
    int MorvaneGetLayerDuration(double* seconds, const char* guid);
    int MorvaneGetBlockDuration(double* seconds);
    int MorvaneGetNumProperties();
    int MorvaneGetPropertyUniqueIdByIndex(char* out, int index);
    int MorvaneGetPropertyNameById(char* out, const char* id);
    int MorvaneGetPropertyGroupNameById(char* out, const char* id);
    int MorvaneGetPropertyTypeById(char* out, const char* id);
    int MorvaneGetPropertyEnumsById(char* out, const char* id);
    int MorvaneGetPropertyValueById(char* out, const char* id);
    int MorvaneSetPropertyValueById(const char* value, const char* id);
    int MorvaneGetPropertyRangeById(float* minimum, float* maximum, const char* id);
    int MorvaneSetUnicodePropertyValueById(const BlockWideChar* value, const char* id);
    int MorvaneSetUnicodePropertyValueByIndex(const BlockWideChar* value, int index);
    void MorvaneSetPropertyDX11TextureSRVValueById(ID3D11Texture2D* texture, ID3D11ShaderResourceView* srv,
                                                   const char* id);
    int MorvaneIsPropertyActiveInLayer(const char* id, const char* layerGuid);
    int MorvaneSetFloatPropertyValueByIndex(float value, int index);
    int MorvaneSetFloatPropertyValueById(float value, const char* id);
    int MorvaneGetPropertyDMXOffset(const char* id);
    int MorvaneGetPropertyDMX16Bit(const char* id);
    int MorvaneGetPropertyReadable(const char* id);
    int MorvaneGetUnicodeStringPropertyValueById(BlockWideChar* out, const char* id);
    int MorvaneGetUnicodeStringPropertyValueByIndex(BlockWideChar* out, int index);
    int MorvaneGetPropertyArrayElementCount(const char* id);
    int MorvaneSetFloatArrayPropertyValueByIndex(const float* values, int index, int count);
    int MorvaneSetFloatArrayPropertyValueById(const float* values, const char* id, int count);
    int MorvaneGetFloatArrayPropertyValueById(float* out, const char* id, int count);
    std::uint32_t MorvaneGetVersion();
    std::uint64_t MorvaneGetVRAMUsage();
    int GetCreatorsString(char* buffer, int size);
    int MorvaneHasExposedPropertiesChanged();
    void MorvaneSetLogCallbackC(BlockLogCallbackFn callback);

private:
    BlockProxy() = default;
    bool Launch(std::string* failure);
    // The call being built: Begin, Put..., then Queue or Answer.
    PayloadWriter& Begin();
    int Queue(std::uint16_t code);
    // Sends the batch and waits; false when the child failed (it is then ended).
    bool Answer(std::uint16_t code, const char* entryPoint, unsigned long extraMs = 0);
    bool Send(std::uint16_t code, const void* payload, std::uint32_t size, const char* entryPoint,
              unsigned long extraMs);
    void Fail(ProxyChannel::Result result, const char* entryPoint);
    // Reading the answer.
    PayloadReader Reader() const { return PayloadReader(answer_.data(), answer_.size()); }
    int IntAnswer();
    int BufferAnswer(void* out, std::size_t units, std::size_t unitBytes);
    int TextAnswer(char* out, std::size_t capacity);
    int WideAnswer(BlockWideChar* out, std::size_t capacity);
    int TextGetter(std::uint16_t code, const char* name, char* out, std::size_t capacity, const char* id);
    int IdGetter(std::uint16_t code, const char* name, const char* id);
    void ReadLogPipe();
    static DWORD WINAPI LogThread(void* self);

    int slot_ = -1;
    ProxyChannel channel_;
    HANDLE child_ = nullptr;
    DWORD childId_ = 0;
    HANDLE logRead_ = nullptr;
    HANDLE logThread_ = nullptr;
    std::atomic<BlockLogCallbackFn> logCallback_{nullptr};
    std::uint64_t exported_ = 0;
    bool failed_ = false;
    // The fault's entry point (and a setter's property and value) from the
    // call the child was running when it died.
    void NameFaultedCall(std::uint32_t callNumber);
    // The document made current last, and the one current when the batch now
    // being queued began: a setter by index is about the document current at its place.
    std::int32_t document_ = 0;
    std::int32_t documentBeforeBatch_ = 0;
    ImageFeedNote imageNote_;  // about the texture the next image call hands over
    FaultReport fault_;
    std::uint64_t roundTrips_ = 0;
    PayloadWriter writer_;
    std::vector<std::uint8_t> answer_;
    std::vector<std::uint16_t> refused_;
    // The host's device, which frames are uploaded with.
    ID3D11DeviceContext* context_ = nullptr;
    // The shared memory frames come back through, made larger when a frame needs it.
    SharedArea frame_;
    std::string framePrefix_;
    void DeliverFrame(ID3D11Texture2D* texture, const D3D11_TEXTURE2D_DESC& desc);
    void Upload(ID3D11DeviceContext* context, ID3D11Texture2D* target, const D3D11_TEXTURE2D_DESC& desc);
    ID3D11Texture2D* upload_ = nullptr;
    D3D11_TEXTURE2D_DESC uploadDesc_ = {};
};
