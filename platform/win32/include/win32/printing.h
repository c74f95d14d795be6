// Printing through GDI: printer device contexts, the print job and its pages, the printer's
// capabilities and escapes, palettes, device-independent pictures and text. A printer context
// draws on the print target that the installed user-interface sink opens for the printer
// (platform/print_target.h): the program's prints on a real printer or into a PDF file, the
// tests' recorder paints the page into an image.
#pragma once

#include "win32/gdi.h"
#include "win32/gdi_types.h"
#include "win32/types.h"

#define CCHDEVICENAME 32
#define CCHFORMNAME 32

// The printer fields of the device mode record (the leading part every version has).
typedef struct _devicemodeA {
    BYTE dmDeviceName[CCHDEVICENAME];
    WORD dmSpecVersion;
    WORD dmDriverVersion;
    WORD dmSize;
    WORD dmDriverExtra;
    DWORD dmFields;
    SHORT dmOrientation;
    SHORT dmPaperSize;
    SHORT dmPaperLength;
    SHORT dmPaperWidth;
    SHORT dmScale;
    SHORT dmCopies;
    SHORT dmDefaultSource;
    SHORT dmPrintQuality;
    SHORT dmColor;
    SHORT dmDuplex;
    SHORT dmYResolution;
    SHORT dmTTOption;
    SHORT dmCollate;
    BYTE dmFormName[CCHFORMNAME];
    WORD dmLogPixels;
    DWORD dmBitsPerPel;
    DWORD dmPelsWidth;
    DWORD dmPelsHeight;
    DWORD dmDisplayFlags;
    DWORD dmDisplayFrequency;
} DEVMODEA, *LPDEVMODEA;
static_assert(sizeof(DEVMODEA) == 124);

#define DM_SPECVERSION 0x0320u
#define DM_ORIENTATION 0x00000001u
#define DMORIENT_PORTRAIT 1
#define DMORIENT_LANDSCAPE 2

typedef struct _DOCINFOA {
    int cbSize;
    LPCSTR lpszDocName;
    LPCSTR lpszOutput;
    LPCSTR lpszDatatype;
    DWORD fwType;
} DOCINFOA, *LPDOCINFOA;

// GetDeviceCaps indices and the palette bit of RASTERCAPS.
#define HORZRES 8
#define VERTRES 10
#define BITSPIXEL 12
#define RASTERCAPS 38
#define LOGPIXELSX 88
#define LOGPIXELSY 90
#define RC_PALETTE 0x0100

// Escapes.
#define QUERYESCSUPPORT 8
#define GETPRINTINGOFFSET 13

// Raster operation of StretchDIBits.
#define SRCCOPY 0x00CC0020u

extern "C" {
// A device context of printer `device` (the name PrintDlgA's DEVNAMES gives), with the
// orientation of `init` when it has DM_ORIENTATION; `driver` and `output` are not used. Null
// (ERROR_INVALID_PRINTER_NAME) when the window system has no such printer.
HDC WINAPI CreateDCA(LPCSTR driver, LPCSTR device, LPCSTR output, const DEVMODEA* init);
// The print job: StartDocA answers a job number above 0, or SP_ERROR (-1); the page calls and
// EndDoc answer above 0 on success. Freeing a printer context (DeleteDC) aborts a job left open.
int WINAPI StartDocA(HDC dc, const DOCINFOA* info);
int WINAPI StartPage(HDC dc);
int WINAPI EndPage(HDC dc);
int WINAPI EndDoc(HDC dc);
int WINAPI AbortDoc(HDC dc);
// HORZRES and VERTRES: the printable area in pixels; LOGPIXELSX/Y: pixels an inch; RASTERCAPS:
// RC_PALETTE on a palette printer; BITSPIXEL. 0 for an unknown context or index.
int WINAPI GetDeviceCaps(HDC dc, int index);
// QUERYESCSUPPORT (input: the 4-byte escape code) answers above 0 when the escape is supported;
// GETPRINTINGOFFSET writes the offset of the printable area from the page corner as a POINT to
// `out` and answers above 0 where the printer reports one. 0 when not supported.
int WINAPI Escape(HDC dc, int escape, int in_size, LPCSTR in, void* out);
// A logical palette; select it into a context, realize it, delete it once selected out.
HPALETTE WINAPI CreatePalette(const LOGPALETTE* palette);
// Answers the palette selected before (the default palette at first); null for an unknown
// context or palette.
HPALETTE WINAPI SelectPalette(HDC dc, HPALETTE palette, BOOL force_background);
UINT WINAPI RealizePalette(HDC dc);
// Stretches the source rectangle of a device-independent picture (1, 4 or 8 bits with a colour
// table, 16, 24 or 32 bits; BI_RGB; rows bottom-up or top-down) onto the destination
// rectangle. Only SRCCOPY and DIB_RGB_COLORS. Answers the rows copied, 0 on failure.
int WINAPI StretchDIBits(HDC dc, int x_dest, int y_dest, int dest_width, int dest_height, int x_src,
                         int y_src, int src_width, int src_height, const void* bits,
                         const BITMAPINFO* info, UINT usage, DWORD rop);
// Text (CP1251) in the context's font, its cell's upper left corner at (x, y).
BOOL WINAPI TextOutA(HDC dc, int x, int y, LPCSTR text, int length);
}

#define SP_ERROR (-1)
