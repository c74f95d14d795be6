/*
 * Carries the platform's message boxes, beeps, save-file dialog and printer choice to Qt widgets,
 * turning CP1251 texts and Windows flag values into Qt's and back. Printer settings name a system
 * printer or kPdfPrinter; make_printer turns either into a QPrinter. printer_setup edits settings
 * through the print dialog. open_printer wraps the QPrinter in a QtPrintTarget that writes to the
 * file the settings name, to the system printer, or to a new numbered PDF in pdf_folder_, and
 * last_pdf_ records the file of a file-bound job.
 */
#include "platform/qt_ui_sink.h"

#include "platform/cp1251.h"
#include "platform/qt_print_target.h"

#include "win32/dialogs.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPageLayout>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>

namespace platform {
namespace {

QString text_of(std::string_view cp1251) {
    return QString::fromStdString(cp1251::to_utf8(cp1251));
}

// Only the icon bits of the type count; an unknown icon shows none.
QMessageBox::Icon icon_of(UINT type) {
    switch (type & MB_ICONMASK) {
    case MB_ICONHAND:
        return QMessageBox::Critical;
    case MB_ICONQUESTION:
        return QMessageBox::Question;
    case MB_ICONEXCLAMATION:
        return QMessageBox::Warning;
    case MB_ICONASTERISK:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

struct Button {
    int id;
    QMessageBox::StandardButton qt;
};

// Buttons in the order shown, each paired with the id message_box returns; an unknown type gets OK
// alone.
std::vector<Button> buttons_of(UINT type) {
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL:
        return {{IDOK, QMessageBox::Ok}, {IDCANCEL, QMessageBox::Cancel}};
    case MB_ABORTRETRYIGNORE:
        return {{IDABORT, QMessageBox::Abort},
                {IDRETRY, QMessageBox::Retry},
                {IDIGNORE, QMessageBox::Ignore}};
    case MB_YESNOCANCEL:
        return {
            {IDYES, QMessageBox::Yes}, {IDNO, QMessageBox::No}, {IDCANCEL, QMessageBox::Cancel}};
    case MB_YESNO:
        return {{IDYES, QMessageBox::Yes}, {IDNO, QMessageBox::No}};
    case MB_RETRYCANCEL:
        return {{IDRETRY, QMessageBox::Retry}, {IDCANCEL, QMessageBox::Cancel}};
    default:
        return {{IDOK, QMessageBox::Ok}};
    }
}

// A printer of the system by name; a null one when there is none of that name.
QPrinterInfo system_printer(const std::string& cp1251_name) {
    return QPrinterInfo::printerInfo(text_of(cp1251_name));
}

std::string station_text(const QString& text) {
    return cp1251::from_utf8(text.toStdString());
}

// A QPrinter for `printer`: the system's, or a PDF file for the stand-in printer.
std::unique_ptr<QPrinter> make_printer(const PrinterSettings& printer) {
    std::unique_ptr<QPrinter> q;
    if (printer.name == QtUiSink::kPdfPrinter) {
        q = std::make_unique<QPrinter>(QPrinter::ScreenResolution);
        q->setOutputFormat(QPrinter::PdfFormat);
        q->setResolution(300);
        q->setPageSize(QPageSize(QPageSize::A4));
    } else {
        const QPrinterInfo info = system_printer(printer.name);
        if (info.isNull()) {
            return nullptr;
        }
        q = std::make_unique<QPrinter>(info, QPrinter::HighResolution);
    }
    // Orientation applies to both kinds of printer.
    q->setPageOrientation(printer.landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    // Qt starts a printer in greys; the station prints in colour.
    q->setColorMode(QPrinter::Color);
    return q;
}

} // namespace

QtUiSink::QtUiSink() : pdf_folder_(QCoreApplication::applicationDirPath().toStdString()) {}

std::optional<std::string> QtUiSink::save_file_name(const SaveFileRequest& request) {
    QFileDialog dialog(QApplication::activeWindow(), text_of(request.title),
                       text_of(request.initial_dir));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // The filter list shows each description as the program wrote it (Qt needs the patterns
    // in the filter itself, but shows them only once, inside the description).
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // Overwriting is confirmed only when the request asks for it.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.overwrite_prompt);
    dialog.setSizeGripEnabled(request.resizable);
    QStringList filters;
    for (const auto& [description, patterns] : request.filters) {
        // Semicolon-separated patterns become Qt's space-separated ones: "Text" with "*.txt;*.log"
        // becomes "Text (*.txt *.log)".
        filters << text_of(description) + " (" + text_of(patterns).replace(';', ' ') + ")";
    }
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
        // An out-of-range filter_index selects the first filter.
        dialog.selectNameFilter(filters.value(request.filter_index, filters.front()));
    }
    dialog.setDefaultSuffix(text_of(request.default_ext));
    if (!request.file_name.empty()) {
        dialog.selectFile(text_of(request.file_name));
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    // Returned with native separators, in CP1251; a cancel or an empty selection gives nullopt.
    return station_text(QDir::toNativeSeparators(dialog.selectedFiles().front()));
}

std::optional<PrinterSettings> QtUiSink::default_printer() {
    QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull()) {
        const QList<QPrinterInfo> all = QPrinterInfo::availablePrinters();
        if (!all.isEmpty()) {
            info = all.front();
        }
    }
    if (info.isNull()) {
        return PrinterSettings{kPdfPrinter, false};
    }
    return PrinterSettings{station_text(info.printerName()), false};
}

std::optional<PrinterSettings> QtUiSink::printer_setup(HWND, const PrinterSettings& current) {
    // A saved printer the system no longer has is replaced by the default one before the dialog
    // opens.
    std::unique_ptr<QPrinter> printer = make_printer(current);
    if (!printer) {
        const std::optional<PrinterSettings> fallback = default_printer();
        printer = fallback ? make_printer(*fallback) : nullptr;
    }
    if (!printer) {
        return std::nullopt;
    }
    if (!current.output.empty()) {
        printer->setOutputFileName(QDir::fromNativeSeparators(text_of(current.output)));
    }
    QPrintDialog dialog(printer.get(), QApplication::activeWindow());
    dialog.setOptions(QAbstractPrintDialog::PrintToFile);
    if (dialog.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    PrinterSettings chosen;
    // A file output or a nameless printer is recorded as the PDF printer.
    chosen.name = printer->outputFormat() == QPrinter::PdfFormat || printer->printerName().isEmpty()
                      ? std::string(kPdfPrinter)
                      : station_text(printer->printerName());
    chosen.landscape = printer->pageLayout().orientation() == QPageLayout::Landscape;
    // "Print to file" with a file name: the jobs of this set-up go to that file (the dialog
    // offers a folder until a name is written).
    const QString file = printer->outputFileName();
    if (!file.isEmpty() && !file.endsWith('/') && !QFileInfo(file).isDir()) {
        chosen.output = station_text(QDir::toNativeSeparators(printer->outputFileName()));
    }
    return chosen;
}

// Settings with an output file write a PDF there whatever printer they name; settings of a system
// printer print to it; only the PDF printer without a file gets a new file.
std::unique_ptr<PrintTarget> QtUiSink::open_printer(const PrinterSettings& printer) {
    std::unique_ptr<QPrinter> q = make_printer(printer);
    if (!q) {
        return nullptr;
    }
    if (!printer.output.empty()) {
        // The file the operator named in the set-up.
        q->setOutputFormat(QPrinter::PdfFormat);
        q->setOutputFileName(QDir::fromNativeSeparators(text_of(printer.output)));
        last_pdf_ = q->outputFileName().toStdString();
        return std::make_unique<QtPrintTarget>(std::move(q));
    }
    if (printer.name != kPdfPrinter) {
        return std::make_unique<QtPrintTarget>(std::move(q));
    }
    // A file nobody named: the stand-in printer says where the page went once it is written,
    // as a spooler tells of a finished job, in a window that does not wait for an answer.
    const QString name = QString("print-%1-%2.pdf")
                             .arg(QDateTime::currentDateTime().toString("yyyyMMdd-hhmmss"))
                             .arg(++pdf_count_);
    const QString file = QDir(QString::fromStdString(pdf_folder_)).filePath(name);
    last_pdf_ = file.toStdString();
    q->setOutputFileName(file);
    auto target = std::make_unique<QtPrintTarget>(std::move(q));
    // Runs only if the job is written; the box is non-modal and deletes itself when closed.
    target->on_finished([file] {
        auto* box = new QMessageBox(
            QMessageBox::Information, QString::fromUtf8("Печать"),
            QString::fromUtf8("Страница сохранена в файл\n%1").arg(QDir::toNativeSeparators(file)),
            QMessageBox::Ok, QApplication::activeWindow());
        box->setObjectName("PrintedToFile");
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setModal(false);
        box->show();
    });
    return target;
}

int QtUiSink::message_box(HWND, std::string_view text, std::string_view caption, UINT type) {
    QMessageBox box(icon_of(type), text_of(caption), text_of(text), QMessageBox::NoButton,
                    QApplication::activeWindow());
    const std::vector<Button> buttons = buttons_of(type);
    for (const Button& b : buttons) {
        box.addButton(b.qt);
    }
    // The type's default button id, made the box's default if the box has that button.
    const int fallback = platform::default_button(type);
    for (const Button& b : buttons) {
        if (b.id == fallback) {
            box.setDefaultButton(b.qt);
        }
    }
    // exec() returns the standard button that was pressed.
    const auto pressed = static_cast<QMessageBox::StandardButton>(box.exec());
    for (const Button& b : buttons) {
        if (b.qt == pressed) {
            return b.id;
        }
    }
    // Closed without a button: Cancel where the box has one, else its default.
    for (const Button& b : buttons) {
        if (b.id == IDCANCEL) {
            return IDCANCEL;
        }
    }
    return fallback;
}

// The sound type, frequency and duration are not used: both calls give the application's beep.
void QtUiSink::message_beep(UINT) {
    QApplication::beep();
}

void QtUiSink::beep(DWORD, DWORD) {
    QApplication::beep();
}

} // namespace platform
