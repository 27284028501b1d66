/*
 * Makes the main window and turns its messages and menu choices into work for the host. WinMain
 * registers the class, creates the window and loads the startup blocks, in that order; the host
 * pointer then travels in the window's user data, where the window procedure looks it up for each
 * message. Most menu items post a command to the host instead of changing it directly, and the
 * menus are filled from the host's state as they open. The globals carry the window's names into
 * this code and the failure and exit codes back to WinMain.
 */
#include "app/MainWindow.h"

#include <cstdio>

#include "app/CommandLine.h"
#include "app/HostApp.h"
#include "platform/MessageBox.h"
#include "platform/ModalLoop.h"
#include "app/Session.h"
#include "app/resource.h"
#include "app/ViewMenu.h"
#include "ui/HostUi.h"
#include "ui/ViewWindows.h"
#include "block/BlockGuard.h"
#include "block/BlockInstance.h"
#include "block/BlockModule.h"
#include "gfx/D3D11Renderer.h"
#include "platform/TextConversion.h"
#include "video/VideoDecoder.h"

namespace {
// Kept from CreateMainWindow for the About box, which needs the module that holds its dialog
// resource.
HINSTANCE g_instance = nullptr;
}  // namespace

// WinMain loads both strings before the class is registered; registering and creating must see the
// same class name.
wchar_t g_windowTitle[100];
wchar_t g_windowClass[100];
// WinMain returns 1 when this is set, ahead of g_exitCode.
bool g_deviceFailed = false;
int g_exitCode = 0;

void RegisterMainWindowClass(HINSTANCE instance) {
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof wc;
    // Without CS_DBLCLKS Windows would send no WM_LBUTTONDBLCLK, and the tiles would not hear of
    // double clicks.
    wc.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
    wc.lpfnWndProc = WndProc;
    wc.cbClsExtra = 0;
    wc.cbWndExtra = 0;
    wc.hInstance = instance;
    wc.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(IDI_TAVRIN));
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszMenuName = MAKEINTRESOURCEW(IDC_TAVRIN);
    wc.lpszClassName = g_windowClass;
    wc.hIconSm = LoadIconW(instance, MAKEINTRESOURCEW(IDI_TAVRIN));
    RegisterClassExW(&wc);
}

// The user data is zero until AttachHost sets it, so callers must expect null.
HostApp* HostOfWindow(HWND window) { return reinterpret_cast<HostApp*>(GetWindowLongPtrW(window, GWLP_USERDATA)); }

void AttachHost(HWND window, HostApp* host) { SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(host)); }

// Returns false only when no window could be made, and then leaves made untouched. Without a
// Direct3D device it still returns true and hands over the host, which the caller must delete.
bool CreateMainWindow(HINSTANCE instance, int showCommand, HostApp** made) {
    g_instance = instance;
    HWND window = CreateWindowExW(0, g_windowClass, g_windowTitle, WS_OVERLAPPEDWINDOW, 0, 30, 1920, 1110,
                                  nullptr, nullptr, instance, nullptr);
    if (!window) return false;
    // The View menu is the one with "Tiles in Free Area"; its windows come from their rows.
    HMENU bar = GetMenu(window);
    // A window without a menu skips the loop. GetMenuState gives -1 for an item the menu does not
    // hold, which is how the right submenu is told from the rest.
    for (int k = 0; bar && k < GetMenuItemCount(bar); ++k) {
        HMENU sub = GetSubMenu(bar, k);
        if (sub && GetMenuState(sub, IDM_TILES_IN_FREE_AREA, MF_BYCOMMAND) != static_cast<UINT>(-1)) AddViewWindowItems(sub);
    }
    // The host does not exist yet, so messages sent by these two calls take the window procedure's
    // paths for a null host.
    ShowWindow(window, showCommand);
    UpdateWindow(window);

    HostApp* host = new HostApp();
    *made = host;
    AttachHost(window, host);
    host->showMessages = true;
    host->Init(window);
    if (!host->renderer) {
        // Without a device the window could only stay black: say why and close.
        ShowMessage(window,
                    "Tavrin could not create a Direct3D 11 device (feature level 11_0) for this window.\n\n" +
                        (host->deviceError.empty() ? std::string("No graphics adapter was found.") : host->deviceError),
                    MB_ICONERROR);
        g_deviceFailed = true;
        // This sends WM_DESTROY, which posts the quit message that ends WinMain's loop.
        DestroyWindow(window);
    }
    return true;
}

// "Reload x.qvbdll": a verb and a library's file name, whose "&" is no mnemonic.
static std::string MenuLabel(const char* verb, const std::string& path) {
    // Either kind of slash ends the folder part. Each "&" is doubled and the search goes on two
    // characters later, past the pair; one character later it would find the second "&" and never
    // end. "C:\fx\R&B.qvbdll" with "Reload " gives "Reload R&&B.qvbdll", shown with a single "&".
    const std::size_t slash = path.find_last_of("\\/");
    std::string label = verb + (slash == std::string::npos ? path : path.substr(slash + 1));
    for (std::size_t at = label.find('&'); at != std::string::npos; at = label.find('&', at + 2)) label.insert(at, "&");
    return label;
}

// The Block menu as it opens: the check marks, then a "Reload" and an "Unload" item
// for each library.
void FillBlockMenu(HostApp* host, HMENU menu) {
    CheckMenuItem(menu, IDM_WATCH, MF_BYCOMMAND | (host->Libraries().Watching() ? MF_CHECKED : MF_UNCHECKED));
    CheckMenuItem(menu, IDM_WRITE_DUMPS, MF_BYCOMMAND | (BlockGuard::WritesDumps() ? MF_CHECKED : MF_UNCHECKED));
    // One library that faulted while its values were being restored is enough to enable the item.
    bool restoringFault = false;
    for (const BlockModule* module : host->modules) restoringFault = restoringFault || module->faultedRestoring;
    EnableMenuItem(menu, IDM_RELOAD_WITHOUT_VALUES, MF_BYCOMMAND | (restoringFault ? MF_ENABLED : MF_GRAYED));
    while (GetMenuItemCount(menu) > 4) DeleteMenu(menu, 4, MF_BYPOSITION);
    // The first four items are fixed; what earlier openings added after them is already deleted
    // here, so an empty list leaves no separator behind.
    if (host->modules.empty()) return;
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    // The id carries the library's index, which WM_COMMAND gets back by subtracting the first id.
    // Libraries beyond the reserved range get no item, as their ids would run into other commands.
    // The unload items work the same way.
    for (std::size_t i = 0; i < host->modules.size() && i <= IDM_RELOAD_LAST - IDM_RELOAD_FIRST; ++i)
        AppendMenuW(menu, MF_STRING, IDM_RELOAD_FIRST + i, Utf8ToWide(MenuLabel("Reload ", host->modules[i]->path)).c_str());
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    for (std::size_t i = 0; i < host->modules.size() && i <= IDM_UNLOAD_LAST - IDM_UNLOAD_FIRST; ++i)
        AppendMenuW(menu, MF_STRING, IDM_UNLOAD_FIRST + i, Utf8ToWide(MenuLabel("Unload ", host->modules[i]->path)).c_str());
}

// The View menu's check marks: which windows are open.
void FillViewMenu(HostApp* host, HMENU menu) {
    if (!host->ui) return;
    const HostUi& ui = *host->ui;
    CheckViewWindowItems(menu, ui);
    CheckMenuItem(menu, IDM_TILES_IN_FREE_AREA, MF_BYCOMMAND | (host->tilesInFreeArea ? MF_CHECKED : MF_UNCHECKED));
}

// The Edit menu names the step each item would take, and greys what has none.
void FillEditMenu(HostApp* host, HMENU menu) {
    const UndoStep* undo = host->history.NextUndo();
    const UndoStep* redo = host->history.NextRedo();
    const std::wstring undoLabel = undo ? L"&Undo " + Utf8ToWide(undo->name) + L"\tCtrl+Z" : L"&Undo\tCtrl+Z";
    const std::wstring redoLabel = redo ? L"&Redo " + Utf8ToWide(redo->name) + L"\tCtrl+Y" : L"&Redo\tCtrl+Y";
    // ModifyMenuW replaces the whole item, so the id is given again; without it the next opening
    // could not find the item. The text after the tab is the shortcut, set in its own column.
    ModifyMenuW(menu, IDM_UNDO, MF_BYCOMMAND | MF_STRING | (undo ? MF_ENABLED : MF_GRAYED), IDM_UNDO, undoLabel.c_str());
    ModifyMenuW(menu, IDM_REDO, MF_BYCOMMAND | MF_STRING | (redo ? MF_ENABLED : MF_GRAYED), IDM_REDO, redoLabel.c_str());
}

namespace {
// Every image property of the instance gets the same picture. The settings are taken by reference,
// so the assignments change the instance's own source.
void FeedPicture(BlockInstance& instance, const std::string& imageFile) {
    if (!instance.inputs) return;
    for (const VornalExposedProperty* property : instance.properties) {
        if (property->GetType() != TypeCode(ExposedPropertyType::Image)) continue;
        ImageSourceSettings& settings = instance.inputs->images.For(property->id).settings;
        settings.kind = IsVideoPath(imageFile) ? ImageSourceKind::Video : ImageSourceKind::File;
        settings.path = imageFile;
    }
}

std::string FullPath(const std::string& path) {
    wchar_t full[MAX_PATH];
    // The result is 0 on failure and the needed size when the buffer is too small, so only a
    // length between the two is a path. In the other cases the path is returned as it came.
    const DWORD n = GetFullPathNameW(Utf8ToWide(path).c_str(), MAX_PATH, full, nullptr);
    return n > 0 && n < MAX_PATH ? WideToUtf8(full) : path;
}
}  // namespace

void LoadStartupBlocks(HostApp* host, const std::vector<std::string>& paths, std::size_t isolateFrom,
                       const std::string& imageFile) {
    // Each as File > "Open QVB.." would load it; one that fails is named, and the rest still load.
    // Posted as commands and applied at once, before the first frame, so the picture finds the instances.
    const std::size_t firstNew = host->instances.size();
    // The position in the whole list decides isolation, sessions counted too: with isolateFrom 2
    // and three blocks, the first two load normally and the third isolated.
    for (std::size_t i = 0; i < paths.size(); ++i) {
        const std::string& path = paths[i];
        // A session joins what is loaded; a block is one more instance.
        HostCommand load = IsSessionPath(path) ? HostCommand(Cmd::OpenSession{path, false})
                                               : HostCommand(Cmd::LoadLibrary{path, i >= isolateFrom});
        load.tell = true;
        host->Post(load, CommandSender::CommandLine);
    }
    // Without this the commands would still be waiting, and the loop below would find no new
    // instances to feed.
    host->ApplyCommands();
    if (imageFile.empty()) return;
    // A relative path is the caller's: taken against the folder Tavrin started in.
    const std::string picture = FullPath(imageFile);
    // Instances that were there before the call keep their pictures; those a session brought in
    // are fed as well.
    for (std::size_t i = firstNew; i < host->instances.size(); ++i) FeedPicture(*host->instances[i], picture);
}

namespace {
// What a menu item or accelerator changes goes by the command road; a
// refusal it should hear of comes back as a message box.
void PostFromMenu(HostApp* host, HostCommand command, bool tell = false) {
    command.tell = tell;
    host->Post(command, CommandSender::Window);
}

// Takes the state the window has now and posts the opposite.
void PostToggleWindow(HostApp* host, const char* name, bool shown) { PostFromMenu(host, Cmd::ShowWindow{name, !shown}); }
}  // namespace

LRESULT CALLBACK WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Null until the host is made, and after it is gone.
    HostApp* const host = HostOfWindow(window);
    // The user interface sees every message first, through the path without one while there is no
    // host or no interface. What it takes goes no further.
    if (host && host->ui ? host->ui->HandleWindowMessage(window, message, wParam, lParam)
                             : HostUi::HandleWindowMessageWithoutUi(window, message, wParam, lParam))
        return 1;
    switch (message) {
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    // The client area may be empty, so Resize must cope with 0 x 0.
    case WM_SIZE: {
        RECT client = {};
        GetClientRect(window, &client);
        if (host) {
            const LONG w = client.right - client.left, h = client.bottom - client.top;
            host->Resize(static_cast<int>(w < 0 ? -w : w), static_cast<int>(h < 0 ? -h : h));
        }
        return 0;
    }
    case WM_PAINT: {
        PAINTSTRUCT ps;
        // Nothing is drawn here, since frames come from WinMain's loop. The pair marks the area as
        // painted; otherwise Windows would keep sending WM_PAINT.
        BeginPaint(window, &ps);
        EndPaint(window, &ps);
        return 0;
    }
    case WM_LBUTTONDBLCLK:
        // The coordinates are signed 16-bit values: through short, 0xFFFF becomes -1 and not
        // 65535.
        if (host && host->ui)
            host->ui->tiles.NoteDoubleClick(static_cast<float>(static_cast<short>(LOWORD(lParam))),
                                              static_cast<float>(static_cast<short>(HIWORD(lParam))));
        return 0;
    case WM_DISPLAYCHANGE:
        // A monitor came or went: the outputs on one that went move to the primary.
        if (host) host->Post(Cmd::ListMonitors{}, CommandSender::Window);
        return 0;
    case WM_EXITMENULOOP:
        HostUi::ReadAltAgain();
        return 0;
    case WM_INITMENUPOPUP:
        // The Block menu is the one with the watch item.
        if (host && GetMenuState(reinterpret_cast<HMENU>(wParam), IDM_WATCH, MF_BYCOMMAND) != static_cast<UINT>(-1))
            FillBlockMenu(host, reinterpret_cast<HMENU>(wParam));
        if (host && GetMenuState(reinterpret_cast<HMENU>(wParam), IDM_TILES_IN_FREE_AREA, MF_BYCOMMAND) != static_cast<UINT>(-1))
            FillViewMenu(host, reinterpret_cast<HMENU>(wParam));
        if (host && GetMenuState(reinterpret_cast<HMENU>(wParam), IDM_UNDO, MF_BYCOMMAND) != static_cast<UINT>(-1))
            FillEditMenu(host, reinterpret_cast<HMENU>(wParam));
        return 0;
    case WM_COMMAND:
        // The ids made by FillBlockMenu are handled before the switch because they form ranges.
        // The index is checked against the current list, and the command carries the path, so it
        // does not depend on the library's position when it is applied.
        if (host && LOWORD(wParam) >= IDM_UNLOAD_FIRST && LOWORD(wParam) <= IDM_UNLOAD_LAST) {
            const std::size_t index = LOWORD(wParam) - IDM_UNLOAD_FIRST;
            if (index < host->modules.size())
                PostFromMenu(host, Cmd::UnloadLibrary{host->modules[index]->path});
            return 0;
        }
        if (host && LOWORD(wParam) >= IDM_RELOAD_FIRST && LOWORD(wParam) <= IDM_RELOAD_LAST) {
            const std::size_t index = LOWORD(wParam) - IDM_RELOAD_FIRST;
            if (index < host->modules.size())
                PostFromMenu(host, Cmd::ReloadLibrary{host->modules[index]->path, true}, true);
            return 0;
        }
        // The row's shown field is a pointer to a member of the interface, so one branch serves
        // the windows of all rows.
        if (const ViewWindowRow* row = ViewWindowOfMenuId(LOWORD(wParam))) {
            if (host && host->ui) PostToggleWindow(host, row->title, host->ui->*row->shown);
            return 0;
        }
        switch (LOWORD(wParam)) {
        case IDM_SAVE_SESSION:
            if (host) host->ChooseSessionToSave(window);
            return 0;
        case IDM_OPEN_SESSION:
            if (host) host->ChooseSessionToOpen(window);
            return 0;
        case IDM_RENDER_TO_FILES:
            if (host && host->ui) PostFromMenu(host, Cmd::ShowWindow{"Render to Files", true});
            return 0;
        case IDM_UNDO:
            if (host) PostFromMenu(host, Cmd::Undo{});
            return 0;
        case IDM_REDO:
            if (host) PostFromMenu(host, Cmd::Redo{});
            return 0;
        case IDM_TILES_IN_FREE_AREA:
            if (host) PostFromMenu(host, Cmd::SetTileLayout{!host->tilesInFreeArea});
            return 0;
        case IDM_WATCH:
            if (host) PostFromMenu(host, Cmd::SetWatch{!host->Libraries().Watching()});
            return 0;
        case IDM_RELOAD_WITHOUT_VALUES:
            if (host) PostFromMenu(host, Cmd::ReloadFaultedWithoutValues{});
            return 0;
        case IDM_WRITE_DUMPS:
            // This setting belongs to the guard, so it changes at once, with no command and no
            // host needed.
            BlockGuard::SetWriteDumps(!BlockGuard::WritesDumps());
            return 0;
        case IDM_RELOAD_ALL:
            if (host) PostFromMenu(host, Cmd::ReloadAll{}, true);
            return 0;
        case IDM_ABOUT:
            {
                // The inner braces end the ModalLoop as soon as the dialog has closed.
                ModalLoop modal(window);
                DialogBoxParamW(g_instance, MAKEINTRESOURCEW(IDD_ABOUTBOX), window, AboutDlgProc, 0);
            }
            return 0;
        case IDM_EXIT:
            // Leaves by the same road as closing the window: WM_DESTROY, then the quit message.
            DestroyWindow(window);
            return 0;
        case IDM_OPEN_BLOCK:
            if (host) host->ChooseBlockFile(window);
            return 0;
        case IDM_OPEN_BLOCK_ISOLATED:
            if (host) host->ChooseBlockFile(window, true);
            return 0;
        default:
            return DefWindowProcW(window, WM_COMMAND, wParam, lParam);
        }
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

// TRUE on WM_INITDIALOG lets Windows set the first focus. IDCANCEL also arrives for Esc, so that
// closes the box as OK does. FALSE leaves a message to the dialog's default handling.
INT_PTR CALLBACK AboutDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
    case WM_INITDIALOG:
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
            EndDialog(dialog, LOWORD(wParam));
            return TRUE;
        }
        break;
    }
    return FALSE;
}
