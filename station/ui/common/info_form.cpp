/*
 * Shows notices in a yellow, borderless, always-on-top window and runs work only after a notice is
 * on the screen. TFormInfo builds two centred labels, closes on a press on either, and fires
 * OnPainted once at its first exposed paint. InfoNotice holds the form through a QPointer that
 * clears when WA_DeleteOnClose deletes it, and reuses an open form. ShowNoticeThen queues work,
 * which a single-shot timer runs: started at zero by the paint, or at kLongestWaitMs as a
 * fallback.
 */
#include "info_form.h"

#include "qt_text.h"

#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

#include <utility>

namespace station {

namespace {
// The window is the client area plus a 3 px yellow border on each side: 495x97.
constexpr int kClientWidth = 489;
constexpr int kClientHeight = 91;
constexpr int kBorderWidth = 3;

QLabel* centred_label(const char* name, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    return label;
}
} // namespace

TFormInfo::TFormInfo(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName("FormInfo");
    setAttribute(Qt::WA_DeleteOnClose);
    // Without autoFillBackground the palette's yellow Window colour would not be painted under the
    // labels.
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(0xFF, 0xFF, 0x00));
    p.setColor(QPalette::WindowText, Qt::black);
    setPalette(p);
    setFixedSize(kClientWidth + 2 * kBorderWidth, kClientHeight + 2 * kBorderWidth);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kBorderWidth, kBorderWidth, kBorderWidth, kBorderWidth);
    column->setSpacing(0);
    text1_ = centred_label("Text1", this);
    QFont heading = text1_->font();
    heading.setBold(true);
    text1_->setFont(heading);
    text2_ = centred_label("Text2", this);
    column->addWidget(text1_);
    column->addWidget(text2_, 1);
    // Labels emit no clicks, so their presses are caught here through the filter.
    text1_->installEventFilter(this);
    text2_->installEventFilter(this);

    // Centred on the primary screen; with no screen the window keeps its default position.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
}

void TFormInfo::Text1Click() {
    close();
}

bool TFormInfo::eventFilter(QObject* watched, QEvent* event) {
    if ((watched == text1_ || watched == text2_) && event->type() == QEvent::MouseButtonPress) {
        // The close deletes the form (WA_DeleteOnClose), which clears InfoNotice's QPointer so the
        // next notice builds a new one.
        Text1Click();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TFormInfo::paintEvent(QPaintEvent* e) {
    QWidget::paintEvent(e);
    // The backing store reaches the screen after this paint, before the next timer.
    if (OnPainted && windowHandle() != nullptr && windowHandle()->isExposed()) {
        // The callback is cleared before it runs, so it fires at most once and may set a new one.
        std::exchange(OnPainted, nullptr)();
    }
}

InfoNotice::InfoNotice() {
    start_.setSingleShot(true);
    QObject::connect(&start_, &QTimer::timeout, &start_, [this] { start_pending(); });
}

InfoNotice::~InfoNotice() {
    Free();
}

void InfoNotice::ShowNotice(const std::string& heading, const std::string& message) {
    // The form is parentless, so it is a top-level window, and it is built anew after a close.
    if (!form_) {
        form_ = new TFormInfo();
    }
    form_->show();
    form_->Text1()->setText(QtText(heading));
    form_->Text2()->setText(QtText(message));
}

void InfoNotice::ShowNoticeThen(const std::string& heading, const std::string& message,
                                std::function<void()> work) {
    ShowNotice(heading, message);
    pending_.push_back(std::move(work));
    // Each call replaces the hook, and work queued earlier runs together with this work.
    form_->OnPainted = [this] { start_.start(0); };
    // A notice already on the screen is painted again for its new texts.
    form_->update();
    // Started after update(), which only schedules the paint, so the paint's start(0) restarts
    // this timer and cuts the wait short.
    start_.start(kLongestWaitMs);
}

void InfoNotice::start_pending() {
    // Work may show notices itself: it runs from a list of its own.
    const std::vector<std::function<void()>> work = std::exchange(pending_, {});
    if (form_) {
        // Cleared so that a later repaint does not start the timer again with nothing queued.
        form_->OnPainted = nullptr;
    }
    for (const auto& w : work) {
        w();
    }
}

void InfoNotice::Free() {
    // Deleting a null pointer does nothing, so Free is harmless when no notice is open.
    delete form_.data();
}

} // namespace station
