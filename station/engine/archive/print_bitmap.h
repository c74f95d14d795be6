// Printing of one picture as one page, and the printer the recording viewer prints on. Printing
// goes through the Win32 printing calls: the printer set-up dialog (PrintDlgA), a printer device
// context (CreateDCA), the job and page calls, the printer's capabilities and escapes,
// StretchDIBits and TextOutA.
#pragma once

#include "visible_part.h"

#include <win32/types.h>

#include <optional>
#include <string>
#include <string_view>

namespace archive {

// The printer chosen for the run: the system's default printer until the printer set-up dialog
// chooses another (it keeps the dialog's printer names and settings records).
class PrinterChoice {
public:
    PrinterChoice() = default;
    ~PrinterChoice();
    PrinterChoice(const PrinterChoice&) = delete;
    PrinterChoice& operator=(const PrinterChoice&) = delete;

    // AdjPrintMenuClick: the printer set-up dialog owned by `owner`, opened on the chosen
    // printer; true when the operator confirmed (the choice is then the dialog's).
    bool Setup(HWND owner);
    // A new device context of the chosen printer (free it with DeleteDC); null when there is
    // no printer.
    HDC CreatePrinterDC() const;

private:
    HGLOBAL dev_mode_ = nullptr;
    HGLOBAL dev_names_ = nullptr;
};

// Where a picture goes on the page, in printer pixels.
struct PrintPlacement {
    int X = 0;
    int Y = 0;
    int Width = 0;
    int Height = 0;
    bool operator==(const PrintPlacement&) const = default;
};

// The fit of a W x H picture on a page of `page_w` x `page_h` pixels (HORZRES, VERTRES) with
// printing offset (`offset_x`, `offset_y`): the printable area is the page less twice the
// offset; the picture keeps its aspect ratio, fills the printable width when
// W x availH >= H x availW (else its height) and is centred on the page along the other side.
// Nothing when the picture or the printable area has no pixel.
std::optional<PrintPlacement> FitOnPage(int picture_w, int picture_h, int page_w, int page_h,
                                        int offset_x, int offset_y);

// PrintBitmap: one print job of one page on the chosen printer: `picture` fitted to the
// printable area (8 bits a pixel with a palette on a palette printer), and, when
// `print_caption`, `caption` (CP1251) just under the picture's lower left corner. The caller
// keeps its picture. False when nothing was printed: a picture without pixels, no printer, or a
// job the printer refused.
bool PrintBitmap(const PrinterChoice& printer, const Picture& picture, std::string_view caption,
                 bool print_caption);

// PrintMenuClick, called only while the viewer shows a picture: the visible part of `shown`
// printed with `caption` (CP1251), the frame's record time as the short date and the long time.
// False when nothing was printed.
bool PrintVisiblePart(const PrinterChoice& printer, const Picture& shown, const PictureView& view,
                      std::string_view caption);

} // namespace archive
