// Drives the host's panel for whole frames with input that goes through Dear
// ImGui's own Win32 handler and the real cursor, as the window procedure would
// deliver it, and reads back the texts the panel showed.
#pragma once

#include <string>
#include <vector>

#include <windows.h>

#include "tests/support/TestSupport.h"

struct ImGuiWindow;

class UiDriver {
public:
    explicit UiDriver(TestHost& test) : test_(test) {}

    // One whole frame of the host, blocks and panel.
    void Frame();
    // Dear ImGui samples buttons and keys once a frame, so every press and
    // release gets a frame of its own.
    void MoveTo(float x, float y);
    void Click(float x, float y);
    void Type(const char* text);
    // The mouse wheel at a point: positive away from the user, in notches.
    void Wheel(float x, float y, int notches);
    void Key(int virtualKey);

    // Every text the last frame drew, read back from its draw data: a line per
    // row of glyphs, indented by its distance from its window's left edge.
    const std::string& Shown() const { return shown_; }
    bool Shows(const std::string& line) const { return shown_.find(line) != std::string::npos; }
    // Whether a row holding this text lies on a filled rectangle of this
    // colour (Dear ImGui's packed colour): a selected list entry, say.
    bool RowHasBackground(const std::string& text, unsigned colour) const;

    struct ShownRow {
        float y;  // the top of its glyphs
        std::string text;
        std::vector<float> xs;  // where each byte of `text` is drawn
    };
    // The middle of the first place the last frame drew this text (one row);
    // false when it drew none.
    bool FindText(const std::string& text, float* x, float* y) const;
    void RightClick(float x, float y);
    struct ShownRect {
        float x0, y0, x1, y1;
        unsigned colour;
    };

    // Where the panel put a window, or null when it has none of that name.
    static ImGuiWindow* Window(const char* title);
    // The top-left of the first row inside a window (client coordinates).
    static float ContentLeft(const char* title);
    static float ContentTop(const char* title);

private:
    void Send(UINT message, WPARAM wParam, LPARAM lParam);
    // A button pressed and released at a point, each in a frame of its own.
    void Press(float x, float y, UINT down, WPARAM held, UINT up);
    void ReadShownText();
    TestHost& test_;
    std::string shown_;
    std::vector<ShownRow> rows_;
    std::vector<ShownRect> rects_;
    POINT cursor_ = {0, 0};
};
