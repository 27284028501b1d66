// A block that does not load says why: a table of files that fail, each for
// one reason, through the host's own loader; and the PE reader behind it.
#include <algorithm>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "loading/LoadFailure.h"
#include "loading/PeImage.h"
#include "platform/Utf8Files.h"
#include "tests/support/BlockTestHelpers.h"

namespace {
std::vector<unsigned char> FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string TempFile(const char* name, const std::string& content) {
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    const std::string path = std::string(temp) + name;
    std::ofstream(path, std::ios::binary) << content;
    return path;
}

const PeImport* FindImport(const PeImage& image, const std::string& dll) {
    for (const PeImport& import : image.imports)
        if (CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, import.dll.c_str(), -1, dll.c_str(), -1) == CSTR_EQUAL)
            return &import;
    return nullptr;
}
}  // namespace

TEST(LoadFailure, EachFailingFileSaysWhy) {
    const struct {
        std::string path;
        const char* words;
    } cases[] = {
        {TestBlockPath("no_such_block"), "The file does not exist."},
        {TempFile("tavrin-not-a-block.qvbdll", "this is not a block\n"), "The file is not a Windows DLL."},
        {TestBlockPath("block_x86"), "built for 32-bit Windows; Tavrin needs a 64-bit block"},
        {TestBlockPath("needs_dep"),
         "A DLL it needs is missing: tavrin_dep_b.dll, needed by tavrin_dep_a.dll, which the block needs."},
        {TestBlockPath("dllmain_fails"), "Its DllMain failed"},
        {TestBlockPath("recorder_no_create"), "The block does not export MorvaneCreate."},
        {TestBlockPath("recorder_no_load"), "The block does not export MorvaneLoadQVB."},
        {TestBlockPath("recorder_no_init_device"), "The block does not export MorvaneInitRenderDeviceD3D11."},
    };
    BareHost bare;
    Recorder recorder(TestBlockPath("recorder"));
    ASSERT_TRUE(bare.host.LoadBlock(TestBlockPath("recorder").c_str()));
    for (const auto& c : cases) {
        EXPECT_FALSE(bare.host.LoadBlock(c.path.c_str())) << c.path;
        EXPECT_NE(bare.host.loadFailure.find(c.words), std::string::npos)
            << c.path << "\n  says: " << bare.host.loadFailure << "\n  wanted: " << c.words;
        // What the user already had is untouched.
        EXPECT_EQ(bare.host.modules.size(), 1u);
        EXPECT_EQ(bare.host.instances.size(), 1u);
    }
}

namespace {
// A copy of a real block with data directory `index` set to `address` and `size`.
std::string BlockWithDirectory(const char* name, int index, std::uint32_t address, std::uint32_t size) {
    std::vector<unsigned char> bytes = FileBytes(TestBlockPath("recorder"));
    const std::uint32_t pe = bytes[0x3c] | bytes[0x3d] << 8 | bytes[0x3e] << 16 | static_cast<std::uint32_t>(bytes[0x3f]) << 24;
    const std::size_t entry = pe + 24 + 112 + 8 * static_cast<std::size_t>(index);  // PE32+
    for (int k = 0; k < 4; ++k) {
        bytes[entry + k] = static_cast<unsigned char>(address >> (8 * k));
        bytes[entry + 4 + k] = static_cast<unsigned char>(size >> (8 * k));
    }
    return TempFile(name, std::string(bytes.begin(), bytes.end()));
}
}  // namespace

// A directory pointing outside the image makes Windows' loader fault as it
// maps the DLL: such a file never reaches it, in this process or the block
// host's, and what was loaded goes on.
TEST(LoadFailure, ADirectoryOutsideTheImageIsRefusedBeforeTheLoader) {
    const struct {
        std::string path;
        const char* words;
    } cases[] = {
        {BlockWithDirectory("tavrin-exports-outside.qvbdll", 0, 0x7ffff000, 0x1000),
         "Its export directory (address 0x7ffff000, 4096 bytes) lies outside the DLL's image"},
        {BlockWithDirectory("tavrin-imports-outside.qvbdll", 1, 0x10, 0xfffffff0u), "Its import directory"},
        {BlockWithDirectory("tavrin-tls-outside.qvbdll", 9, 0x7ffff000, 0x28), "Its TLS directory"},
    };
    BareHost bare;
    ASSERT_TRUE(bare.host.LoadBlock(TestBlockPath("recorder").c_str()));
    for (const auto& c : cases) {
        EXPECT_NE(PeDirectoryProblem(FileBytes(c.path)).find(c.words), std::string::npos) << c.path;
        for (const bool isolated : {false, true}) {
            EXPECT_FALSE(bare.host.LoadBlock(c.path.c_str(), isolated)) << c.path;
            EXPECT_NE(bare.host.loadFailure.find(c.words), std::string::npos)
                << c.path << (isolated ? " (isolated)" : "") << "\n  says: " << bare.host.loadFailure;
            EXPECT_EQ(bare.host.instances.size(), 1u);
        }
    }
    // Every block and helper DLL this build made reads as whole.
    WIN32_FIND_DATAA found;
    const std::string folder = FolderOf(TestBlockPath("recorder"));
    HANDLE search = FindFirstFileA((folder + "\\*.*dll").c_str(), &found);
    ASSERT_NE(search, INVALID_HANDLE_VALUE);
    int files = 0;
    do {
        ++files;
        EXPECT_EQ(PeDirectoryProblem(FileBytes(folder + "\\" + found.cFileName)), "") << found.cFileName;
    } while (FindNextFileA(search, &found));
    FindClose(search);
    EXPECT_GT(files, 10);
}

// Windows refuses such a file with error 127; Wine loads it and binds the
// function to a stub that raises when called, so only the explanation itself
// can be tried here, on the real file.
TEST(LoadFailure, AMissingImportedFunctionIsNamedWithItsDll) {
    EXPECT_EQ(ExplainLoadFailure(TestBlockPath("needs_function"), ERROR_PROC_NOT_FOUND),
              "A DLL it needs lacks a function: tavrin_dep_c.dll has no function DepCTwo.");
}

TEST(LoadFailure, AnOpenStepThatReturnsZeroIsNamed) {
    for (const char* step : {"MorvaneCreate", "MorvaneLoadQVB", "MorvaneInitRenderDeviceD3D11"}) {
        RecorderHost r;
        r.recorder.SetResult(step, 0);
        EXPECT_EQ(r.Load(), nullptr) << step;
        EXPECT_EQ(r.bare.host.loadFailure, std::string(step) + " returned 0: the block refused to open.");
        EXPECT_TRUE(r.bare.host.modules.empty());
    }
}

TEST(PeImageReader, ReadsMachineKindAndImportsOfRealFiles) {
    const PeImage block = ReadPeImage(FileBytes(TestBlockPath("needs_dep")));
    ASSERT_TRUE(block.isPe);
    EXPECT_EQ(block.machine, 0x8664);
    EXPECT_TRUE(block.isDll);
    const PeImport* dep = FindImport(block, "tavrin_dep_a.dll");
    ASSERT_NE(dep, nullptr);
    EXPECT_NE(std::find(dep->functions.begin(), dep->functions.end(), "DepA"), dep->functions.end());
    EXPECT_NE(FindImport(block, "kernel32.dll"), nullptr);

    const PeImage x86 = ReadPeImage(FileBytes(TestBlockPath("block_x86")));
    EXPECT_TRUE(x86.isPe);
    EXPECT_EQ(x86.machine, 0x14c);
    EXPECT_NE(FindImport(x86, "kernel32.dll"), nullptr);

    EXPECT_FALSE(ReadPeImage(std::vector<unsigned char>()).isPe);
    EXPECT_FALSE(ReadPeImage(std::vector<unsigned char>{'M', 'Z'}).isPe);
    EXPECT_TRUE(IsApiSetName("api-ms-win-crt-runtime-l1-1-0.dll"));
    EXPECT_TRUE(IsApiSetName("EXT-MS-WIN-ntuser-l1.dll"));
    EXPECT_FALSE(IsApiSetName("d3d11.dll"));
}

TEST(PeImageReader, DamagedFilesAreReadWithinTheirBytes) {
    // Every cut of a real DLL, and each of its first 1024 bytes set to 0xFF:
    // the reader neither crashes nor loops, and a file cut short by a byte
    // still reads as what it is.
    const std::vector<unsigned char> whole = FileBytes(TestBlockPath("needs_dep"));
    ASSERT_GT(whole.size(), 4096u);
    for (std::size_t n = 0; n < 4096; n += 7) {
        const std::vector<unsigned char> cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(n));
        ReadPeImage(cut);
    }
    const std::size_t cut = whole.size() - 1;
    EXPECT_TRUE(ReadPeImage(std::vector<unsigned char>(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut))).isPe);
    for (std::size_t i = 0; i < 1024; ++i) {
        std::vector<unsigned char> damaged = whole;
        damaged[i] = 0xFF;
        const PeImage image = ReadPeImage(damaged);
        EXPECT_LE(image.imports.size(), 4096u);
    }
}

// What a linker leaves while it writes: nothing, the headers, part of the
// sections. Only the whole file is a DLL to take.
TEST(PeImageReader, OnlyAWholeImageIsWhole) {
    const std::vector<unsigned char> whole = FileBytes(TestBlockPath("rebuild_probe_1"));
    ASSERT_GT(whole.size(), 8192u);
    EXPECT_TRUE(IsWholePeImage(whole));
    for (std::size_t n : {std::size_t(0), std::size_t(2), std::size_t(64), std::size_t(1024), std::size_t(4096),
                          whole.size() / 2, whole.size() - 1}) {
        const std::vector<unsigned char> cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(n));
        EXPECT_FALSE(IsWholePeImage(cut)) << n << " of " << whole.size() << " bytes";
    }
    std::vector<unsigned char> zeros(whole.size(), 0);  // a file set to its size before it is written
    EXPECT_FALSE(IsWholePeImage(zeros));
    EXPECT_FALSE(IsWholePeImage(std::vector<unsigned char>(whole.begin(), whole.end() - 512)));
}
