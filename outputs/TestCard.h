// An output's test card, for lining a projector up and seeing a dropped
// frame: a grid whose lines fall on known pixels, colour bars, the monitor's
// resolution and the output's name written on it (the still part, made once
// per size and name), and a marker that moves a step a frame with the frame
// counter beside it (the moving part, drawn into a small band each frame).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The grid's lines: 16 columns and 9 rows, the outermost on the edge pixels,
// line k of n at round(k × (size − 1) / n).
int TestCardGridLine(int k, int lines, int size);
constexpr int kTestCardColumns = 16, kTestCardRows = 9;

// The still part into `rgba` (width × height × 4 bytes, resized to it): black,
// the white grid, eight colour bars across the middle fifth, and the text
// "1280 x 720" and `name` in the centre. False when Windows would not draw
// the text (the rest is drawn).
bool DrawTestCard(int width, int height, const std::string& name, std::vector<std::uint8_t>* rgba);

// The band the moving part takes, at the bottom above the last grid row's
// line: its height in pixels for a card of `height`.
int TestCardBandHeight(int height);
// Where the marker (a square as tall as the band) stands on frame `frame`:
// its left edge, moving 8 pixels a frame across the card and back to the start.
int TestCardMarkerX(std::uint64_t frame, int width, int height);
// The band's top row: the band ends one pixel above the bottom grid line.
int TestCardBandTop(int height);
// The frame counter's digits are cells of this width, as tall as the band.
int TestCardDigitWidth(int height);
// Where a counter of `digits` digits starts: right of the marker, or left
// of it where it would run off the card.
int TestCardCounterX(int markerX, int digits, int width, int height);
// "0" to "9" side by side in cells of TestCardDigitWidth × TestCardBandHeight,
// white on black (`rgba` resized to 10 cells).
bool DrawTestCardDigits(int height, std::vector<std::uint8_t>* rgba);
