/*
 * Lists the lines of a shared log that pass a block choice and a text filter, holding their
 * serials rather than their text. Catch examines only what was added since its last run and starts
 * over when a filter or the log's range demands it. Draw and Save both run it under the log's
 * mutex, then fetch the lines by serial before letting go. names_ only grows, which keeps a chosen
 * block's index pointing at the same name.
 */
#include "ui/BlockLogWindow.h"

#include <algorithm>
#include <mutex>

#include "platform/FileDialog.h"
#include "platform/MessageBox.h"
#include "block/BlockLog.h"
#include "platform/Utf8Files.h"
#include "ui/GlyphCoverage.h"
#include "ui/ToolWindow.h"

bool BlockLogWindow::Passes(const BlockLog& log, std::uint64_t serial) const {
    const BlockLogLine& line = log.At(serial);
    if (blockChoice > 0 && line.block != names_[static_cast<std::size_t>(blockChoice - 1)]) return false;
    if (!textFilter.IsActive()) return true;
    return textFilter.PassFilter(line.text.c_str()) || textFilter.PassFilter(line.source.c_str());
}

void BlockLogWindow::Catch(BlockLog& log) {
    // blockChoice is a public field, and Passes uses it as an index, so it is brought into range
    // before anything else.
    if (blockChoice < 0 || blockChoice > static_cast<int>(names_.size())) blockChoice = 0;
    const bool filtersChanged = blockChoice != seenChoice_ || seenFilter_ != textFilter.InputBuf;
    if (filtersChanged || log.FirstSerial() > checkedTo_ || log.EndSerial() < checkedTo_) {
        // A new filter, or a log cleared or run past what was checked: look again from the oldest line.
        shown_.clear();
        // Goes together with emptying shown_: rescanning without that would list lines twice.
        checkedTo_ = log.FirstSerial();
        seenChoice_ = blockChoice;
        seenFilter_ = textFilter.InputBuf;
    }
    for (; checkedTo_ < log.EndSerial(); ++checkedTo_) {
        const std::string& block = log.At(checkedTo_).block;
        // The name is kept before the filters are asked, so the combo also offers blocks whose
        // lines are hidden at present.
        if (std::find(names_.begin(), names_.end(), block) == names_.end()) names_.push_back(block);
        if (Passes(log, checkedTo_)) shown_.push_back(checkedTo_);
    }
    // Lines the ring has since written over.
    const auto kept = std::lower_bound(shown_.begin(), shown_.end(), log.FirstSerial());
    // The serials ascend, so one search finds the cut: 5, 9, 14 with a first serial of 9 loses
    // just the 5. It has to happen before the callers pass these serials to At.
    shown_.erase(shown_.begin(), kept);
}

bool BlockLogWindow::Save(BlockLog& log, const std::string& path) {
    std::FILE* file = OpenUtf8File(path, "wb");
    if (!file) return false;
    bool ok = true;
    {
        std::lock_guard<std::mutex> lock(log.Mutex());
        Catch(log);
        for (std::uint64_t serial : shown_) {
            // The file is opened in binary mode, so this line ending is written as it stands; text
            // mode would add a second carriage return.
            const std::string line = FormatLogLine(log.At(serial)) + "\r\n";
            ok = ok && std::fwrite(line.data(), 1, line.size(), file) == line.size();
        }
    }
    // fclose comes first so the file is closed even after a failed write, and so that an error
    // while flushing the last bytes also counts.
    return std::fclose(file) == 0 && ok;
}

void BlockLogWindow::Draw(BlockLog& log, bool* open, GlyphCoverage& glyphs, HWND owner) {
    if (!BeginToolWindow("Block Log", open, ImVec2(820, 10), ImVec2(0, 0), ImVec2(900, 400))) {
        ImGui::End();
        return;
    }
    const char* every = "Every block";
    ImGui::SetNextItemWidth(200);
    if (ImGui::BeginCombo("Block", blockChoice == 0 ? every : names_[static_cast<std::size_t>(blockChoice - 1)].c_str())) {
        if (ImGui::Selectable(every, blockChoice == 0)) blockChoice = 0;
        for (std::size_t i = 0; i < names_.size(); ++i)
            if (ImGui::Selectable(names_[i].c_str(), blockChoice == static_cast<int>(i + 1)))
                blockChoice = static_cast<int>(i + 1);
        ImGui::EndCombo();
    }
    ImGui::SameLine();
    textFilter.Draw("Filter", 240);
    ImGui::SameLine();
    if (ImGui::Button("Clear")) log.Clear();
    ImGui::SameLine();
    bool save = ImGui::Button("Save..");
    ImGui::SameLine();
    ImGui::Checkbox("Follow", &follow);
    ImGui::Separator();

    ImGui::BeginChild("lines", ImVec2(0, 0), false, ImGuiWindowFlags_HorizontalScrollbar);
    {
        // Held while the visible lines are drawn: a few dozen, so a block
        // that logs waits microseconds at most.
        std::lock_guard<std::mutex> lock(log.Mutex());
        Catch(log);
        // The clipper steps through the rows in view, so a long log costs little per frame. It
        // relies on rows of equal height.
        ImGuiListClipper clipper;
        clipper.Begin(static_cast<int>(shown_.size()));
        while (clipper.Step()) {
            for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i) {
                const BlockLogLine& line = log.At(shown_[static_cast<std::size_t>(i)]);
                glyphs.Note(line.block);
                glyphs.Note(line.source);
                glyphs.Note(line.text);
                if (line.source.empty())
                    ImGui::Text("%s  %s  [%d %d]  %s", line.time, line.block.c_str(), line.level, line.category,
                                line.text.c_str());
                else
                    ImGui::Text("%s  %s  [%d %d]  %s:%d  %s", line.time, line.block.c_str(), line.level,
                                line.category, line.source.c_str(), line.line, line.text.c_str());
            }
        }
    }
    // New lines are followed only while the view is already within a pixel of the bottom, so
    // scrolling up to read holds the place without unticking Follow.
    if (follow && ImGui::GetScrollY() >= ImGui::GetScrollMaxY() - 1.0f) ImGui::SetScrollHereY(1.0f);
    ImGui::EndChild();
    ImGui::End();

    // The click waits until here because the dialog blocks and Save locks the log's mutex itself;
    // calling it inside the locked block above would lock a std::mutex twice on one thread. An
    // empty path skips both the save and the message.
    if (save) {
        const std::string path = AskForFile(owner, true, "Text Files (*.txt)\0*.txt\0All Files (*.*)\0*.*\0",
                                            "Save Block Log", OFN_EXPLORER | OFN_OVERWRITEPROMPT | OFN_NOCHANGEDIR,
                                            "txt");
        if (!path.empty() && !Save(log, path)) ShowMessage(owner, "Tavrin could not save the block log to " + path + ".");
    }
}
