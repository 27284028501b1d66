#include "loading/PeImage.h"

#include <cctype>
#include <cstdio>
#include <cstring>

namespace {
// These two limits bound the loops when a damaged table never reaches its zero entry.
constexpr std::size_t kMaxImports = 4096;
constexpr std::size_t kMaxFunctionsPerDll = 65536;

struct Reader {
    const std::vector<unsigned char>& bytes;
    bool Has(std::uint64_t offset, std::uint64_t size) const {
        // Compared by subtraction because offset + size could wrap around. With 100 bytes, offset
        // 90 and size 20, the test is 20 <= 10 and fails.
        return offset <= bytes.size() && size <= bytes.size() - offset;
    }
    // PE numbers are little-endian. The caller must have checked the range with Has.
    std::uint16_t U16(std::uint64_t o) const { return static_cast<std::uint16_t>(bytes[o] | bytes[o + 1] << 8); }
    std::uint32_t U32(std::uint64_t o) const {
        return static_cast<std::uint32_t>(U16(o)) | static_cast<std::uint32_t>(U16(o + 2)) << 16;
    }
    std::uint64_t U64(std::uint64_t o) const {
        return static_cast<std::uint64_t>(U32(o)) | static_cast<std::uint64_t>(U32(o + 4)) << 32;
    }
    // A NUL-terminated text that must end inside the file, at most 512 bytes.
    bool Text(std::uint64_t o, std::string* out) const {
        for (std::uint64_t i = o; i < bytes.size() && i < o + 512; ++i) {
            if (bytes[i] == 0) {
                out->assign(reinterpret_cast<const char*>(&bytes[o]), static_cast<std::size_t>(i - o));
                return true;
            }
        }
        return false;
    }
};

struct Section {
    std::uint32_t virtualAddress, virtualSize, rawOffset, rawSize;
};

// Turns an address in the loaded image into an offset in the file. With a section at 0x1000 whose
// 0x200 raw bytes start at 0x400, 0x1010 becomes 0x410. Address 0x1300 fails even if the section
// is that large in memory, as the part past the raw data is not in the file.
bool FileOffset(const std::vector<Section>& sections, std::uint32_t rva, std::uint64_t* offset) {
    for (const Section& s : sections) {
        const std::uint32_t span = s.virtualSize > s.rawSize ? s.virtualSize : s.rawSize;
        if (rva >= s.virtualAddress && rva - s.virtualAddress < span && rva - s.virtualAddress < s.rawSize) {
            *offset = static_cast<std::uint64_t>(s.rawOffset) + (rva - s.virtualAddress);
            return true;
        }
    }
    return false;
}
}  // namespace

bool IsApiSetName(const std::string& dll) {
    auto startsWith = [&](const char* prefix) {
        const std::size_t n = std::strlen(prefix);
        if (dll.size() < n) return false;
        // Only the DLL's name is lowered, so the prefixes must be written in lower case.
        for (std::size_t i = 0; i < n; ++i)
            if (std::tolower(static_cast<unsigned char>(dll[i])) != prefix[i]) return false;
        return true;
    };
    return startsWith("api-ms-win-") || startsWith("ext-ms-");
}

bool IsWholePeImage(const std::vector<unsigned char>& bytes) {
    const Reader r{bytes};
    if (!r.Has(0, 64) || bytes[0] != 'M' || bytes[1] != 'Z') return false;
    // The DOS header's last field, at 0x3c, holds the offset of the PE signature.
    const std::uint64_t pe = r.U32(0x3c);
    // 24 bytes are the 4-byte signature and the 20-byte COFF header; the optional header follows.
    if (!r.Has(pe, 24) || std::memcmp(&bytes[pe], "PE\0\0", 4) != 0) return false;
    const std::uint16_t sectionCount = r.U16(pe + 6);
    const std::uint16_t optionalSize = r.U16(pe + 20);
    const std::uint64_t optional = pe + 24;
    // SizeOfHeaders sits at the same place in PE32 and PE32+ optional headers.
    if (sectionCount == 0 || optionalSize < 64 || !r.Has(optional, optionalSize)) return false;
    const std::uint64_t table = optional + optionalSize;
    // SizeOfHeaders, at 60, can be read because optionalSize is at least 64 by now.
    if (!r.Has(table, 40ull * sectionCount) || !r.Has(0, r.U32(optional + 60))) return false;
    for (std::uint16_t i = 0; i < sectionCount; ++i) {
        const std::uint64_t s = table + 40ull * i;
        // The raw size is at 16 and the raw offset at 20. A section with neither, such as zeroed
        // data, gives Has(0, 0) and passes.
        if (!r.Has(r.U32(s + 20), r.U32(s + 16))) return false;
    }
    // GNU ld leaves a COFF symbol table, and its string table, past the
    // sections: the string table's first four bytes give its size.
    const std::uint64_t symbols = r.U32(pe + 12), symbolBytes = 18ull * r.U32(pe + 16);
    if (symbols != 0) {
        // The 4 bytes added cover the string table's size field, which the next line reads.
        if (!r.Has(symbols, symbolBytes + 4)) return false;
        if (!r.Has(symbols + symbolBytes, r.U32(symbols + symbolBytes))) return false;
    }
    // The certificate table (data directory 4) is addressed by file offset.
    const bool pe32Plus = r.U16(optional) == 0x20b;
    // The data directories start at 112 in PE32+ and at 96 in PE32, with 8 bytes an entry.
    const std::uint64_t certificate = optional + (pe32Plus ? 112 : 96) + 4 * 8;
    // An unsigned file has zeros here and passes; an optional header too short for this entry
    // skips the check.
    if (certificate + 8 <= optional + optionalSize && !r.Has(r.U32(certificate), r.U32(certificate + 4))) return false;
    return true;
}

std::string PeDirectoryProblem(const std::vector<unsigned char>& bytes) {
    static const char* const kNames[16] = {"export", "import", "resource", "exception", "certificate",
                                           "base relocation", "debug", "architecture", "global pointer", "TLS",
                                           "load configuration", "bound import", "import address table",
                                           "delay import", "CLR runtime", "reserved"};
    const Reader r{bytes};
    if (!r.Has(0, 64) || bytes[0] != 'M' || bytes[1] != 'Z') return std::string();
    const std::uint64_t pe = r.U32(0x3c);
    if (!r.Has(pe, 24) || std::memcmp(&bytes[pe], "PE\0\0", 4) != 0) return std::string();
    const std::uint16_t sectionCount = r.U16(pe + 6);
    const std::uint16_t optionalSize = r.U16(pe + 20);
    const std::uint64_t optional = pe + 24;
    if (!r.Has(optional, optionalSize) || optionalSize < 96) return std::string();
    const bool pe32Plus = r.U16(optional) == 0x20b;
    const std::uint64_t imageSize = r.U32(optional + 56);
    const std::uint64_t countAt = optional + (pe32Plus ? 108 : 92);
    const std::uint64_t directories = countAt + 4;
    if (countAt + 4 > optional + optionalSize) return std::string();
    std::uint32_t count = r.U32(countAt);
    if (count > 16) count = 16;
    std::vector<Section> sections;
    const std::uint64_t table = optional + optionalSize;
    for (std::uint16_t i = 0; i < sectionCount && r.Has(table + 40ull * i, 40); ++i) {
        const std::uint64_t s = table + 40ull * i;
        sections.push_back({r.U32(s + 12), r.U32(s + 8), r.U32(s + 20), r.U32(s + 16)});
    }
    for (std::uint32_t d = 0; d < count; ++d) {
        const std::uint64_t entry = directories + 8ull * d;
        if (entry + 8 > optional + optionalSize) break;
        // The certificate table is a file offset, checked with the file's wholeness; the global pointer has no size.
        if (d == 4 || d == 8) continue;
        const std::uint64_t rva = r.U32(entry), size = r.U32(entry + 4);
        if (rva == 0 && size == 0) continue;
        char where[96];
        std::snprintf(where, sizeof where, " (address 0x%llx, %llu bytes)", static_cast<unsigned long long>(rva),
                      static_cast<unsigned long long>(size));
        if (rva >= imageSize || size > imageSize - rva)
            return std::string("Its ") + kNames[d] + " directory" + where + " lies outside the DLL's image (" +
                   std::to_string(imageSize) + " bytes): the file is damaged.";
        if (d > 1) continue;
        bool inFile = false;
        for (const Section& s : sections)
            if (rva >= s.virtualAddress && rva - s.virtualAddress < s.rawSize &&
                size <= s.rawSize - (rva - s.virtualAddress) && r.Has(s.rawOffset + (rva - s.virtualAddress), size))
                inFile = true;
        if (!inFile)
            return std::string("Its ") + kNames[d] + " directory" + where +
                   " lies outside the bytes of its sections in the file: the file is damaged.";
    }
    return std::string();
}

PeImage ReadPeImage(const std::vector<unsigned char>& bytes) {
    PeImage image;
    const Reader r{bytes};
    if (!r.Has(0, 64) || bytes[0] != 'M' || bytes[1] != 'Z') return image;
    const std::uint64_t pe = r.U32(0x3c);
    if (!r.Has(pe, 24) || std::memcmp(&bytes[pe], "PE\0\0", 4) != 0) return image;
    // Set before the rest is parsed, so a damaged PE file is still told apart from one of another
    // kind.
    image.isPe = true;
    image.machine = r.U16(pe + 4);
    const std::uint16_t sectionCount = r.U16(pe + 6);
    const std::uint16_t optionalSize = r.U16(pe + 20);
    image.isDll = (r.U16(pe + 22) & 0x2000) != 0;
    const std::uint64_t optional = pe + 24;
    if (!r.Has(optional, optionalSize) || optionalSize < 2) return image;
    const bool pe32Plus = r.U16(optional) == 0x20b;
    const std::uint64_t directories = optional + (pe32Plus ? 112 : 96);
    // The import directory is entry 1 of the data directories.
    if (directories + 16 > optional + optionalSize || !r.Has(directories, 16)) return image;
    const std::uint32_t importRva = r.U32(directories + 8);

    std::vector<Section> sections;
    const std::uint64_t table = optional + optionalSize;
    // A table cut short keeps the sections that lie whole within the file.
    for (std::uint16_t i = 0; i < sectionCount && r.Has(table + 40ull * i, 40); ++i) {
        const std::uint64_t s = table + 40ull * i;
        sections.push_back({r.U32(s + 12), r.U32(s + 8), r.U32(s + 20), r.U32(s + 16)});
    }
    std::uint64_t descriptor = 0;
    if (importRva == 0 || !FileOffset(sections, importRva, &descriptor)) return image;
    const std::uint64_t thunkSize = pe32Plus ? 8 : 4;
    // Import descriptors are 20 bytes each, and one without a name ends the list.
    for (std::size_t n = 0; n < kMaxImports && r.Has(descriptor, 20); ++n, descriptor += 20) {
        const std::uint32_t lookup = r.U32(descriptor), nameRva = r.U32(descriptor + 12),
                            firstThunk = r.U32(descriptor + 16);
        if (nameRva == 0) break;
        PeImport import;
        std::uint64_t nameOffset = 0;
        if (!FileOffset(sections, nameRva, &nameOffset) || !r.Text(nameOffset, &import.dll)) continue;
        std::uint64_t thunk = 0;
        // The lookup table is preferred because the other one may hold bound addresses in place of
        // names. Some linkers leave the lookup at zero, and then only firstThunk is there.
        if (FileOffset(sections, lookup ? lookup : firstThunk, &thunk)) {
            for (std::size_t f = 0; f < kMaxFunctionsPerDll && r.Has(thunk, thunkSize); ++f, thunk += thunkSize) {
                const std::uint64_t value = pe32Plus ? r.U64(thunk) : r.U32(thunk);
                if (value == 0) break;
                // The top bit marks an ordinal, held in the low 16 bits: 0x8000000C in a 32-bit
                // file becomes "#12".
                const bool byOrdinal = pe32Plus ? (value >> 63) != 0 : (value >> 31) != 0;
                if (byOrdinal) {
                    import.functions.push_back("#" + std::to_string(value & 0xFFFF));
                    continue;
                }
                std::uint64_t hint = 0;
                std::string name;
                // A 2-byte hint stands before the name.
                if (FileOffset(sections, static_cast<std::uint32_t>(value), &hint) && r.Text(hint + 2, &name))
                    import.functions.push_back(name);
            }
        }
        image.imports.push_back(import);
    }
    return image;
}
