/*
 * Draws a test picture on the CPU as packed RGBA bytes, four to a pixel, rows from the top. Colour
 * bars come first, then text through GDI, then the grid, each over the one before. The digits 0 to
 * 9 are drawn as a separate strip, and small functions place a moving marker and a counter beside
 * it. Those all derive from one band height, so strip, marker and counter agree in size.
 */
#include "outputs/TestCard.h"

#include <windows.h>

#include <cmath>
#include <cstring>

#include "platform/TextConversion.h"

namespace {
// White, yellow, cyan, green, magenta, red, blue, black at 75 %: the bars a
// projector's colour is set by.
constexpr std::uint8_t kBars[8][3] = {{191, 191, 191}, {191, 191, 0}, {0, 191, 191}, {0, 191, 0},
                                      {191, 0, 191},   {191, 0, 0},   {0, 0, 191},   {0, 0, 0}};

// No bounds check: x and y must lie inside the picture. At width 4, pixel (1, 2) starts at byte (2
// * 4 + 1) * 4 = 36.
void Put(std::vector<std::uint8_t>& rgba, int width, int x, int y, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
    p[0] = r, p[1] = g, p[2] = b, p[3] = 255;
}
}  // namespace

int TestCardGridLine(int k, int lines, int size) {
    if (lines <= 0 || size <= 1) return 0;
    return static_cast<int>(std::lround(static_cast<double>(k) * (size - 1) / lines));
}

// 1080 rows give a band of 60, and 90 give 5; below 90 there is none.
int TestCardBandHeight(int height) { return height >= 90 ? height / 18 : 0; }

// Moves 8 pixels a frame and wraps before a band-wide marker would leave the picture. At 1920 x
// 1080 the room is 1860: frame 232 is at 1856, frame 233 at 4.
int TestCardMarkerX(std::uint64_t frame, int width, int height) {
    const int room = width - TestCardBandHeight(height);
    if (room <= 8) return 0;
    return static_cast<int>((frame * 8) % static_cast<std::uint64_t>(room));
}

// Leaves the bottom row to the last grid line: at 1080 the band covers rows 1019 to 1078.
int TestCardBandTop(int height) { return height - 1 - TestCardBandHeight(height); }

int TestCardDigitWidth(int height) { return TestCardBandHeight(height) * 3 / 5; }

// Right of the marker where the digits fit, otherwise left of it, and never below 0. At 1920 x
// 1080 four digits take 144 and the gap 15: a marker at 1700 puts them at 1775, one at 1800 at
// 1641.
int TestCardCounterX(int markerX, int digits, int width, int height) {
    const int band = TestCardBandHeight(height), gap = band / 4, wide = digits * TestCardDigitWidth(height);
    if (markerX + band + gap + wide <= width) return markerX + band + gap;
    return markerX - gap - wide > 0 ? markerX - gap - wide : 0;
}

// Ten cells side by side, digit d starting at d * cell; height 1080 gives 360 x 60. Without a band
// the strip is empty and the result false.
bool DrawTestCardDigits(int height, std::vector<std::uint8_t>* out) {
    const int cell = TestCardDigitWidth(height), band = TestCardBandHeight(height);
    out->clear();
    if (cell <= 0 || band <= 0) return false;
    const int width = cell * 10;
    out->assign(static_cast<std::size_t>(width) * band * 4, 0);
    for (std::size_t i = 3; i < out->size(); i += 4) (*out)[i] = 255;
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    // Negative for rows from the top down, the order Put uses.
    info.bmiHeader.biHeight = -band;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    bool wrote = false;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = dc ? CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0) : nullptr;
    if (bitmap && bits) {
        std::memset(bits, 0, static_cast<std::size_t>(width) * band * 4);
        HGDIOBJ old = SelectObject(dc, bitmap);
        HFONT font = CreateFontW(-(band * 9 / 10), 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                                 CLIP_DEFAULT_PRECIS, NONANTIALIASED_QUALITY, FIXED_PITCH, L"Courier New");
        HGDIOBJ oldFont = font ? SelectObject(dc, font) : nullptr;
        SetTextColor(dc, RGB(255, 255, 255));
        SetBkMode(dc, TRANSPARENT);
        wrote = true;
        for (int d = 0; d < 10; ++d) {
            const wchar_t digit[2] = {static_cast<wchar_t>(L'0' + d), 0};
            RECT box = {d * cell, 0, (d + 1) * cell, band};
            // DrawTextW stands before `&& wrote`, so the remaining digits are still drawn after
            // one fails.
            wrote = DrawTextW(dc, digit, 1, &box, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX) != 0 && wrote;
        }
        // GDI may batch its drawing; the bits are complete only after the flush.
        GdiFlush();
        const auto* px = static_cast<const std::uint8_t*>(bits);
        // The text is white, so one colour byte is enough to tell it from the black ground. Alpha
        // comes from Put, not from GDI.
        for (int y = 0; y < band; ++y)
            for (int x = 0; x < width; ++x)
                if (px[(static_cast<std::size_t>(y) * width + x) * 4 + 1] > 127) Put(*out, width, x, y, 255, 255, 255);
        // The old objects go back first, because GDI objects should not be deleted while selected.
        if (oldFont) SelectObject(dc, oldFont);
        if (font) DeleteObject(font);
        SelectObject(dc, old);
    }
    if (bitmap) DeleteObject(bitmap);
    if (dc) DeleteDC(dc);
    return wrote;
}

bool DrawTestCard(int width, int height, const std::string& name, std::vector<std::uint8_t>* out) {
    if (width <= 0 || height <= 0) {
        out->clear();
        return true;
    }
    std::vector<std::uint8_t>& rgba = *out;
    rgba.assign(static_cast<std::size_t>(width) * height * 4, 0);
    for (std::size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
    // The bars across the middle fifth, under the grid.
    const int top = height * 2 / 5, bottom = height * 3 / 5;
    for (int y = top; y < bottom; ++y)
        for (int x = 0; x < width; ++x) {
            // At 1920 wide each bar takes 240 pixels; x stays below width, so the index ends at 7.
            const std::uint8_t* c = kBars[x * 8 / width];
            Put(rgba, width, x, y, c[0], c[1], c[2]);
        }
    // The text, through GDI into a bitmap of the card's size, then over it in white.
    bool wrote = false;
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = dc ? CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0) : nullptr;
    if (bitmap && bits) {
        std::memset(bits, 0, static_cast<std::size_t>(width) * height * 4);
        HGDIOBJ old = SelectObject(dc, bitmap);
        // A negative height asks for character height, not cell height: 90 at 1080 rows, and at
        // least 8 on small cards.
        HFONT font = CreateFontW(-(height / 12 > 8 ? height / 12 : 8), 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                                 OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, NONANTIALIASED_QUALITY, DEFAULT_PITCH, L"Arial");
        HGDIOBJ oldFont = font ? SelectObject(dc, font) : nullptr;
        SetTextColor(dc, RGB(255, 255, 255));
        SetBkMode(dc, TRANSPARENT);
        const std::wstring lines = Utf8ToWide(std::to_string(width) + " x " + std::to_string(height) + "\n" + name);
        // The box ends where the bars begin, and DrawTextW clips to it. DT_NOPREFIX keeps an & in
        // the name as it is.
        RECT box = {0, height / 8, width, top};
        wrote = DrawTextW(dc, lines.c_str(), -1, &box, DT_CENTER | DT_NOPREFIX) != 0;
        GdiFlush();
        const auto* px = static_cast<const std::uint8_t*>(bits);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (px[(static_cast<std::size_t>(y) * width + x) * 4 + 1] > 127) Put(rgba, width, x, y, 255, 255, 255);
        if (oldFont) SelectObject(dc, oldFont);
        if (font) DeleteObject(font);
        SelectObject(dc, old);
    }
    if (bitmap) DeleteObject(bitmap);
    if (dc) DeleteDC(dc);
    // The grid last, over everything, so its lines are on every pixel they name.
    for (int k = 0; k <= kTestCardColumns; ++k) {
        const int x = TestCardGridLine(k, kTestCardColumns, width);
        for (int y = 0; y < height; ++y) Put(rgba, width, x, y, 255, 255, 255);
    }
    for (int k = 0; k <= kTestCardRows; ++k) {
        const int y = TestCardGridLine(k, kTestCardRows, height);
        for (int x = 0; x < width; ++x) Put(rgba, width, x, y, 255, 255, 255);
    }
    // False means the text is missing; bars and grid are drawn regardless.
    return wrote;
}
