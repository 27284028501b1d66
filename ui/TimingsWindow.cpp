#include "ui/TimingsWindow.h"

#include <algorithm>
#include <cfloat>
#include <cstdio>
#include <cstring>

#include <windows.h>

#include "block/BlockCallClock.h"
#include "block/BlockInstance.h"
#include "block/BlockModule.h"
#include "gfx/GpuTimingRing.h"
#include "imgui.h"

namespace {
enum Column { kInstance, kBlock, kRenderCpu, kPumpHost, kPumpBlock, kGpu, kCpuOver, kGpuOver, kColumns };

const char* FileName(const std::string& path) {
    const std::size_t slash = path.find_last_of("\\/");
    return path.c_str() + (slash == std::string::npos ? 0 : slash + 1);
}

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

TimingsWindow::TimingsWindow() {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    frequency_ = frequency.QuadPart;
}

TimingsWindow::~TimingsWindow() {
    delete ring_;
    for (InstanceTimings* t : instances_) delete t;
}

double TimingsWindow::Seconds() const {
    return static_cast<double>(BlockCallClock::Now()) / static_cast<double>(frequency_);
}

InstanceTimings& TimingsWindow::For(const BlockInstance* instance) {
    for (InstanceTimings* t : instances_)
        if (t->instance == instance) return *t;
    // Only for an instance never measured before.
    auto* t = new InstanceTimings();
    t->instance = instance;
    instances_.push_back(t);
    return *t;
}

const InstanceTimings* TimingsWindow::Of(const BlockInstance* instance) const {
    for (const InstanceTimings* t : instances_)
        if (t->instance == instance) return t;
    return nullptr;
}

void TimingsWindow::Forget(const std::vector<BlockInstance*>& instances) {
    for (std::size_t i = 0; i < instances_.size();) {
        if (std::find(instances.begin(), instances.end(), instances_[i]->instance) != instances.end()) {
            ++i;
            continue;
        }
        delete instances_[i];
        instances_.erase(instances_.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

void TimingsWindow::BeginFrame(ID3D11Device* device, ID3D11DeviceContext* context) {
    frameStart_ = BlockCallClock::Now();
    pumpsMs_ = 0.0;
    if (!ring_ && device && context) ring_ = new GpuTimingRing(device, context);
    if (!ring_) return;
    ring_->BeginFrame();
    const double now = Seconds();
    for (const GpuTiming& result : ring_->Results()) {
        if (!result.tag) {
            frameGpu.Add(now, result.ms, budgetMs);
            gpuHistory.Add(result.ms);
            continue;
        }
        // An instance that has gone since keeps no figures.
        for (InstanceTimings* t : instances_)
            if (t->instance == result.tag) t->gpu.Add(now, result.ms, budgetMs);
    }
}

void TimingsWindow::BeginRender(const BlockInstance* instance) {
    if (ring_) ring_->BeginInstance(instance);
    renderStart_ = BlockCallClock::Now();
}

void TimingsWindow::EndRender(const BlockInstance* instance) {
    const std::int64_t end = BlockCallClock::Now();
    if (ring_) ring_->EndInstance();
    InstanceTimings& t = For(instance);
    t.renderMs = static_cast<float>(1000.0 * static_cast<double>(end - renderStart_) / static_cast<double>(frequency_));
    t.renderCpu.Add(Seconds(), t.renderMs, budgetMs);
}

void TimingsWindow::BeginUi() { uiStart_ = BlockCallClock::Now(); }

void TimingsWindow::BeginPump() {
    pumpBlockStart_ = BlockCallClock::ticks;
    BlockCallClock::running = true;
    pumpStart_ = BlockCallClock::Now();
}

void TimingsWindow::EndPump(const BlockInstance* instance) {
    const std::int64_t end = BlockCallClock::Now();
    BlockCallClock::running = false;
    const double toMs = 1000.0 / static_cast<double>(frequency_);
    const double total = static_cast<double>(end - pumpStart_) * toMs;
    const double block = static_cast<double>(BlockCallClock::ticks - pumpBlockStart_) * toMs;
    pumpsMs_ += total;
    InstanceTimings& t = For(instance);
    const double now = Seconds();
    t.pumpHost.Add(now, static_cast<float>(total - block), budgetMs);
    t.pumpBlock.Add(now, static_cast<float>(block), budgetMs);
    t.cpu.Add(now, t.renderMs + static_cast<float>(total), budgetMs);
    t.renderMs = 0.0f;
}

void TimingsWindow::EndFrame() {
    const std::int64_t end = BlockCallClock::Now();
    if (ring_) ring_->EndFrame();
    const double toMs = 1000.0 / static_cast<double>(frequency_);
    const double now = Seconds();
    if (uiStart_ > frameStart_)
        imgui.Add(now, static_cast<float>(static_cast<double>(end - uiStart_) * toMs - pumpsMs_), budgetMs);
    const float cpuMs = static_cast<float>(static_cast<double>(end - frameStart_) * toMs);
    frameCpu.Add(now, cpuMs, budgetMs);
    cpuHistory.Add(cpuMs);
    presentStart_ = BlockCallClock::Now();
}

void TimingsWindow::PresentDone() {
    const double toMs = 1000.0 / static_cast<double>(frequency_);
    present.Add(Seconds(), static_cast<float>(static_cast<double>(BlockCallClock::Now() - presentStart_) * toMs),
                budgetMs);
}

void TimingsWindow::Draw(bool* open, const std::vector<BlockInstance*>& instances) {
    Forget(instances);
    ImGui::SetNextWindowSize(ImVec2(1100, 420), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowPos(ImVec2(790, 420), ImGuiCond_FirstUseEver);
    if (!ImGui::Begin("Timings", open)) {
        ImGui::End();
        return;
    }
    const double now = Seconds();
    ImGui::SetNextItemWidth(120);
    ImGui::InputFloat("Budget (ms)", &budgetMs, 0.0f, 0.0f, "%.1f");
    ImGui::SameLine();
    if (ImGui::Button("Reset counts")) {
        for (TimingSeries* s : {&frameCpu, &frameGpu, &present, &imgui}) s->Reset();
        for (InstanceTimings* t : instances_)
            for (TimingSeries* s : {&t->renderCpu, &t->pumpHost, &t->pumpBlock, &t->gpu, &t->cpu}) s->Reset();
    }
    ImGui::TextUnformatted("Each figure in ms: last / average / peak over the last second.");

    if (ImGui::BeginTable("frame", 2, ImGuiTableFlags_Borders | ImGuiTableFlags_SizingFixedFit)) {
        ImGui::TableSetupColumn("What");
        ImGui::TableSetupColumn("ms", ImGuiTableColumnFlags_WidthFixed,
                                ImGui::CalcTextSize("0000.00 / 0000.00 / 0000.00").x);
        FrameRow("Frame, CPU", frameCpu, now);
        FrameRow("Frame, GPU", frameGpu, now);
        FrameRow("Present wait", present, now);
        FrameRow("Dear ImGui", imgui, now);
        ImGui::EndTable();
    }
    ImGui::Text("Frames over budget: CPU %llu, GPU %llu", static_cast<unsigned long long>(frameCpu.OverBudget()),
                static_cast<unsigned long long>(frameGpu.OverBudget()));
    ImGui::PlotLines("CPU (ms)", cpuHistory.Values(), FrameHistory::kFrames, cpuHistory.Offset(), nullptr, 0.0f,
                     FLT_MAX, ImVec2(480, 50));
    ImGui::PlotLines("GPU (ms)", gpuHistory.Values(), FrameHistory::kFrames, gpuHistory.Offset(), nullptr, 0.0f,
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

        order_.resize(instances.size());
        for (std::size_t i = 0; i < order_.size(); ++i) order_[i] = static_cast<int>(i);
        const ImGuiTableSortSpecs* specs = ImGui::TableGetSortSpecs();
        if (specs && specs->SpecsCount > 0) {
            const int column = specs->Specs[0].ColumnIndex;
            const bool descending = specs->Specs[0].SortDirection == ImGuiSortDirection_Descending;
            auto key = [&](int i) -> double {
                const BlockInstance* instance = instances[static_cast<std::size_t>(i)];
                const InstanceTimings* t = Of(instance);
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
                if (less == greater) return a < b;
                return descending ? greater : less;
            });
        }
        for (int i : order_) {
            const BlockInstance* instance = instances[static_cast<std::size_t>(i)];
            const InstanceTimings* t = Of(instance);
            ImGui::TableNextRow();
            ImGui::TableNextColumn();
            ImGui::Text("%d", i);
            ImGui::TableNextColumn();
            ImGui::TextUnformatted(FileName(instance->owner->path));
            if (!t) continue;
            for (const TimingSeries* s : {&t->renderCpu, &t->pumpHost, &t->pumpBlock, &t->gpu}) {
                ImGui::TableNextColumn();
                Figure(*s, now);
            }
            ImGui::TableNextColumn();
            ImGui::Text("%llu", static_cast<unsigned long long>(t->cpu.OverBudget()));
            ImGui::TableNextColumn();
            ImGui::Text("%llu", static_cast<unsigned long long>(t->gpu.OverBudget()));
        }
        ImGui::EndTable();
    }
    ImGui::End();
}
