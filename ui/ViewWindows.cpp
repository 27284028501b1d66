/*
 * Holds the table of windows that can be shown or hidden and finds a row by title; a row points to
 * a bool member of HostUi, so it needs a HostUi object to be read or set.
 */
#include "ui/ViewWindows.h"

#include <cstring>

#include "ui/HostUi.h"

// In the View menu's order.
const ViewWindowRow kViewWindowRows[] = {
    {"Timings", 2, &HostUi::showTimings, true},
    {"Block Log", 3, &HostUi::showBlockLog, true},
    {"DMX", 4, &HostUi::showDmx, true},
    {"Transport", 5, &HostUi::showTransport, true},
    {"OSC", 6, &HostUi::showOsc, true},
    {"Cues", 7, &HostUi::showCues, true},
    {"Remote", 8, &HostUi::showRemote, true},
    {"Audio", 9, &HostUi::showAudio, true},
    {"Outputs", 11, &HostUi::showOutputs, true},
    {"Render to Files", 0, &HostUi::showRender, false},
};
const std::size_t kViewWindowRowCount = sizeof kViewWindowRows / sizeof kViewWindowRows[0];

const ViewWindowRow* FindViewWindow(const char* title) {
    // The match is exact, case included: "DMX" is found, "dmx" gives null.
    for (const ViewWindowRow& row : kViewWindowRows)
        if (std::strcmp(row.title, title) == 0) return &row;
    return nullptr;
}
