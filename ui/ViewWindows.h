// The windows a person opens and closes, one row each: its title (the View
// menu's item, the name show-window and sessions know it by), its key, and
// its shown flag. The View menu, its keys and check marks, the show-window
// command and a session's list of open windows are all made from these rows;
// a new window is a row here and its Draw call in HostUi or HostDrawUi.
#pragma once

#include <cstddef>

class HostUi;

struct ViewWindowRow {
    const char* title;
    int functionKey;     // 2 for F2, … (0: none)
    bool HostUi::*shown;
    bool inViewMenu;     // and kept in sessions; "Render to Files" is opened from the File menu
};

extern const ViewWindowRow kViewWindowRows[];
extern const std::size_t kViewWindowRowCount;
// The row with this title, or null.
const ViewWindowRow* FindViewWindow(const char* title);
