#include "ui/SystemFonts.h"

#include <algorithm>

#include <windows.h>

#include "platform/Utf8Files.h"
#include "platform/TextConversion.h"
#include "imgui.h"

#define STBTT_STATIC
#define STB_TRUETYPE_IMPLEMENTATION
#include "imstb_truetype.h"

namespace {
// Dear ImGui's built-in font is 13 pixels high; merged glyphs match it.
constexpr float kPixelSize = 13.0f;
constexpr std::uint64_t kMaxFontBytes = 64ull * 1024 * 1024;

// Windows' own fonts for the widest spread of scripts, Latin-based ones
// first so Cyrillic and Greek keep a look close to the built-in font, then
// the CJK families, then fonts a machine without them may have been given.
const char* const kPreferred[] = {
    "segoeui.ttf", "tahoma.ttf",  "arial.ttf",   "msyh.ttc",    "simsun.ttc",       "yugothm.ttc",
    "meiryo.ttc",  "msgothic.ttc", "malgun.ttf", "gulim.ttc",   "nirmala.ttf",      "mangal.ttf",
    "seguisym.ttf", "arialuni.ttf", "wqy-microhei.ttc", "wqy-zenhei.ttc", "NotoSansCJK-Regular.ttc",
};

std::string WindowsFontsFolder() {
    wchar_t windows[MAX_PATH];
    const UINT n = GetWindowsDirectoryW(windows, MAX_PATH);
    return n > 0 && n < MAX_PATH ? WideToUtf8(windows) + "\\Fonts" : std::string();
}

bool HasFontExtension(const std::string& name) {
    const std::size_t dot = name.find_last_of('.');
    if (dot == std::string::npos) return false;
    const std::string extension = ToLowerAscii(name.substr(dot));
    return extension == ".ttf" || extension == ".ttc" || extension == ".otf";
}

// The first font of a file (a collection's too), read once for all the characters asked about.
bool OpenFont(const std::string& bytes, stbtt_fontinfo* info) {
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const int offset = stbtt_GetFontOffsetForIndex(data, 0);
    return offset >= 0 && stbtt_InitFont(info, data, offset) != 0;
}
}  // namespace


std::vector<std::string> SystemFonts::CandidateNames() {
    std::vector<std::string> names(std::begin(kPreferred), std::end(kPreferred));
    // The rest of the folder is searched once: a character no font has would
    // otherwise read every font again with each new character.
    if (folderScanned_) return names;
    folderScanned_ = true;
    std::vector<std::string> others;
    WIN32_FIND_DATAW entry;
    HANDLE find = FindFirstFileW(Utf8ToWide(folder + "\\*").c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE) return names;
    do {
        const std::string name = WideToUtf8(entry.cFileName);
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY || !HasFontExtension(name)) continue;
        const bool preferred = std::any_of(names.begin(), names.end(), [&](const std::string& known) {
            return ToLowerAscii(known) == ToLowerAscii(name);
        });
        if (!preferred) others.push_back(name);
    } while (FindNextFileW(find, &entry));
    FindClose(find);
    std::sort(others.begin(), others.end());
    names.insert(names.end(), others.begin(), others.end());
    return names;
}

std::vector<std::string> SystemFonts::Rebuild(ImFontAtlas* atlas, const std::vector<std::uint16_t>& characters,
                                              const std::vector<std::uint16_t>& ranges) {
    if (folder.empty()) folder = WindowsFontsFolder();
    std::vector<std::uint16_t> missing = characters;
    std::vector<Font> used;
    // Fonts already in use are asked first: most new characters are theirs.
    std::vector<std::string> names;
    for (const Font& font : fonts_) names.push_back(font.name);
    for (const std::string& name : CandidateNames())
        if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
    for (const std::string& name : names) {
        if (missing.empty()) break;
        Font font;
        font.name = name;
        const auto kept = std::find_if(fonts_.begin(), fonts_.end(), [&](const Font& f) { return f.name == name; });
        if (kept != fonts_.end())
            font.bytes = std::move(kept->bytes);
        else if (!ReadWholeFile(folder + "\\" + name, &font.bytes, kMaxFontBytes))
            continue;
        stbtt_fontinfo info;
        if (!OpenFont(font.bytes, &info)) continue;
        const auto before = missing.size();
        missing.erase(std::remove_if(missing.begin(), missing.end(),
                                     [&](std::uint16_t c) { return stbtt_FindGlyphIndex(&info, c) != 0; }),
                      missing.end());
        if (missing.size() != before) used.push_back(std::move(font));
    }

    atlas->Clear();
    atlas->AddFontDefault();
    std::vector<std::string> merged;
    for (Font& font : used) {
        ImFontConfig config;
        config.MergeMode = true;
        config.FontDataOwnedByAtlas = false;
        config.PixelSnapH = true;
        atlas->AddFontFromMemoryTTF(&font.bytes[0], static_cast<int>(font.bytes.size()), kPixelSize, &config,
                                    reinterpret_cast<const ImWchar*>(ranges.data()));
        merged.push_back(font.name);
    }
    fonts_ = std::move(used);
    return merged;
}
