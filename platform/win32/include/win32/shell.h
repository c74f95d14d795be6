// The notification area (shell32): icons a window puts there with Shell_NotifyIconA. The shell
// reports the mouse on an icon by sending the icon's callback message to its window, with the
// icon's identifier as the first and the mouse message (WM_LBUTTONDOWN...) as the second
// parameter. platform/notification_area.h reads and clicks the area.
#pragma once

#include "win32/types.h"

#define NIM_ADD 0x00000000u
#define NIM_MODIFY 0x00000001u
#define NIM_DELETE 0x00000002u

#define NIF_MESSAGE 0x00000001u
#define NIF_ICON 0x00000002u
#define NIF_TIP 0x00000004u

// The record of the first shell version: 88 bytes with 32-bit handles. Handles are pointer
// sized here, so the record grows by the padding and the wider handles on 64-bit hosts.
typedef struct _NOTIFYICONDATAA {
    DWORD cbSize;
    HWND hWnd;
    UINT uID;
    UINT uFlags;
    UINT uCallbackMessage;
    HICON hIcon;
    CHAR szTip[64];
} NOTIFYICONDATAA, *PNOTIFYICONDATAA;
static_assert(sizeof(NOTIFYICONDATAA) == (sizeof(void*) == 4 ? 88 : 104));

extern "C" {
// NIM_ADD fails for an icon (window, identifier) already there or a window that does not
// exist; NIM_MODIFY and NIM_DELETE fail for an icon that is not there. NIM_ADD and NIM_MODIFY
// take the fields named by uFlags; the tip is read up to its terminating zero, at most 63
// characters.
BOOL WINAPI Shell_NotifyIconA(DWORD dwMessage, PNOTIFYICONDATAA lpData);
}
