/*
 * Feeds window messages straight to Dear ImGui's Win32 handler, renders a host frame after them,
 * and rebuilds the visible text from the resulting draw data. Each Frame call ends in
 * ReadShownText, which replaces shown_, rows_ and rects_, so the queries answer for the last frame
 * only. Glyphs are recognised by their texture coordinates in the font atlas, then sorted into
 * rows and padded with spaces. Input methods run their own frames, so the text is up to date when
 * they return.
 */
#include "tests/support/UiDriver.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>
#include <vector>

#include "imgui.h"
#include "imgui_internal.h"

extern LRESULT ImGui_ImplWin32_WndProcHandler(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

namespace {
struct Glyph {
    float x, y;  // the pen position
    float advance;
    unsigned codePoint;
};

// Writes one to three bytes, enough for code points up to 0xFFFF. For example 0xE9 takes the
// second branch and becomes C3 A9.
void AppendUtf8(unsigned c, std::string& out) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | c >> 6);
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | c >> 12);
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

using Atlas = std::map<std::pair<float, float>, const ImFontGlyph*>;

// Every glyph quad in one window's draw list. A glyph is two triangles over
// four fresh vertices with a corner on a glyph of the font atlas: the top-left
// one, or the bottom-right one when the text was clipped on its left.
std::vector<Glyph> GlyphsOf(const ImDrawList& list, const Atlas& topLeft, const Atlas& bottomRight,
                            std::vector<UiDriver::ShownRect>& rects) {
    const ImVec2 white = ImGui::GetIO().Fonts->TexUvWhitePixel;
    std::vector<Glyph> glyphs;
    const ImDrawIdx* idx = list.IdxBuffer.Data;
    const int n = list.IdxBuffer.Size;
    for (const ImDrawCmd& cmd : list.CmdBuffer) {
        const int end = static_cast<int>(cmd.IdxOffset + cmd.ElemCount);
        for (int k = static_cast<int>(cmd.IdxOffset); k + 2 < end && k + 2 < n;) {
            const unsigned base = cmd.VtxOffset + idx[k];
            // A quad's six indices must run b, b+1, b+2, b, b+2, b+3. Vertex b is then the
            // top-left corner and b+2 the one diagonally opposite, which is all the code below
            // needs.
            const bool quad = k + 5 < end && idx[k + 1] == idx[k] + 1 && idx[k + 2] == idx[k] + 2 &&
                              idx[k + 3] == idx[k] && idx[k + 4] == idx[k] + 2 && idx[k + 5] == idx[k] + 3;
            if (quad) {
                const ImDrawVert& a = list.VtxBuffer[static_cast<int>(base)];
                const ImDrawVert& c = list.VtxBuffer[static_cast<int>(base + 2)];
                const ImFontGlyph* g = nullptr;
                float x = 0, y = 0;
                auto it = topLeft.find({a.uv.x, a.uv.y});
                if (it != topLeft.end()) {
                    g = it->second;
                    // Taking off the glyph's own offset turns the quad's corner into the pen
                    // position. Tall and short letters of one line then share the same y, which
                    // the row grouping relies on.
                    x = a.pos.x - g->X0;
                    y = a.pos.y - g->Y0;
                } else if ((it = bottomRight.find({c.uv.x, c.uv.y})) != bottomRight.end()) {
                    g = it->second;
                    x = c.pos.x - g->X1;
                    y = c.pos.y - g->Y1;
                }
                if (g) {
                    // What the command's clip rectangle hides (a row scrolled
                    // under a title bar) is not shown.
                    const float midX = (a.pos.x + c.pos.x) / 2, midY = (a.pos.y + c.pos.y) / 2;
                    if (midX >= cmd.ClipRect.x && midX <= cmd.ClipRect.z && midY >= cmd.ClipRect.y &&
                        midY <= cmd.ClipRect.w)
                        glyphs.push_back({x, y, g->AdvanceX, g->Codepoint});
                    k += 6;
                    continue;
                }
                // A filled rectangle: all four corners on the atlas's white pixel.
                if (a.uv.x == white.x && a.uv.y == white.y && c.uv.x == white.x && c.uv.y == white.y) {
                    rects.push_back({a.pos.x, a.pos.y, c.pos.x, c.pos.y, a.col});
                    k += 6;
                    continue;
                }
            }
            // Anything else is stepped over one triangle at a time, so a quad that follows an odd
            // triangle is still found.
            k += 3;
        }
    }
    return glyphs;
}
}  // namespace

void UiDriver::ReadShownText() {
    shown_.clear();
    rows_.clear();
    rects_.clear();
    ImDrawData* data = ImGui::GetDrawData();
    ImFont* font = ImGui::GetFont();
    // The lists were cleared above, so without draw data the queries find nothing rather than the
    // previous frame's text.
    if (!data || !font) return;
    Atlas topLeft, bottomRight;
    for (const ImFontGlyph& g : font->Glyphs) {
        if (!g.Visible) continue;
        // The float keys are compared exactly. That works because an unclipped corner carries the
        // glyph's atlas coordinates unchanged.
        topLeft[{g.U0, g.V0}] = &g;
        bottomRight[{g.U1, g.V1}] = &g;
    }
    // The width of "x" serves as the width of one column when gaps are turned into spaces.
    const float advance = font->FindGlyph('x')->AdvanceX;
    for (int l = 0; l < data->CmdListsCount; ++l) {
        const ImDrawList& list = *data->CmdLists[l];
        std::vector<Glyph> glyphs = GlyphsOf(list, topLeft, bottomRight, rects_);
        // Draw order need not be reading order, so glyphs are put top to bottom, then left to
        // right, before rows are formed.
        std::stable_sort(glyphs.begin(), glyphs.end(), [](const Glyph& a, const Glyph& b) {
            return a.y != b.y ? a.y < b.y : a.x < b.x;
        });
        ImGuiWindow* window = list._OwnerName ? ImGui::FindWindowByName(list._OwnerName) : nullptr;
        const float left = window ? window->DC.CursorStartPos.x : 0.0f;
        // The huge negative lineY means that no row is open yet: the first glyph starts a row
        // without ending one before it.
        float lineY = -1e9f, nextX = left;
        std::size_t rowStart = shown_.size();
        std::vector<float> xs;
        // Stores the row without its line break, then moves rowStart past the break. xs is emptied
        // together with it, so it keeps one entry per byte of the row's text.
        auto endRow = [&] {
            rows_.push_back({lineY, shown_.substr(rowStart), xs});
            shown_ += '\n';
            rowStart = shown_.size();
            xs.clear();
        };
        for (const Glyph& g : glyphs) {
            if (std::fabs(g.y - lineY) > 1.0f) {
                if (lineY > -1e9f) endRow();
                lineY = g.y;
                nextX = left;
            }
            // Spaces draw nothing: they are the gaps between glyphs.
            const long gap = std::lround((g.x - nextX) / advance);
            for (long i = 0; i < gap; ++i) {
                shown_ += ' ';
                xs.push_back(nextX + static_cast<float>(i) * advance);
            }
            const std::size_t before = shown_.size();
            AppendUtf8(g.codePoint, shown_);
            // A character of several bytes repeats its x for each byte, so a byte offset found in
            // the text can index xs directly.
            xs.insert(xs.end(), shown_.size() - before, g.x);
            nextX = g.x + g.advance;
        }
        if (!glyphs.empty()) endRow();
    }
}

bool UiDriver::FindText(const std::string& text, float* x, float* y) const {
    for (const ShownRow& row : rows_) {
        const std::size_t at = row.text.find(text);
        if (at == std::string::npos || at + text.size() > row.xs.size()) continue;
        // Halfway between the first and last glyph's pen positions, moved right by a quarter of
        // the font size because a pen position is a glyph's left side.
        const float first = row.xs[at], last = row.xs[at + text.size() - 1];
        *x = (first + last) / 2 + ImGui::GetFontSize() / 4;
        *y = row.y + ImGui::GetTextLineHeight() / 2;
        return true;
    }
    return false;
}

void UiDriver::RightClick(float x, float y) { Press(x, y, WM_RBUTTONDOWN, MK_RBUTTON, WM_RBUTTONUP); }

void UiDriver::Press(float x, float y, UINT down, WPARAM held, UINT up) {
    // The move renders a frame of its own first, so the panel already knows what lies under the
    // cursor when the button goes down.
    MoveTo(x, y);
    Send(down, held, MAKELPARAM(cursor_.x, cursor_.y));
    Frame();
    Send(up, 0, MAKELPARAM(cursor_.x, cursor_.y));
    Frame();
}

bool UiDriver::RowHasBackground(const std::string& text, unsigned colour) const {
    const float height = ImGui::GetTextLineHeight();
    for (const ShownRow& row : rows_) {
        if (row.text.find(text) == std::string::npos) continue;
        // A rectangle counts when it covers the row's whole line height, give or take a pixel; its
        // horizontal extent plays no part.
        for (const ShownRect& rect : rects_)
            if (rect.colour == colour && rect.y0 <= row.y + 1.0f && rect.y1 >= row.y + height - 1.0f) return true;
    }
    return false;
}

void UiDriver::Frame() {
    ImGui::GetIO().Framerate = 60.0f;
    test_.host().RenderFrame();
    ReadShownText();
}

void UiDriver::Send(UINT message, WPARAM wParam, LPARAM lParam) {
    // The handler is called directly rather than through the message queue, so the input has been
    // handed over before the next Frame starts.
    ImGui_ImplWin32_WndProcHandler(test_.window(), message, wParam, lParam);
}

void UiDriver::MoveTo(float x, float y) {
    // Fractions are cut off to whole client pixels. The message carries this client point while
    // SetCursorPos needs the screen point, so both describe the same place.
    cursor_ = {static_cast<LONG>(x), static_cast<LONG>(y)};
    POINT screen = cursor_;
    ClientToScreen(test_.window(), &screen);
    SetCursorPos(screen.x, screen.y);
    Send(WM_MOUSEMOVE, 0, MAKELPARAM(cursor_.x, cursor_.y));
    Frame();
}

void UiDriver::Click(float x, float y) { Press(x, y, WM_LBUTTONDOWN, MK_LBUTTON, WM_LBUTTONUP); }

void UiDriver::Wheel(float x, float y, int notches) {
    MoveTo(x, y);
    POINT screen = cursor_;
    ClientToScreen(test_.window(), &screen);
    // Unlike the other mouse messages, the wheel message carries screen coordinates. The signed
    // distance sits in the high word: -2 notches send -240.
    Send(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<short>(notches * WHEEL_DELTA)), MAKELPARAM(screen.x, screen.y));
    Frame();
}

void UiDriver::Type(const char* text) {
    // Each byte goes out as its own WM_CHAR, all before a single frame. The unsigned cast keeps
    // bytes above 0x7F from being sign-extended into huge values.
    for (const char* c = text; *c; ++c) Send(WM_CHAR, static_cast<unsigned char>(*c), 0);
    Frame();
}

void UiDriver::Key(int virtualKey) {
    // Press and release are split by a frame, so the panel sees the key held for one frame.
    Send(WM_KEYDOWN, static_cast<WPARAM>(virtualKey), 0);
    Frame();
    Send(WM_KEYUP, static_cast<WPARAM>(virtualKey), 0);
    Frame();
}

ImGuiWindow* UiDriver::Window(const char* title) { return ImGui::FindWindowByName(title); }

float UiDriver::ContentLeft(const char* title) {
    ImGuiWindow* w = Window(title);
    // The value comes from the window's latest layout, so a frame must have drawn it; -1 means
    // there is no window with this title.
    return w ? w->DC.CursorStartPos.x : -1.0f;
}

float UiDriver::ContentTop(const char* title) {
    ImGuiWindow* w = Window(title);
    return w ? w->DC.CursorStartPos.y : -1.0f;
}
