// Common dialogs: the save-file dialog and the printer dialog. They reach the operator through
// the installed user-interface sink (platform/ui_sink.h): the program installs its window-system
// one, tests a recorder. The default sink (no window system) cancels every dialog.
#pragma once

#include "win32/types.h"

typedef UINT_PTR(CALLBACK* LPOFNHOOKPROC)(HWND, UINT, WPARAM, LPARAM);
typedef UINT_PTR(CALLBACK* LPPRINTHOOKPROC)(HWND, UINT, WPARAM, LPARAM);
typedef UINT_PTR(CALLBACK* LPSETUPHOOKPROC)(HWND, UINT, WPARAM, LPARAM);

typedef struct tagOFNA {
    DWORD lStructSize;
    HWND hwndOwner;
    HINSTANCE hInstance;
    LPCSTR lpstrFilter; // pairs of description and pattern, each ended by a zero, then a zero
    LPSTR lpstrCustomFilter;
    DWORD nMaxCustFilter;
    DWORD nFilterIndex; // 1-based; 0 takes the first pair
    LPSTR lpstrFile;    // in: the initial name; out: the chosen full name
    DWORD nMaxFile;
    LPSTR lpstrFileTitle;
    DWORD nMaxFileTitle;
    LPCSTR lpstrInitialDir;
    LPCSTR lpstrTitle;
    DWORD Flags;
    WORD nFileOffset;
    WORD nFileExtension;
    LPCSTR lpstrDefExt;
    LPARAM lCustData;
    LPOFNHOOKPROC lpfnHook;
    LPCSTR lpTemplateName;
} OPENFILENAMEA, *LPOPENFILENAMEA;

// Flags of OPENFILENAMEA.
#define OFN_READONLY 0x00000001u
#define OFN_OVERWRITEPROMPT 0x00000002u
#define OFN_HIDEREADONLY 0x00000004u
#define OFN_NOCHANGEDIR 0x00000008u
#define OFN_PATHMUSTEXIST 0x00000800u
#define OFN_FILEMUSTEXIST 0x00001000u
#define OFN_NOREADONLYRETURN 0x00008000u
#define OFN_EXPLORER 0x00080000u
#define OFN_ENABLESIZING 0x00800000u

// Printer names after the record: offsets in characters from its start.
typedef struct tagDEVNAMES {
    WORD wDriverOffset;
    WORD wDeviceOffset;
    WORD wOutputOffset;
    WORD wDefault;
} DEVNAMES, *LPDEVNAMES;
#define DN_DEFAULTPRN 0x0001u

typedef struct tagPDA {
    DWORD lStructSize;
    HWND hwndOwner;
    HGLOBAL hDevMode;  // DEVMODEA (win32/printing.h), or null
    HGLOBAL hDevNames; // DEVNAMES, or null
    HDC hDC;
    DWORD Flags;
    WORD nFromPage;
    WORD nToPage;
    WORD nMinPage;
    WORD nMaxPage;
    WORD nCopies;
    HINSTANCE hInstance;
    LPARAM lCustData;
    LPPRINTHOOKPROC lpfnPrintHook;
    LPSETUPHOOKPROC lpfnSetupHook;
    LPCSTR lpPrintTemplateName;
    LPCSTR lpSetupTemplateName;
    HGLOBAL hPrintTemplate;
    HGLOBAL hSetupTemplate;
} PRINTDLGA, *LPPRINTDLGA;

// Flags of PRINTDLGA.
#define PD_ALLPAGES 0x00000000u
#define PD_PRINTSETUP 0x00000040u
#define PD_RETURNDC 0x00000100u
#define PD_RETURNIC 0x00000200u
#define PD_RETURNDEFAULT 0x00000400u

// Extended errors (CommDlgExtendedError).
#define CDERR_STRUCTSIZE 0x0001u
#define CDERR_INITIALIZATION 0x0002u
#define CDERR_MEMALLOCFAILURE 0x0009u
#define PDERR_RETDEFFAILURE 0x1009u
#define PDERR_NODEFAULTPRN 0x1008u
#define FNERR_BUFFERTOOSMALL 0x3003u
#define FNERR_INVALIDFILENAME 0x3002u

extern "C" {
// The save-file dialog. TRUE when the operator chose a name: the full name (CP1251) in
// lpstrFile, nFileOffset and nFileExtension (0 without an extension) set, the default extension
// added to a name without one. FALSE when cancelled (CommDlgExtendedError 0) or on an error
// (its code, FNERR_BUFFERTOOSMALL when lpstrFile is too short: its first two bytes then hold the
// length needed).
BOOL WINAPI GetSaveFileNameA(LPOPENFILENAMEA ofn);
// The printer dialog. PD_RETURNDEFAULT: no dialog, the default printer's records in hDevMode
// and hDevNames (which must be null on entry). Otherwise (PD_PRINTSETUP) the printer set-up
// dialog opened on the printer the records name; on OK they are replaced by new ones (the old
// ones freed). With PD_RETURNDC also a device context of the printer in hDC. The records are
// GlobalAlloc memory the caller frees. FALSE when cancelled (CommDlgExtendedError 0) or on an
// error (PDERR_NODEFAULTPRN without a printer).
BOOL WINAPI PrintDlgA(LPPRINTDLGA pd);
// The error of the last common dialog call on this thread (0: none, or cancelled).
DWORD WINAPI CommDlgExtendedError(void);
}
