// Message boxes, beeps, the save-file dialog and printing of a program through Qt: the window
// system's side of the platform's user-interface sink. Boxes and dialogs are modal, as the
// system's are; a handler that shows one re-checks its state after it.
//
// Printers are the system's (QPrinterInfo). Where the system has none, one printer named
// kPdfPrinter stands in: each job becomes a new PDF file in the PDF folder (the program's folder
// unless set).
#pragma once

#include "platform/ui_sink.h"

#include <string>

namespace platform {

class QtUiSink : public UiSink {
public:
    static constexpr const char* kPdfPrinter = "PDF";

    QtUiSink();

    int message_box(HWND owner, std::string_view text, std::string_view caption,
                    UINT type) override;
    void message_beep(UINT type) override;
    void beep(DWORD frequency, DWORD duration_ms) override;

    // QFileDialog (not the desktop's own, so it behaves alike everywhere).
    std::optional<std::string> save_file_name(const SaveFileRequest& request) override;
    std::optional<PrinterSettings> default_printer() override;
    // QPrintDialog on a QPrinter of the current printer.
    std::optional<PrinterSettings> printer_setup(HWND owner,
                                                 const PrinterSettings& current) override;
    std::unique_ptr<PrintTarget> open_printer(const PrinterSettings& printer) override;

    // The folder of the PDF printer's files (UTF-8).
    void set_pdf_folder(std::string folder) { pdf_folder_ = std::move(folder); }
    // The file the PDF printer wrote last (UTF-8); empty before its first job.
    const std::string& last_pdf() const { return last_pdf_; }

private:
    std::string pdf_folder_;
    std::string last_pdf_;
    int pdf_count_ = 0;
};

} // namespace platform
