#include "ui/WindowPlacement.h"

#include <algorithm>

namespace {
constexpr float kStep = 20.0f;     // how finely clear places are looked for
constexpr float kTitleBar = 24.0f;  // what must stay in sight of a window that is covered

bool Clear(const PlaceRect& r, const std::vector<PlaceRect>& open) {
    for (const PlaceRect& o : open)
        if (Overlaps(r, o)) return false;
    return true;
}

double OverlapArea(const PlaceRect& a, const PlaceRect& b) {
    const double w = std::min(a.x + a.w, b.x + b.w) - std::max(a.x, b.x);
    const double h = std::min(a.y + a.h, b.y + b.h) - std::max(a.y, b.y);
    return w > 0 && h > 0 ? w * h : 0.0;
}

// How much of the open windows `r` would cover, a title bar's strip counted a hundred times.
double Covered(const PlaceRect& r, const std::vector<PlaceRect>& open) {
    double cover = 0.0;
    for (const PlaceRect& o : open) cover += OverlapArea(r, o) + 100.0 * OverlapArea(r, {o.x, o.y, o.w, kTitleBar});
    return cover;
}

PlaceRect Inside(PlaceRect r, const PlaceRect& area) {
    r.x = std::max(area.x, std::min(r.x, area.x + area.w - r.w));
    r.y = std::max(area.y, std::min(r.y, area.y + area.h - r.h));
    return r;
}
}  // namespace

bool Overlaps(const PlaceRect& a, const PlaceRect& b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

PlaceRect ClearPlace(const PlaceRect& wanted, const std::vector<PlaceRect>& open, const PlaceRect& area) {
    const PlaceRect usual = Inside(wanted, area);
    if (Clear(usual, open)) return usual;
    PlaceRect r = usual;
    for (r.y = area.y; r.y + r.h <= area.y + area.h; r.y += kStep)
        for (r.x = area.x; r.x + r.w <= area.x + area.w; r.x += kStep)
            if (Clear(r, open)) return r;
    // Nowhere clear: where it covers least, and a title bar far less than that
    // (the usual place wins a tie).
    PlaceRect best = usual;
    double bestCover = Covered(usual, open);
    for (r.y = area.y; r.y + r.h <= area.y + area.h; r.y += kStep)
        for (r.x = area.x; r.x + r.w <= area.x + area.w; r.x += kStep) {
            const double cover = Covered(r, open);
            if (cover < bestCover) {
                best = r;
                bestCover = cover;
            }
        }
    return best;
}
