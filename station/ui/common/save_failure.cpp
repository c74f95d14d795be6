/*
 * Shows the not-saved message box either at once or from a zero-time timer on the application
 * object. The delayed form copies the language line and the caption into its lambda, so they
 * outlive the caller.
 */
#include "save_failure.h"

#include "base/message_boxes.h"

#include <QCoreApplication>
#include <QTimer>

namespace station {
namespace {

void show_box(const std::string& text, const std::string& caption) {
    StationMessageBox(nullptr, text.c_str(), caption.c_str(), MB_OK | MB_ICONERROR);
}

} // namespace

void TellNotSaved(const LanguageList& lang, int line, const std::string& caption) {
    show_box(lang[line], caption);
}

void TellNotSavedLater(const LanguageList& lang, int line, const std::string& caption) {
    QTimer::singleShot(0, QCoreApplication::instance(),
                       [text = lang[line], caption] { show_box(text, caption); });
}

} // namespace station
