/*
 * Turns the rows of kViewWindowRows into menu items, accelerator keys and check marks. A row's
 * index k ties them together: its item and its key send the same id, which ViewWindowOfMenuId
 * turns back into the row. Rows left out of the menu still use up their id, so the ids can have
 * gaps.
 */
#include "app/ViewMenu.h"

#include <string>
#include <vector>

#include "platform/TextConversion.h"
#include "ui/HostUi.h"
#include "ui/ViewWindows.h"

void AddViewWindowItems(HMENU viewMenu) {
    UINT at = 0;
    for (std::size_t k = 0; k < kViewWindowRowCount; ++k) {
        const ViewWindowRow& row = kViewWindowRows[k];
        if (!row.inViewMenu) continue;
        std::string label = row.title;
        if (row.functionKey) label += "\tF" + std::to_string(row.functionKey);
        InsertMenuW(viewMenu, at++, MF_BYPOSITION | MF_STRING, kViewWindowFirstId + static_cast<UINT>(k),
                    Utf8ToWide(label).c_str());
    }
}

HACCEL MakeAccelerators(HINSTANCE instance, int resource) {
    HACCEL fixed = LoadAcceleratorsW(instance, MAKEINTRESOURCEW(resource));
    // Without a buffer the call just counts the entries.
    const int count = fixed ? CopyAcceleratorTableW(fixed, nullptr, 0) : 0;
    std::vector<ACCEL> keys(static_cast<std::size_t>(count));
    if (count > 0) CopyAcceleratorTableW(fixed, keys.data(), count);
    for (std::size_t k = 0; k < kViewWindowRowCount; ++k) {
        const ViewWindowRow& row = kViewWindowRows[k];
        if (!row.inViewMenu || row.functionKey < 1 || row.functionKey > 24) continue;
        ACCEL key = {};
        key.fVirt = FVIRTKEY;
        // Function key 2 gives VK_F1 + 1, which is VK_F2.
        key.key = static_cast<WORD>(VK_F1 + row.functionKey - 1);
        key.cmd = static_cast<WORD>(kViewWindowFirstId + k);
        keys.push_back(key);
    }
    HACCEL all = CreateAcceleratorTableW(keys.data(), static_cast<int>(keys.size()));
    // If the joined table fails, the resource's keys still work, without the rows'.
    if (!all) return fixed;
    if (fixed) DestroyAcceleratorTable(fixed);
    return all;
}

const ViewWindowRow* ViewWindowOfMenuId(UINT id) {
    // Checked before the subtraction, which is unsigned and would wrap below the first id.
    if (id < kViewWindowFirstId || id >= kViewWindowFirstId + kViewWindowRowCount) return nullptr;
    return &kViewWindowRows[id - kViewWindowFirstId];
}

void CheckViewWindowItems(HMENU menu, const HostUi& ui) {
    for (std::size_t k = 0; k < kViewWindowRowCount; ++k)
        if (kViewWindowRows[k].inViewMenu)
            CheckMenuItem(menu, kViewWindowFirstId + static_cast<UINT>(k),
                          MF_BYCOMMAND | (ui.*kViewWindowRows[k].shown ? MF_CHECKED : MF_UNCHECKED));
}
