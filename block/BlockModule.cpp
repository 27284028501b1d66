/*
 * Loads a block library, in this process or through a proxy for one of its own, binds its exports
 * into a table and takes it through creation, log callback, file load and device setup. Open,
 * ReadInfo and Destroy make their block calls inside Guarded, which hands a fault to MarkFaulted;
 * that stores one line of explanation, and from then on Guarded runs nothing more for this
 * library. Open explains a failure in openFailure. ReadInfo keeps the texts the panel shows, and
 * Destroy ends the engine and the record.
 */
#include "block/BlockModule.h"

#include <cstdio>
#include <cstring>
#include <utility>

#include "loading/BlockAnsiPath.h"
#include "block/BlockInstance.h"
#include "properties/PropertyText.h"
#include "block/BlockLog.h"
#include "block/BlockLogCallbacks.h"
#include "block/BoundedText.h"
#include "block/FaultText.h"
#include "loading/LoadFailure.h"
#include "platform/Utf8Files.h"
#include "platform/TextConversion.h"

const char* const kBlockEntryPointNames[kBlockEntryPointCount] = {
#define TAVRIN_SLOT_NAME(name) #name,
    TAVRIN_BLOCK_ENTRY_POINTS(TAVRIN_SLOT_NAME)
#undef TAVRIN_SLOT_NAME
};

const char* const kBlockCreationOptions =
    "+document test.qvb +nopassword +debug 1 +exposecoloursascolours 1 ";

namespace {
// Null when the library has no such export, so a slot has to be tested before it is called.
template <typename Fn>
Fn BindExport(HMODULE library, const char* name) {
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(library, name)));
}
}  // namespace

std::uint64_t BlockModule::currentFrame = 0;
std::uint32_t BlockModule::faultCount = 0;
RemoteLibraryStarter BlockModule::startIsolated = nullptr;

bool BlockModule::ResolveEntryPoints(const char* loadPath, const char* originalPath) {
    // Checked here for both ways of loading: a damaged directory faults inside
    // the loader, where no guard of this process or the block host's reaches.
    openFailure = FileDirectoryProblem(loadPath);
    if (!openFailure.empty()) return false;
    if (isolated) {
        if (!startIsolated) {
            openFailure = "This program cannot run a block in a process of its own.";
            return false;
        }
        proxy = startIsolated(loadPath, originalPath ? originalPath : loadPath, &api, &openFailure);
        return proxy != nullptr;
    }
    // Never inside a section: the loader holds its lock while DllMain runs.
    if (originalPath && std::strcmp(originalPath, loadPath) != 0) {
        // The copy's folder holds only the copy: the DLLs the block ships with
        // sit beside the original.
        DLL_DIRECTORY_COOKIE cookie = AddDllDirectory(Utf8ToWide(FolderOf(originalPath)).c_str());
        // The default-dirs flag takes in the folder just added, and the other flag adds the folder
        // of the copy itself. The added folder comes off the list right after, so later loads do
        // not search it.
        library = LoadLibraryExW(Utf8ToWide(loadPath).c_str(), nullptr,
                                 LOAD_LIBRARY_SEARCH_DEFAULT_DIRS | LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR);
        // Kept aside because RemoveDllDirectory may change the thread's last error, from which the
        // failure text below is made.
        const DWORD error = GetLastError();
        if (cookie) RemoveDllDirectory(cookie);
        SetLastError(error);
    } else {
        library = LoadLibraryW(Utf8ToWide(loadPath).c_str());
    }
    if (!library) {
        openFailure = ExplainLoadFailure(originalPath ? originalPath : loadPath, GetLastError());
        return false;
    }
    // Done before the first call into the block, since Guarded hands this image to
    // BlockGuard::Run.
    image = BlockGuard::RegisterImage(library);
#define TAVRIN_BIND_SLOT(name) api.name = BindExport<name##Fn>(library, #name);
    TAVRIN_BLOCK_ENTRY_POINTS(TAVRIN_BIND_SLOT)
#undef TAVRIN_BIND_SLOT
    return true;
}

bool BlockModule::Open(const char* libraryPath, ID3D11Device* device, ID3D11DeviceContext* context,
                       const char* loadPath) {
    path = libraryPath;
    if (!ResolveEntryPoints(loadPath ? loadPath : libraryPath, libraryPath)) return false;
    std::string missing;
    const std::pair<const char*, bool> required[] = {{"MorvaneCreate", api.MorvaneCreate != nullptr},
                                                     {"MorvaneLoadQVB", api.MorvaneLoadQVB != nullptr},
                                                     {"MorvaneInitRenderDeviceD3D11", api.MorvaneInitRenderDeviceD3D11 != nullptr}};
    for (const auto& entry : required)
        if (!entry.second) missing += missing.empty() ? entry.first : std::string(", ") + entry.first;
    // Names all the absent exports at once but does not return yet. Each step below tests its own
    // slot, so a block that lacks only the device export is still created and loaded before Open
    // returns false with this text.
    if (!missing.empty()) openFailure = "The block does not export " + missing + ".";
    // One section per call: a block that puts in an exception filter of its
    // own in one call has the guard's back before the next.
    int result = 0;
    // Runs one opening call. A fault and a returned 0 both end Open, each with its own text.
    // `result` is shared by the steps, so every body passed in must assign it.
    const auto step = [&](const char* name, auto& call) {
        if (!Guarded(call)) {
            openFailure = faultLine;
            return false;
        }
        if (result != 0) return true;
        openFailure = std::string(name) + " returned 0: the block refused to open.";
        return false;
    };
    auto create = [&] { result = BLOCK_CALL(api, MorvaneCreate)(kBlockCreationOptions); };
    if (!api.MorvaneCreate || !step("MorvaneCreate", create)) return false;
    // Messages sent while the block opens count too: the callback comes first.
    const std::string fileName = path.substr(path.find_last_of("\\/") + 1);
    const BlockLogCallbackFn callback = TakeLogCallback(fileName);
    // This export is optional and its call yields no result, so only a fault in it stops the
    // opening.
    auto logCallback = [&] { BLOCK_CALL(api, MorvaneSetLogCallbackC)(callback); };
    if (api.MorvaneSetLogCallbackC && !Guarded(logCallback)) {
        openFailure = faultLine;
        return false;
    }
    // Blocks take their path in the ANSI code page.
    const BlockAnsiPath ansiPath = AnsiPathForBlock(libraryPath);
    pathNote = ansiPath.note;
    if (!pathNote.empty()) LogHostLine(fileName, pathNote);
    // ansiPath lives until Open returns, so the pointer stays good for the whole call.
    auto load = [&] { result = BLOCK_CALL(api, MorvaneLoadQVB)(ansiPath.text.c_str()); };
    if (!api.MorvaneLoadQVB || !step("MorvaneLoadQVB", load)) return false;
    auto device3d = [&] { result = BLOCK_CALL(api, MorvaneInitRenderDeviceD3D11)(device, context); };
    return api.MorvaneInitRenderDeviceD3D11 && step("MorvaneInitRenderDeviceD3D11", device3d);
}

namespace {
// The file name of the module an address lies in, and the offset from its base.
void DescribeAddress(std::uintptr_t address, FaultReport& report) {
    wchar_t name[MAX_PATH];
    std::uintptr_t base = 0;
    if (!BlockGuard::ModuleOfAddress(address, name, MAX_PATH, &base)) return;
    report.addressModule = WideToUtf8(name);
    report.addressOffset = address - base;
}
}  // namespace

// Turns a fault caught by the guard into the report form that a proxy delivers ready-made; both
// kinds then go through the other overload.
void BlockModule::MarkFaulted(const BlockFault& fault) {
    FaultReport report;
    report.code = fault.code;
    report.entryPoint = fault.entryPoint;
    report.hangLimitSeconds = BlockGuard::HangLimitSeconds();
    DescribeAddress(fault.address, report);
    report.dumpPath = WideToUtf8(fault.dumpPath);
    MarkFaulted(report);
}

// Only instances with the given document are searched, first their property list and then
// layerProperty, which is held apart from it.
const VornalExposedProperty* BlockModule::PropertyAtIndex(std::int32_t document, int index) const {
    for (const BlockInstance* instance : instances) {
        if (instance->documentHandle != document) continue;
        for (const VornalExposedProperty* p : instance->properties)
            if (p->index == static_cast<std::uint32_t>(index)) return p;
        if (instance->layerProperty && instance->layerProperty->index == static_cast<std::uint32_t>(index))
            return instance->layerProperty;
    }
    return nullptr;
}

// Builds the report while the state it needs still stands: `sending` names the property and
// decides whether this was a restore, so it is cleared only after both are read. Nothing here sets
// `faulted` back.
void BlockModule::MarkFaulted(FaultReport report) {
    faulted = true;
    ++faultCount;
    report.frame = currentFrame;
    std::string value;
    // The property being sent comes first. Without one, or when its value has no text, the index
    // and document in the report are looked up instead; if that finds nothing, the report's
    // setting stays as it came.
    if (sending && ShortestValueText(*sending, &value)) report.setting = "\"" + sending->id + "\" to " + value;
    else if (report.settingIndex >= 0)
        if (const VornalExposedProperty* p = PropertyAtIndex(report.settingDocument, report.settingIndex))
            report.setting = "\"" + p->id + "\" to " + report.settingValue;
    // Counts as a restore only while a value was on its way; a fault between two values leaves
    // this false.
    report.restoring = restoring && sending;
    faultedRestoring = report.restoring;
    sending = nullptr;
    faultLine = FaultLine(report);
    faultDumpPath = report.dumpPath;
    // Said in the Block Log too, so --log keeps it beside what the block said before.
    BlockLogLine said;
    const std::size_t slash = path.find_last_of("\\/");
    said.block = slash == std::string::npos ? path : path.substr(slash + 1);
    said.text = faultLine;
    TheBlockLog().Add(std::move(said));
}

// Closes the library as a fault does, so Guarded refuses further calls and faultCount goes up, but
// there is no dump and nothing is added to the Block Log.
void BlockModule::Stop(const std::string& line) {
    faulted = true;
    ++faultCount;
    faultedRestoring = false;
    sending = nullptr;
    faultLine = line;
    faultDumpPath.clear();
}

void BlockModule::ReadInfo() {
    auto read = [&] {
        WriteVersionText(versionText, sizeof versionText);
        WriteCreators(creatorsText, sizeof creatorsText);
        vramUsage = api.MorvaneGetVRAMUsage ? BLOCK_CALL(api, MorvaneGetVRAMUsage)() : 0;
    };
    // Once the library is faulted the body no longer runs, so the panel keeps what was read last.
    Guarded(read);
}

void FormatBlockVersion(std::uint32_t v, char* out, std::size_t size) {
    // 0x00112345 splits into 1, 1, 0x23 and 0x45 and prints as 1.1.35.069. The second field has 4
    // bits, the others 8.
    std::snprintf(out, size, "%d.%d.%d.%03d", static_cast<int>((v >> 20) & 0xFF), static_cast<int>((v >> 16) & 0xF),
                  static_cast<int>((v >> 8) & 0xFF), static_cast<int>(v & 0xFF));
}

std::string FormatBlockVersion(std::uint32_t packed) {
    char text[kBlockVersionTextSize];
    FormatBlockVersion(packed, text, sizeof text);
    return text;
}

// Calls the block with no section of its own, so the caller has to be inside Guarded already, as
// ReadInfo is. Without the export the text is empty.
void BlockModule::WriteVersionText(char* out, std::size_t size) const {
    if (size == 0) return;
    out[0] = '\0';
    if (api.MorvaneGetVersion) FormatBlockVersion(BLOCK_CALL(api, MorvaneGetVersion)(), out, size);
}

std::string BlockModule::GetVersionText() const {
    char text[kBlockVersionTextSize];
    WriteVersionText(text, sizeof text);
    return text;
}

void BlockModule::WriteCreators(char* out, std::size_t size) const {
    if (size == 0) return;
    out[0] = '\0';
    if (!api.GetCreatorsString) return;
    char buffer[kBlockCreatorsBufferSize];
    std::memset(buffer, 0, sizeof buffer);
    // The block gets a local buffer of full size, however small `out` is.
    BLOCK_CALL(api, GetCreatorsString)(buffer, static_cast<int>(sizeof buffer));
    std::size_t n = BoundedLength(buffer, sizeof buffer);
    // Leaves room for the terminator: a text of 20 bytes into a size of 8 copies 7.
    if (n >= size) n = size - 1;
    std::memcpy(out, buffer, n);
    out[n] = '\0';
}

std::string BlockModule::GetCreators() const {
    char text[kBlockCreatorsBufferSize + 1];
    WriteCreators(text, sizeof text);
    return text;
}

// The module must have been made with new, and no pointer to it may be used afterwards.
// `instances` holds plain pointers, so none of them is freed here.
void BlockModule::Destroy() {
    auto release = [&] { BLOCK_CALL(api, MorvaneRelease)(); };
    // Skipped by Guarded when the library is already faulted. A fault raised in the release is
    // recorded but does not stop the rest.
    if (api.MorvaneRelease) Guarded(release);
    delete proxy;  // ends the library's process
    // Libraries are never unloaded: a block may have left threads or
    // callbacks behind that still point into its code.
    delete this;
}
