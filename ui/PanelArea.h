// Where the panel windows lay over the back buffer after a frame, for laying
// the tiles out where none of them is.
#pragma once

#include "gfx/FrameMath.h"

// The windows shown in the frame just ended, read after it ended (popups and tooltips come and go
// and are left out); at most `most`. Returns how many were written.
int ShownPanelRects(PanelRect* out, int most);
