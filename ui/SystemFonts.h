// Fonts from the Windows fonts folder for the characters Dear ImGui's
// built-in font lacks (Cyrillic, CJK and the rest of the world's scripts).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ImFontAtlas;

class SystemFonts {
public:
    // Clears `atlas` to the built-in font and merges into it, at the same size,
    // each font that has a glyph for one of `characters` none before it had.
    // `ranges` (Dear ImGui's glyph ranges of the same characters) must stay
    // valid until the atlas is built. Returns the file names merged.
    std::vector<std::string> Rebuild(ImFontAtlas* atlas, const std::vector<std::uint16_t>& characters,
                                     const std::vector<std::uint16_t>& ranges);

    // The folder fonts are looked for in; the Windows fonts folder when empty.
    std::string folder;

private:
    struct Font {
        std::string name;
        std::string bytes;  // kept while the atlas refers to it
    };
    std::vector<std::string> CandidateNames();
    std::vector<Font> fonts_;
    bool folderScanned_ = false;
};
