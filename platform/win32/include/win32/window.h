// Windows (user32): handles and messages, as far as the platform's windows need them. Every
// HWND names a window of the platform's window table (platform/window_table.h): the capture
// windows of the capture layer (vfw.h) answer SendMessageA; PostMessageA is how a driver's
// window callback reaches a window.
#pragma once

#include "win32/gdi_types.h"
#include "win32/types.h"

#define WM_USER 0x0400u
#define WM_DESTROY 0x0002u
#define WM_SETTEXT 0x000Cu
#define WM_GETTEXT 0x000Du
#define WM_GETTEXTLENGTH 0x000Eu
// A window's icons (LoadIconA): WM_SETICON with ICON_BIG or ICON_SMALL and the icon returns the
// previous one; WM_GETICON reads it. WM_QUERYDRAGICON asks a window for the icon to drag.
#define WM_QUERYDRAGICON 0x0037u
#define WM_GETICON 0x007Fu
#define WM_SETICON 0x0080u
#define ICON_SMALL 0
#define ICON_BIG 1

// Mouse messages (also the second parameter of a notification-area icon's callback message).
#define WM_MOUSEMOVE 0x0200u
#define WM_LBUTTONDOWN 0x0201u
#define WM_LBUTTONUP 0x0202u
#define WM_LBUTTONDBLCLK 0x0203u
#define WM_RBUTTONDOWN 0x0204u
#define WM_RBUTTONUP 0x0205u
#define WM_RBUTTONDBLCLK 0x0206u
#define WM_MBUTTONDOWN 0x0207u
#define WM_MBUTTONUP 0x0208u
#define WM_MBUTTONDBLCLK 0x0209u

// GetWindowLongA / SetWindowLongA: only the extended style is kept.
#define GWL_EXSTYLE (-20)
#define WS_EX_TOPMOST 0x00000008u
#define WS_EX_TOOLWINDOW 0x00000080u
#define WS_EX_APPWINDOW 0x00040000u

// Window styles the station passes when it creates capture windows.
#define WS_CHILD 0x40000000u
#define WS_VISIBLE 0x10000000u
#define WS_BORDER 0x00800000u
#define WS_POPUP 0x80000000u

// ShowWindow commands (every command but SW_HIDE shows the window).
#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_SHOW 5
#define SW_SHOWDEFAULT 10

// SetWindowPos flags.
#define SWP_NOSIZE 0x0001u
#define SWP_NOMOVE 0x0002u
#define SWP_NOZORDER 0x0004u
#define SWP_NOACTIVATE 0x0010u
#define SWP_SHOWWINDOW 0x0040u
#define SWP_HIDEWINDOW 0x0080u

// SendMessageA to every top-level window (the open dialogs); the answer is 0.
#define HWND_BROADCAST (reinterpret_cast<HWND>(static_cast<ULONG_PTR>(0xFFFF)))

typedef WORD ATOM;
typedef LRESULT(CALLBACK* WNDPROC)(HWND, UINT, WPARAM, LPARAM);

// A window class: only the window procedure and the name are used.
typedef struct tagWNDCLASSA {
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HANDLE hCursor;
    HANDLE hbrBackground;
    LPCSTR lpszMenuName;
    LPCSTR lpszClassName;
} WNDCLASSA;

extern "C" {
// Registers the class in this process; 0 with ERROR_CLASS_ALREADY_EXISTS for a name taken
// (names match ignoring case), ERROR_INVALID_PARAMETER without a procedure or a name.
ATOM WINAPI RegisterClassA(const WNDCLASSA* lpWndClass);
BOOL WINAPI UnregisterClassA(LPCSTR lpClassName, HINSTANCE hInstance);
// A window of a registered class: its messages go to the class's procedure. Null with
// ERROR_CANNOT_FIND_WND_CLASS for an unknown class. A window without WS_CHILD is top-level.
HWND WINAPI CreateWindowExA(DWORD dwExStyle, LPCSTR lpClassName, LPCSTR lpWindowName, DWORD dwStyle,
                            int X, int Y, int nWidth, int nHeight, HWND hWndParent, HMENU hMenu,
                            HINSTANCE hInstance, LPVOID lpParam);
// The default handling: every message is answered with 0.
LRESULT WINAPI DefWindowProcA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
// GWL_EXSTYLE only; 0 with ERROR_INVALID_INDEX for another index, ERROR_INVALID_WINDOW_HANDLE
// for an unknown window. SetWindowLongA answers the previous value.
LONG WINAPI GetWindowLongA(HWND hWnd, int nIndex);
LONG WINAPI SetWindowLongA(HWND hWnd, int nIndex, LONG dwNewLong);
// Finds only the shell's taskbar window (class "Shell_TrayWnd"), there while the desktop shows
// a notification area; null for every other class.
HWND WINAPI FindWindowA(LPCSTR lpClassName, LPCSTR lpWindowName);
// The mouse cursor's screen position (platform/notification_area.h moves it).
BOOL WINAPI GetCursorPos(LPPOINT lpPoint);

// Calls the window's handler on the calling thread and returns its answer; 0 for a window
// that does not exist (any more).
LRESULT WINAPI SendMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
// Hands the message to the window without waiting; FALSE for a window that does not exist.
BOOL WINAPI PostMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
BOOL WINAPI IsWindow(HWND hWnd);
// The thread that created the window (0 for an unknown window); the process id is this
// process's.
DWORD WINAPI GetWindowThreadProcessId(HWND hWnd, LPDWORD lpdwProcessId);
// A window's visibility and placement are kept (nothing is drawn). ShowWindow answers whether
// the window was visible before.
BOOL WINAPI ShowWindow(HWND hWnd, int nCmdShow);
BOOL WINAPI IsWindowVisible(HWND hWnd);
BOOL WINAPI SetWindowPos(HWND hWnd, HWND hWndInsertAfter, int X, int Y, int cx, int cy,
                         UINT uFlags);
// A capture window first ends its capture and disconnects its driver. FALSE for an unknown
// window.
BOOL WINAPI DestroyWindow(HWND hWnd);
// Between screen and client coordinates. A window's client area starts at its placement's
// x and y, which are taken as screen coordinates (windows here have no frames and no nesting).
// FALSE for an unknown window.
BOOL WINAPI ScreenToClient(HWND hWnd, LPPOINT lpPoint);
BOOL WINAPI ClientToScreen(HWND hWnd, LPPOINT lpPoint);
// Answers whether the window was disabled before; FALSE for an unknown window.
BOOL WINAPI EnableWindow(HWND hWnd, BOOL bEnable);
BOOL WINAPI IsWindowEnabled(HWND hWnd);
// WM_SETTEXT and WM_GETTEXT to the window.
BOOL WINAPI SetWindowTextA(HWND hWnd, LPCSTR lpString);
int WINAPI GetWindowTextA(HWND hWnd, LPSTR lpString, int nMaxCount);
}
