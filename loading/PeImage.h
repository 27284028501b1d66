// What a DLL file says about itself, read from its bytes with every offset
// checked: the file may be anything a user picked.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct PeImport {
    std::string dll;
    std::vector<std::string> functions;  // by name; "#N" for an ordinal
};

struct PeImage {
    bool isPe = false;          // MZ and PE signatures where they belong
    std::uint16_t machine = 0;  // 0x8664 x64, 0x14c x86, ...
    bool isDll = false;
    std::vector<PeImport> imports;
};

// Reads what it can; `isPe` stays false for anything that is no PE file.
PeImage ReadPeImage(const std::vector<unsigned char>& bytes);

// Whether the bytes are a whole PE image: both signatures, the optional
// header and the section table inside the file, and every section's data
// within it. A file a linker is still writing (empty at first, then growing)
// is not.
bool IsWholePeImage(const std::vector<unsigned char>& bytes);

// Why Windows' loader must not be handed these bytes, or "" when nothing is
// wrong with what it reads first: each data directory named lies inside the
// image (SizeOfImage), and the export and import directories, which are read
// at once, inside a section's bytes in the file. A directory pointing
// elsewhere makes the loader read outside the mapped DLL and fault.
std::string PeDirectoryProblem(const std::vector<unsigned char>& bytes);

// True for the API-set names Windows resolves itself (api-ms-win-*, ext-ms-*).
bool IsApiSetName(const std::string& dll);
