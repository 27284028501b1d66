// Whether each control of a block changes what it draws: a mode that forgets
// to draw, or a property the shaders never read, passes every other check.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "checker/CheckReporter.h"
#include "checker/CheckSession.h"

// One value a property is tried at; which fields count follows its kind.
struct ControlTrial {
    std::string label;          // how a report names the value: an entry's name, "its minimum"
    std::vector<float> floats;  // a float property's components; empty with listEntries for a list of 0
    int number = 0;             // an int's value or a list's entry
    std::string text;           // a text property's value
    bool isEntry = false;       // one of a list's entries, which ought to draw something each
};

// The values besides its own a property is tried at: its range ends (every
// component at once), each list entry (evenly chosen when there are more than
// `most`), another number, a changed text, or an empty float list.
std::vector<ControlTrial> ControlTrials(const VornalExposedProperty& p, std::size_t most);
// Every pixel the same: what a frame that lost its drawing usually shows.
bool IsOneColour(const std::vector<std::uint32_t>& pixels);
// "#RRGGBBAA" of an RGBA8 pixel (red in the lowest byte).
std::string PixelText(std::uint32_t pixel);

// Renders the instance with each editable property at its trial values, the
// others as discovered, all at one time, and reports which never changed the
// picture and which list entries draw one flat colour when the rest does not.
void SweepControls(CheckReporter& r, CheckSession& s, BlockInstance& instance);
