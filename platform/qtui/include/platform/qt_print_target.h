// A print job through Qt: a QPrinter (a real printer, or a PDF file) painted with a QPainter.
// The page is the printer's printable area at the printer's resolution; the printing offset is
// that area's distance from the paper's corner.
#pragma once

#include "platform/print_target.h"

#include <QFont>
#include <QPainter>

#include <functional>

#include <memory>

class QPrinter;

namespace platform {

class QtPrintTarget : public PrintTarget {
public:
    explicit QtPrintTarget(std::unique_ptr<QPrinter> printer);
    ~QtPrintTarget() override;

    PrintPage page() const override;
    bool begin_job(std::string_view document) override;
    bool begin_page() override;
    bool end_page() override;
    bool end_job() override;
    void abort_job() override;
    void draw_picture(const RECT& dest, const PrintPicture& picture) override;
    void draw_text(int x, int y, std::string_view text) override;

    QPrinter& printer() { return *printer_; }
    // Called once a job has ended and its pages are written.
    void on_finished(std::function<void()> done) { finished_ = std::move(done); }

private:
    std::unique_ptr<QPrinter> printer_;
    QPainter painter_;
    QFont font_;
    bool first_page_ = true;
    std::function<void()> finished_;
};

} // namespace platform
