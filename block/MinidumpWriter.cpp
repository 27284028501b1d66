/*
 * Lays out a minidump by hand in one growing byte buffer and writes it to disk. BuildMinidump
 * reserves the header and the stream directory, appends the data of each stream while noting its
 * offset, and patches the reserved places once the offsets are known. LoadedModules supplies the
 * module list from a Toolhelp snapshot and the headers of the loaded images. WriteSnapshotDump
 * joins the two and moves the finished file into place.
 */
#include "block/MinidumpWriter.h"

#include <cstring>
#include <ctime>

#include <windows.h>
#include <dbghelp.h>
#include <tlhelp32.h>

// These structs are copied into the file byte for byte, so their sizes must be those of the
// format. Different packing would shift the fields a reader looks for.
static_assert(sizeof(MINIDUMP_HEADER) == 32, "minidump header layout");
static_assert(sizeof(MINIDUMP_DIRECTORY) == 12, "minidump directory layout");
static_assert(sizeof(MINIDUMP_THREAD) == 48, "minidump thread layout");
static_assert(sizeof(MINIDUMP_MODULE) == 108, "minidump module layout");
static_assert(sizeof(MINIDUMP_EXCEPTION_STREAM) == 168, "minidump exception layout");
static_assert(sizeof(MINIDUMP_SYSTEM_INFO) == 56, "minidump system layout");

namespace {
constexpr ULONG32 kMinidumpSignature = 0x504D444D;  // "MDMP" as the file's first bytes

// The file grows by appends; every part starts on a 16-byte boundary, so a
// reader may take the CONTEXT in place.
class DumpBytes {
public:
    // The offset is taken after the padding, so it names the first data byte and can be stored as
    // an RVA. The data must not lie in this buffer itself, because growing it may move the bytes.
    RVA Append(const void* data, std::size_t size) {
        Align();
        const RVA at = Size();
        const auto* p = static_cast<const unsigned char*>(data);
        bytes_.insert(bytes_.end(), p, p + size);
        return at;
    }
    template <typename T>
    RVA AppendValue(const T& value) {
        return Append(&value, sizeof value);
    }
    // Right after what came before: the entries of a list follow its count.
    template <typename T>
    void AppendPacked(const T& value) {
        // No padding here: a count takes 4 bytes and its first entry must begin right behind it.
        const auto* p = reinterpret_cast<const unsigned char*>(&value);
        bytes_.insert(bytes_.end(), p, p + sizeof value);
    }
    // A MINIDUMP_STRING: its length in bytes, the UTF-16 text and a terminator.
    RVA AppendString(const std::wstring& text) {
        // The length leaves out the terminator: "ab" stores 4 and takes 10 bytes in all, an empty
        // text stores 0 and takes 6.
        const ULONG32 length = static_cast<ULONG32>(text.size() * sizeof(wchar_t));
        const RVA at = AppendValue(length);
        bytes_.insert(bytes_.end(), reinterpret_cast<const unsigned char*>(text.c_str()),
                      reinterpret_cast<const unsigned char*>(text.c_str()) + length + sizeof(wchar_t));
        return at;
    }
    // Overwrites bytes that were appended before and never grows the buffer, so the whole value
    // must fit below Size().
    template <typename T>
    void Patch(RVA at, const T& value) {
        std::memcpy(&bytes_[at], &value, sizeof value);
    }
    RVA Size() const { return static_cast<RVA>(bytes_.size()); }
    std::vector<unsigned char>& Bytes() { return bytes_; }

private:
    // Rounds up to the next multiple of 16 with zero bytes: 33 becomes 48, and 48 stays.
    void Align() { bytes_.resize((bytes_.size() + 15) & ~std::size_t(15)); }
    std::vector<unsigned char> bytes_;
};

MINIDUMP_LOCATION_DESCRIPTOR Location(RVA at, std::size_t size) {
    MINIDUMP_LOCATION_DESCRIPTOR location;
    location.DataSize = static_cast<ULONG32>(size);
    location.Rva = at;
    return location;
}

typedef LONG(WINAPI* RtlGetVersionFn)(OSVERSIONINFOW*);

// Also appends the service pack text to the buffer, so it has to run before the returned struct is
// appended: the struct already carries the text's offset.
MINIDUMP_SYSTEM_INFO SystemInfo(DumpBytes& out) {
    MINIDUMP_SYSTEM_INFO info;
    std::memset(&info, 0, sizeof info);
    SYSTEM_INFO system;
    GetNativeSystemInfo(&system);
    info.ProcessorArchitecture = system.wProcessorArchitecture;
    info.ProcessorLevel = system.wProcessorLevel;
    info.ProcessorRevision = system.wProcessorRevision;
    // The field is one byte wide; without the cap, 300 processors would be stored as 44.
    info.NumberOfProcessors = static_cast<UCHAR>(system.dwNumberOfProcessors > 255 ? 255 : system.dwNumberOfProcessors);
    info.ProductType = VER_NT_WORKSTATION;
    // GetVersionEx answers what the manifest claims; ntdll tells the truth.
    OSVERSIONINFOW version;
    std::memset(&version, 0, sizeof version);
    // RtlGetVersion expects the caller to fill in the struct's size first.
    version.dwOSVersionInfoSize = sizeof version;
    const auto getVersion = reinterpret_cast<RtlGetVersionFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "RtlGetVersion")));
    // If the function is not found, the version stays all zeros and the service pack text empty.
    if (getVersion) getVersion(&version);
    info.MajorVersion = version.dwMajorVersion;
    info.MinorVersion = version.dwMinorVersion;
    info.BuildNumber = version.dwBuildNumber;
    info.PlatformId = VER_PLATFORM_WIN32_NT;
    info.CSDVersionRva = out.AppendString(version.szCSDVersion);
    return info;
}

// The image's CodeView record (RSDS: the PDB's GUID, age and name), read
// from the loaded image within its own bounds.
std::vector<unsigned char> CodeViewRecord(const unsigned char* image, std::uint32_t imageSize) {
    std::vector<unsigned char> record;
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(image);
    // The tests run from left to right, each making the next read possible. The sum is done in 64
    // bits so that a huge e_lfanew cannot wrap round and pass the bounds test.
    if (imageSize < sizeof *dos || dos->e_magic != IMAGE_DOS_SIGNATURE || dos->e_lfanew < 0 ||
        static_cast<std::uint64_t>(dos->e_lfanew) + sizeof(IMAGE_NT_HEADERS64) > imageSize)
        return record;
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS64*>(image + dos->e_lfanew);
    // The debug entry has index 6 in the data directory, so it exists only when the image declares
    // at least 7 entries.
    if (nt->Signature != IMAGE_NT_SIGNATURE || nt->OptionalHeader.Magic != IMAGE_NT_OPTIONAL_HDR64_MAGIC ||
        nt->OptionalHeader.NumberOfRvaAndSizes <= IMAGE_DIRECTORY_ENTRY_DEBUG)
        return record;
    const IMAGE_DATA_DIRECTORY& debug = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_DEBUG];
    if (debug.VirtualAddress == 0 || static_cast<std::uint64_t>(debug.VirtualAddress) + debug.Size > imageSize)
        return record;
    // An incomplete entry at the end is dropped by the division.
    const std::size_t count = debug.Size / sizeof(IMAGE_DEBUG_DIRECTORY);
    const auto* entries = reinterpret_cast<const IMAGE_DEBUG_DIRECTORY*>(image + debug.VirtualAddress);
    for (std::size_t i = 0; i < count; ++i) {
        const IMAGE_DEBUG_DIRECTORY& entry = entries[i];
        // An address of 0 means the data is not mapped into memory. Such entries, and those that
        // are empty, over 4096 bytes or beyond the image, are passed over; the first one left is
        // taken.
        if (entry.Type != IMAGE_DEBUG_TYPE_CODEVIEW || entry.AddressOfRawData == 0 || entry.SizeOfData == 0 ||
            entry.SizeOfData > 4096 ||
            static_cast<std::uint64_t>(entry.AddressOfRawData) + entry.SizeOfData > imageSize)
            continue;
        record.assign(image + entry.AddressOfRawData, image + entry.AddressOfRawData + entry.SizeOfData);
        break;
    }
    return record;
}
}  // namespace

// Gives an empty list when the snapshot cannot be taken; the dump is then still built, just
// without modules.
std::vector<DumpModule> LoadedModules() {
    std::vector<DumpModule> modules;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, GetCurrentProcessId());
    if (snapshot == INVALID_HANDLE_VALUE) return modules;
    MODULEENTRY32W entry;
    // Module32FirstW fails unless the size is set beforehand.
    entry.dwSize = sizeof entry;
    for (BOOL more = Module32FirstW(snapshot, &entry); more; more = Module32NextW(snapshot, &entry)) {
        // Held while its headers are read, so it cannot be unloaded meanwhile.
        HMODULE held = nullptr;
        // This call takes a reference on the module, which FreeLibrary gives back below. It fails
        // when no module is at the address any more, and that entry is left out.
        if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                                reinterpret_cast<LPCWSTR>(entry.modBaseAddr), &held))
            continue;
        DumpModule module;
        module.base = reinterpret_cast<std::uint64_t>(entry.modBaseAddr);
        module.size = entry.modBaseSize;
        module.path = entry.szExePath;
        const auto* image = reinterpret_cast<const unsigned char*>(entry.modBaseAddr);
        const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(image);
        // A module whose headers do not pass these tests stays in the list, with timestamp and
        // checksum 0.
        if (module.size >= sizeof *dos && dos->e_magic == IMAGE_DOS_SIGNATURE && dos->e_lfanew > 0 &&
            static_cast<std::uint64_t>(dos->e_lfanew) + sizeof(IMAGE_NT_HEADERS64) <= module.size) {
            const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS64*>(image + dos->e_lfanew);
            module.timestamp = nt->FileHeader.TimeDateStamp;
            module.checksum = nt->OptionalHeader.CheckSum;
        }
        // Copies the record out of the image, so it must come before the reference is given back.
        module.codeView = CodeViewRecord(image, module.size);
        FreeLibrary(held);
        modules.push_back(module);
    }
    CloseHandle(snapshot);
    return modules;
}

// Works from the snapshot and the given list alone for thread, stack, exception and modules; the
// time, system and process id are read from the running process.
std::vector<unsigned char> BuildMinidump(const FaultSnapshot& snapshot, const std::vector<DumpModule>& modules) {
    DumpBytes out;
    MINIDUMP_HEADER header;
    std::memset(&header, 0, sizeof header);
    header.Signature = kMinidumpSignature;
    header.Version = MINIDUMP_VERSION;
    header.TimeDateStamp = static_cast<ULONG32>(std::time(nullptr));
    header.Flags = MiniDumpNormal;
    out.AppendValue(header);
    // Must equal the number of stream calls below: threads, memory, modules, system and misc, plus
    // the exception if there is one. The directory is written back into exactly this much room,
    // and one entry more would overwrite the context.
    const ULONG32 streamCount = snapshot.hasException ? 6 : 5;
    std::vector<MINIDUMP_DIRECTORY> directory;
    // Zeros as a placeholder. The header takes 32 bytes, so the directory starts at 32; six
    // entries of 12 bytes end at 104, and the context follows at 112.
    const RVA directoryAt = out.Append(std::vector<unsigned char>(streamCount * sizeof(MINIDUMP_DIRECTORY)).data(),
                                       streamCount * sizeof(MINIDUMP_DIRECTORY));
    // Only collects the entry; the directory reaches the buffer at the very end.
    const auto stream = [&](ULONG32 type, RVA at, std::size_t size) {
        MINIDUMP_DIRECTORY entry;
        entry.StreamType = type;
        entry.Location = Location(at, size);
        directory.push_back(entry);
    };

    const RVA contextAt = out.Append(&snapshot.context, sizeof snapshot.context);
    // The registers are stored once, and both the thread and the exception point to this copy.
    const MINIDUMP_LOCATION_DESCRIPTOR context = Location(contextAt, sizeof snapshot.context);
    const RVA stackAt = out.Append(snapshot.stackBytes, snapshot.stackSize);
    MINIDUMP_MEMORY_DESCRIPTOR stack;
    // The start is the address in the process, while the location says where the copied bytes are
    // in the file.
    stack.StartOfMemoryRange = snapshot.stackStart;
    stack.Memory = Location(stackAt, snapshot.stackSize);

    // The faulted thread, the only one: the others went on and their
    // stacks were never held.
    MINIDUMP_THREAD thread;
    std::memset(&thread, 0, sizeof thread);
    thread.ThreadId = snapshot.threadId;
    thread.Stack = stack;
    thread.ThreadContext = context;
    const ULONG32 threadCount = 1;
    const RVA threadsAt = out.AppendValue(threadCount);
    out.AppendPacked(thread);
    // The stream's size covers count and entry: 4 + 48 = 52 bytes.
    stream(ThreadListStream, threadsAt, out.Size() - threadsAt);

    // The stack again as process memory, where a debugger looks to walk it.
    const ULONG32 rangeCount = 1;
    const RVA memoryAt = out.AppendValue(rangeCount);
    out.AppendPacked(stack);
    stream(MemoryListStream, memoryAt, out.Size() - memoryAt);

    // Modules: the names and CodeView records first, then the list pointing at them.
    std::vector<MINIDUMP_MODULE> entries;
    for (const DumpModule& m : modules) {
        MINIDUMP_MODULE entry;
        std::memset(&entry, 0, sizeof entry);
        entry.BaseOfImage = m.base;
        entry.SizeOfImage = m.size;
        entry.CheckSum = m.checksum;
        entry.TimeDateStamp = m.timestamp;
        entry.ModuleNameRva = out.AppendString(m.path);
        // A module without a record keeps the zeroed location, which tells a reader there is none.
        if (!m.codeView.empty()) entry.CvRecord = Location(out.Append(m.codeView.data(), m.codeView.size()), m.codeView.size());
        entries.push_back(entry);
    }
    const ULONG32 moduleCount = static_cast<ULONG32>(entries.size());
    const RVA modulesAt = out.AppendValue(moduleCount);
    // Packed, since 108 is no multiple of 16 and padding would separate the entries: two modules
    // make a stream of 4 + 216 = 220 bytes.
    for (const MINIDUMP_MODULE& entry : entries) out.AppendPacked(entry);
    stream(ModuleListStream, modulesAt, out.Size() - modulesAt);

    if (snapshot.hasException) {
        MINIDUMP_EXCEPTION_STREAM exception;
        std::memset(&exception, 0, sizeof exception);
        exception.ThreadId = snapshot.threadId;
        exception.ExceptionRecord.ExceptionCode = snapshot.record.ExceptionCode;
        exception.ExceptionRecord.ExceptionFlags = snapshot.record.ExceptionFlags;
        exception.ExceptionRecord.ExceptionAddress = reinterpret_cast<ULONG64>(snapshot.record.ExceptionAddress);
        // Both parameter arrays hold 15 values, so a larger count in the record must not drive the
        // copy loop.
        DWORD parameters = snapshot.record.NumberParameters;
        if (parameters > EXCEPTION_MAXIMUM_PARAMETERS) parameters = EXCEPTION_MAXIMUM_PARAMETERS;
        exception.ExceptionRecord.NumberParameters = parameters;
        for (DWORD i = 0; i < parameters; ++i)
            exception.ExceptionRecord.ExceptionInformation[i] = snapshot.record.ExceptionInformation[i];
        exception.ThreadContext = context;
        stream(ExceptionStream, out.AppendValue(exception), sizeof exception);
    }

    MINIDUMP_SYSTEM_INFO system = SystemInfo(out);
    stream(SystemInfoStream, out.AppendValue(system), sizeof system);

    MINIDUMP_MISC_INFO misc;
    std::memset(&misc, 0, sizeof misc);
    misc.SizeOfInfo = sizeof misc;
    // Declares only the process id valid; the process times stay zero and unflagged.
    misc.Flags1 = MINIDUMP_MISC1_PROCESS_ID;
    misc.ProcessId = GetCurrentProcessId();
    stream(MiscInfoStream, out.AppendValue(misc), sizeof misc);

    MINIDUMP_HEADER done = header;
    // The header was appended first and therefore lies at offset 0. Its copy gains the two fields
    // that could not be filled in at the start.
    done.NumberOfStreams = static_cast<ULONG32>(directory.size());
    done.StreamDirectoryRva = directoryAt;
    out.Patch(0, done);
    for (std::size_t i = 0; i < directory.size(); ++i)
        out.Patch(static_cast<RVA>(directoryAt + i * sizeof(MINIDUMP_DIRECTORY)), directory[i]);
    // Bytes() returns a reference, so without the move the whole dump would be copied.
    return std::move(out.Bytes());
}

bool WriteSnapshotDump(const FaultSnapshot& snapshot, const wchar_t* path) {
    const std::vector<unsigned char> bytes = BuildMinidump(snapshot, LoadedModules());
    const std::wstring partial = std::wstring(path) + L".partial";
    // Opened without sharing, so no one else can read the file while it is incomplete. A partial
    // file left from an earlier run is replaced.
    HANDLE file = CreateFileW(partial.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    // A write that stores fewer bytes than asked for, as on a full disk, counts as failed too.
    const bool ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
                    written == bytes.size();
    // Closed before the move, because a file held open without sharing cannot be renamed.
    CloseHandle(file);
    if (ok && MoveFileExW(partial.c_str(), path, MOVEFILE_REPLACE_EXISTING)) return true;
    // Reached after a failed write as well as after a failed move.
    DeleteFileW(partial.c_str());
    return false;
}
