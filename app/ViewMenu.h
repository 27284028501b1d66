// The View menu's windows and their keys, made from ui/ViewWindows' rows
// when the main window is made: the resource file holds only the rest.
#pragma once

#include <windows.h>

class HostUi;
struct ViewWindowRow;

// The first menu id of the rows: row k is kViewWindowFirstId + k.
constexpr UINT kViewWindowFirstId = 35000;

// Each row of the View menu as an item ("Timings\tF2") before the menu's first item.
void AddViewWindowItems(HMENU viewMenu);
// The resource's accelerators and each row's key.
HACCEL MakeAccelerators(HINSTANCE instance, int resource);
// The row a menu id names, or null.
const ViewWindowRow* ViewWindowOfMenuId(UINT id);
// The check marks of the rows' items: which windows are open.
void CheckViewWindowItems(HMENU menu, const HostUi& ui);
