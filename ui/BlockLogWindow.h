// The "Block Log" window: what blocks said, filtered by block and by text,
// following new lines as they come.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <windows.h>

#include "imgui.h"

class BlockLog;
class GlyphCoverage;

class BlockLogWindow {
public:
    // `open` is cleared when the user closes the window.
    void Draw(BlockLog& log, bool* open, GlyphCoverage& glyphs, HWND owner);
    // Writes the lines the window shows to a file; false when it cannot.
    bool Save(BlockLog& log, const std::string& path);

    // The serials of the lines that pass the filters, oldest first.
    const std::vector<std::uint64_t>& Shown() const { return shown_; }
    ImGuiTextFilter textFilter;
    int blockChoice = 0;  // 0: every block, else names[blockChoice - 1]
    bool follow = true;   // scroll with new lines

private:
    // Brings the shown lines up to the log; the caller holds the log's lock.
    void Catch(BlockLog& log);
    bool Passes(const BlockLog& log, std::uint64_t serial) const;
    std::vector<std::uint64_t> shown_;
    std::vector<std::string> names_;
    std::uint64_t checkedTo_ = 0;
    int seenChoice_ = 0;
    std::string seenFilter_;
};
