// Where a window opens so it covers none of the windows already open: its
// usual place when that is clear, else the first clear place, row by row from
// the top left, else where it covers least of them and of their title bars. Plain arithmetic on
// rectangles, for the tool windows and their tests alike.
#pragma once

#include <vector>

struct PlaceRect {
    float x = 0, y = 0, w = 0, h = 0;
};

bool Overlaps(const PlaceRect& a, const PlaceRect& b);

// `wanted` is the window at its usual place; `area` the display it must stay
// inside (as far as its size allows). Returns the window moved.
PlaceRect ClearPlace(const PlaceRect& wanted, const std::vector<PlaceRect>& open, const PlaceRect& area);
