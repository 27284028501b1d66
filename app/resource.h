// Identifiers of the program's resources.
#pragma once

#define IDS_APP_TITLE 103
#define IDS_WINDOW_CLASS 109
#define IDI_TAVRIN 107
#define IDC_TAVRIN 109
#define IDD_ABOUTBOX 103
#define IDM_ABOUT 104
#define IDM_EXIT 105
#define IDM_OPEN_BLOCK 32771
#define IDM_SAVE_SESSION 32774
#define IDM_OPEN_SESSION 32775
#define IDM_WATCH 32772
#define IDM_RELOAD_ALL 32773
#define IDM_TIMINGS 32776
#define IDM_BLOCK_LOG 32777
#define IDM_DMX 32778
#define IDM_OPEN_BLOCK_ISOLATED 32779
#define IDM_WRITE_DUMPS 32780
// "Reload" of library i is IDM_RELOAD_FIRST + i.
#define IDM_RELOAD_FIRST 33000
#define IDM_RELOAD_LAST 33999
#define IDC_STATIC -1
