/*
 * Runs a print job on a QPrinter: begin_job opens a QPainter on it, begin_page moves to a new
 * sheet after the first, the draw calls paint on the open page, and end_job or abort_job closes
 * the painter. Once the painter is closed, the draw calls do nothing and the page calls return
 * false. page() reports the printable area in printer pixels, and the finished callback runs only
 * after a job is written without error.
 */
#include "platform/qt_print_target.h"

#include "platform/cp1251.h"

#include <QFontMetrics>
#include <QImage>
#include <QPrinter>

namespace platform {

QtPrintTarget::QtPrintTarget(std::unique_ptr<QPrinter> printer)
    : printer_(std::move(printer)), font_(QFont()) {
    // The canvas's default font: 8 points at the printer's resolution.
    font_.setPointSize(8);
}

QtPrintTarget::~QtPrintTarget() {
    // A job still open when the target is destroyed is aborted, not finished.
    if (painter_.isActive()) {
        abort_job();
    }
}

PrintPage QtPrintTarget::page() const {
    const int dpi = printer_->resolution();
    const QPageLayout layout = printer_->pageLayout();
    const QRect paint = layout.paintRectPixels(dpi);
    const QRect full = layout.fullRectPixels(dpi);
    PrintPage page;
    page.width = paint.width();
    page.height = paint.height();
    page.dpi_x = dpi;
    page.dpi_y = dpi;
    page.offset_escape = true;
    // E.g. a paint rect starting at (100, 100) on a full rect at (0, 0) gives an offset of (100,
    // 100) pixels.
    page.offset = POINT{paint.left() - full.left(), paint.top() - full.top()};
    page.palette = false;
    return page;
}

bool QtPrintTarget::begin_job(std::string_view document) {
    printer_->setDocName(QString::fromStdString(cp1251::to_utf8(document)));
    first_page_ = true;
    // False when the printer cannot start; begin also opens the first page.
    return painter_.begin(printer_.get());
}

bool QtPrintTarget::begin_page() {
    if (!painter_.isActive()) {
        return false;
    }
    // The painter's first page is open from the job's start.
    if (!first_page_ && !printer_->newPage()) {
        return false;
    }
    first_page_ = false;
    return true;
}

bool QtPrintTarget::end_page() {
    return painter_.isActive();
}

bool QtPrintTarget::end_job() {
    if (!painter_.isActive()) {
        return false;
    }
    const bool written = painter_.end() && printer_->printerState() != QPrinter::Error;
    if (written && finished_) {
        finished_();
    }
    return written;
}

void QtPrintTarget::abort_job() {
    printer_->abort();
    if (painter_.isActive()) {
        painter_.end();
    }
}

void QtPrintTarget::draw_picture(const RECT& dest, const PrintPicture& picture) {
    if (!painter_.isActive() || picture.width <= 0 || picture.height <= 0 ||
        picture.bgrx.size() < std::size_t(picture.width) * std::size_t(picture.height) * 4) {
        return;
    }
    // Blue, green, red, zero in memory is Qt's 0xffRRGGBB on a little-endian machine.
    const QImage image(picture.bgrx.data(), picture.width, picture.height, picture.width * 4,
                       QImage::Format_RGB32);
    // The image is scaled to fill dest.
    painter_.drawImage(QRect(dest.left, dest.top, dest.right - dest.left, dest.bottom - dest.top),
                       image);
}

void QtPrintTarget::draw_text(int x, int y, std::string_view text) {
    if (!painter_.isActive()) {
        return;
    }
    painter_.setFont(font_);
    painter_.setPen(Qt::black);
    // The text cell's upper left corner at (x, y).
    const QFontMetrics metrics(font_, printer_.get());
    painter_.drawText(x, y + metrics.ascent(), QString::fromStdString(cp1251::to_utf8(text)));
}

} // namespace platform
