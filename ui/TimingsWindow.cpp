/*
 * Draws the timings window: figures and graphs for the whole frame, then a sortable table with a
 * row for each instance. The figures come from FrameTimings, which the window also changes through
 * the budget field and the reset button. The table is not sorted by moving instances: order_ holds
 * their indices, is refilled every frame and is sorted by the column the user chose. One reading
 * of the time serves every average and peak in the frame, so the sort and the cells agree.
 */
#include "ui/TimingsWindow.h"

#include <algorithm>
#include <cfloat>
#include <cstdio>
#include <cstring>

#include "block/BlockInstance.h"
#include "block/BlockModule.h"
#include "imgui.h"
#include "ui/ToolWindow.h"
#include "timing/FrameTimings.h"

namespace {
// The values are the table's column indices, which the sort compares with ColumnIndex. The order
// here, the TableSetupColumn calls and the cells of each row must match. kColumns comes last and
// so is their number, 8.
enum Column { kInstance, kBlock, kRenderCpu, kPumpHost, kPumpBlock, kGpu, kCpuOver, kGpuOver, kColumns };

// Returns a pointer into `path` and copies nothing, so it is valid only while that string lives
// unchanged. For "blocks\a.dll" the last slash is at 6 and the result starts at 7, "a.dll"; with
// no slash the whole string is the name.
const char* FileName(const std::string& path) {
    const std::size_t slash = path.find_last_of("\\/");
    return path.c_str() + (slash == std::string::npos ? 0 : slash + 1);
}

// A series without samples shows a dash, so it can't be mistaken for a measured 0.00.
void Figure(const TimingSeries& series, double now) {
    if (series.Empty()) {
        ImGui::TextUnformatted("-");
        return;
    }
    ImGui::Text("%.2f / %.2f / %.2f", static_cast<double>(series.Last()), static_cast<double>(series.Average(now)),
                static_cast<double>(series.Peak(now)));
}

void FrameRow(const char* name, const TimingSeries& series, double now) {
    ImGui::TableNextRow();
    ImGui::TableNextColumn();
    ImGui::TextUnformatted(name);
    ImGui::TableNextColumn();
    Figure(series, now);
}
}  // namespace

void TimingsWindow::Draw(bool* open, FrameTimings& timings, const std::vector<BlockInstance*>& instances) {
    timings.Forget(instances);
    // At first as wide as its table, every column whole with the longest
    // block name shown, against the right edge of Tavrin's window; then as
    // the user leaves it.
    const ImGuiStyle& style = ImGui::GetStyle();
    // Starts from the header's width, so the column still fits "Block" when there are no instances
    // or only shorter names.
    float name = ImGui::CalcTextSize("Block").x;
    for (const BlockInstance* instance : instances) {
        const float w = ImGui::CalcTextSize(FileName(instance->owner->path)).x;
        if (w > name) name = w;
    }
    const float figures = 4 * ImGui::CalcTextSize("0000.00 / 0000.00 / 0000.00").x;
    const float others = ImGui::CalcTextSize("Instance").x + ImGui::CalcTextSize("CPU over").x +
                         ImGui::CalcTextSize("GPU over").x;
    // The four columns that fit their text keep room for the sort arrow in their headers.
    const float arrows = 4 * (ImGui::GetFontSize() + style.ItemInnerSpacing.x);
    // Each of the 8 columns adds its padding on both sides and one pixel for a border: with a
    // padding of 4 that is 8 * (8 + 1) = 72. The rest allows for the window's own padding, the
    // scrollbar and a little slack.
    const float width = figures + name + others + arrows + kColumns * (2 * style.CellPadding.x + 1) +
                        2 * style.WindowPadding.x + style.ScrollbarSize + 2 * style.ItemSpacing.x;
    if (!BeginToolWindow("Timings", open, ImVec2(ImGui::GetIO().DisplaySize.x - 10, 420), ImVec2(1, 0), ImVec2(width, 420))) {
        ImGui::End();
        return;
    }
    const double now = timings.Seconds();
    ImGui::SetNextItemWidth(120);
    ImGui::InputFloat("Budget (ms)", &timings.budgetMs, 0.0f, 0.0f, "%.1f");
    ImGui::SameLine();
    if (ImGui::Button("Reset counts")) timings.ResetCounts();
    ImGui::TextUnformatted("Each figure in ms: last / average / peak over the last second.");

    if (ImGui::BeginTable("frame", 2, ImGuiTableFlags_Borders | ImGuiTableFlags_SizingFixedFit)) {
        ImGui::TableSetupColumn("What");
        ImGui::TableSetupColumn("ms", ImGuiTableColumnFlags_WidthFixed,
                                ImGui::CalcTextSize("0000.00 / 0000.00 / 0000.00").x);
        FrameRow("Frame, CPU", timings.frameCpu, now);
        FrameRow("Frame, GPU", timings.frameGpu, now);
        FrameRow("Present wait", timings.present, now);
        FrameRow("Dear ImGui", timings.imgui, now);
        ImGui::EndTable();
    }
    ImGui::Text("Frames over budget: CPU %llu, GPU %llu", static_cast<unsigned long long>(timings.frameCpu.OverBudget()),
                static_cast<unsigned long long>(timings.frameGpu.OverBudget()));
    // Offset() tells PlotLines which element to draw first, so the array can be written round and
    // round without being shifted. The scale starts at 0, and FLT_MAX leaves its top to the
    // largest value present.
    ImGui::PlotLines("CPU (ms)", timings.cpuHistory.Values(), FrameHistory::kFrames, timings.cpuHistory.Offset(), nullptr, 0.0f,
                     FLT_MAX, ImVec2(480, 50));
    ImGui::PlotLines("GPU (ms)", timings.gpuHistory.Values(), FrameHistory::kFrames, timings.gpuHistory.Offset(), nullptr, 0.0f,
                     FLT_MAX, ImVec2(480, 50));

    const ImGuiTableFlags flags = ImGuiTableFlags_Sortable | ImGuiTableFlags_Borders | ImGuiTableFlags_RowBg |
                                  ImGuiTableFlags_Resizable | ImGuiTableFlags_SizingFixedFit;
    if (ImGui::BeginTable("instances", kColumns, flags)) {
        // Figures change every frame: their columns are as wide as the widest one can be.
        const float figure = ImGui::CalcTextSize("0000.00 / 0000.00 / 0000.00").x;
        ImGui::TableSetupColumn("Instance", ImGuiTableColumnFlags_DefaultSort);
        ImGui::TableSetupColumn("Block");
        ImGui::TableSetupColumn("Render, CPU", ImGuiTableColumnFlags_WidthFixed, figure);
        ImGui::TableSetupColumn("Pump, Tavrin", ImGuiTableColumnFlags_WidthFixed, figure);
        ImGui::TableSetupColumn("Pump, block", ImGuiTableColumnFlags_WidthFixed, figure);
        ImGui::TableSetupColumn("GPU", ImGuiTableColumnFlags_WidthFixed, figure);
        ImGui::TableSetupColumn("CPU over");
        ImGui::TableSetupColumn("GPU over");
        ImGui::TableHeadersRow();

        // Filled with 0, 1, 2.. anew each frame, so added or removed instances can't leave a stale
        // index behind. Resizing to a size reached before reuses the memory.
        order_.resize(instances.size());
        for (std::size_t i = 0; i < order_.size(); ++i) order_[i] = static_cast<int>(i);
        const ImGuiTableSortSpecs* specs = ImGui::TableGetSortSpecs();
        // Without a sort the rows stay in index order. Only the first sort column is used.
        if (specs && specs->SpecsCount > 0) {
            const int column = specs->Specs[0].ColumnIndex;
            const bool descending = specs->Specs[0].SortDirection == ImGuiSortDirection_Descending;
            // Times sort by their average, the middle figure of the cell, and not by the last
            // value or the peak. An instance without timings counts as 0. The default case is the
            // "Instance" column, which sorts by index; "Block" never gets here because the
            // comparison below takes names for it.
            auto key = [&](int i) -> double {
                const BlockInstance* instance = instances[static_cast<std::size_t>(i)];
                const InstanceTimings* t = timings.Of(instance);
                switch (column) {
                    case kRenderCpu: return t ? t->renderCpu.Average(now) : 0.0;
                    case kPumpHost: return t ? t->pumpHost.Average(now) : 0.0;
                    case kPumpBlock: return t ? t->pumpBlock.Average(now) : 0.0;
                    case kGpu: return t ? t->gpu.Average(now) : 0.0;
                    case kCpuOver: return t ? static_cast<double>(t->cpu.OverBudget()) : 0.0;
                    case kGpuOver: return t ? static_cast<double>(t->gpu.OverBudget()) : 0.0;
                    default: return i;
                }
            };
            auto byName = [&](int a, int b) {
                return std::strcmp(FileName(instances[static_cast<std::size_t>(a)]->owner->path),
                                   FileName(instances[static_cast<std::size_t>(b)]->owner->path)) < 0;
            };
            // Ties keep the instances' order; std::sort needs no buffer, so no frame allocates.
            std::sort(order_.begin(), order_.end(), [&](int a, int b) {
                const bool less = column == kBlock ? byName(a, b) : key(a) < key(b);
                const bool greater = column == kBlock ? byName(b, a) : key(b) < key(a);
                // Neither less nor greater is a tie, settled by index in both directions. With
                // averages 2, 5, 2 the rows run 0, 2, 1 ascending and 1, 0, 2 descending. Simply
                // negating `less` for descending would call equal rows smaller than each other,
                // which std::sort does not allow.
                if (less == greater) return a < b;
                return descending ? greater : less;
            });
        }
        for (int i : order_) {
            const BlockInstance* instance = instances[static_cast<std::size_t>(i)];
            const InstanceTimings* t = timings.Of(instance);
            ImGui::TableNextRow();
            ImGui::TableNextColumn();
            // The instance's index in `instances`, not the row's place, so the number stays with
            // its instance however the table is sorted.
            ImGui::Text("%d", i);
            ImGui::TableNextColumn();
            ImGui::TextUnformatted(FileName(instance->owner->path));
            // The remaining cells stay empty; the next TableNextRow starts a new row wherever this
            // one stopped.
            if (!t) continue;
            // Listed in the order of the columns from kRenderCpu to kGpu, since each series simply
            // goes into the next cell.
            for (const TimingSeries* s : {&t->renderCpu, &t->pumpHost, &t->pumpBlock, &t->gpu}) {
                ImGui::TableNextColumn();
                Figure(*s, now);
            }
            ImGui::TableNextColumn();
            // Counts `cpu`, a series of its own that has no column of times in this table.
            ImGui::Text("%llu", static_cast<unsigned long long>(t->cpu.OverBudget()));
            ImGui::TableNextColumn();
            ImGui::Text("%llu", static_cast<unsigned long long>(t->gpu.OverBudget()));
        }
        // EndTable belongs inside the block: it may be called only when BeginTable returned true,
        // whereas the window's End below is always due.
        ImGui::EndTable();
    }
    ImGui::End();
}
