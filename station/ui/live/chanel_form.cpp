/*
 * Implements the camera window: a panel whose picture is a Win32 DIB section that DrawDib draws
 * frames into and Qt paints overlays onto, and a top-level form that lays out that panel next to a
 * narrow button bar. ChanelPanel serves the engine's ChanelWindow as its ChanelPainter. Each Draw
 * call writes into picture_, which wraps the DIB's pixels, and then schedules a repaint. Mouse
 * input goes back to the window in panel coordinates. TFormChanel owns the ChanelWindow, links the
 * panel and the window to each other in its constructor, and unlinks them in its destructor. The
 * destructor frees the slot only if the slot still records this window.
 */
#include "chanel_form.h"

#include "base/language.h"
#include "access/rights.h"
#include "base/language_lines.h"
#include "ui/common/button_pictures.h"
#include "ui/common/qt_text.h"

#include <vfw/drawdib.h>

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>

namespace station {

namespace {

// The side bar's fixed width; layout_buttons makes each button a square two pixels narrower, so 17
// px.
constexpr int kSideBarWidth = 19;

// Unknown pens fall back to blue.
QColor pen_colour(AlarmPen pen) {
    switch (pen) {
    case kPenGreen:
        return QColor(0x00, 0xFF, 0x00);
    case kPenYellow:
        return QColor(0xFF, 0xFF, 0x00);
    case kPenRed:
        return QColor(0xFF, 0x00, 0x00);
    default:
        return QColor(0x00, 0x00, 0xFF);
    }
}

// Any button other than left or right, including none, is reported as Middle.
MouseButton button_of(Qt::MouseButton b) {
    switch (b) {
    case Qt::LeftButton:
        return MouseButton::Left;
    case Qt::RightButton:
        return MouseButton::Right;
    default:
        return MouseButton::Middle;
    }
}

} // namespace

// ---- Panel1 ----

ChanelPanel::ChanelPanel(QWidget* parent)
    : QWidget(parent), memory_dc_(CreateCompatibleDC(nullptr)) {
    setObjectName("Panel1");
    // Tracking makes mouseMoveEvent arrive with no button held, so PanelMouseMove sees every move.
    setMouseTracking(true);
    // paintEvent draws picture_ over the whole widget, so Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

// The image over bitmap_'s pixels is dropped first. The DC's own bitmap is selected back so
// bitmap_ is no longer selected anywhere when it is deleted.
ChanelPanel::~ChanelPanel() {
    picture_ = QImage();
    if (memory_dc_ != nullptr) {
        if (stock_bitmap_ != nullptr) {
            SelectObject(memory_dc_, stock_bitmap_);
        }
        DeleteDC(memory_dc_);
    }
    if (bitmap_ != nullptr) {
        DeleteObject(bitmap_);
    }
}

bool ChanelPanel::Minimized() const {
    return window() != nullptr && window()->isMinimized();
}

void ChanelPanel::resizeEvent(QResizeEvent*) {
    // Without a memory DC no bitmap is made, and picture_ stays null, so DrawPicture does nothing.
    if (memory_dc_ == nullptr) {
        return;
    }
    // A top-down bitmap of the new size with the old picture at its top left.
    const QSize s = size().expandedTo(QSize(1, 1));
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = s.width();
    // A negative height makes the DIB top-down, so its row 0 is the top row, as QImage expects.
    info.bmiHeader.biHeight = -s.height();
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    const HBITMAP next = CreateDIBSection(memory_dc_, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    // On failure the old bitmap and picture stay in use at the old size.
    if (next == nullptr) {
        return;
    }
    // The image wraps the DIB's memory without copying. Each 32-bit row is width×4 bytes, already
    // DWORD aligned.
    QImage image(static_cast<uchar*>(bits), s.width(), s.height(), s.width() * 4,
                 QImage::Format_RGB32);
    // The window colour covers whatever the old, possibly smaller, picture does not reach.
    image.fill(palette().color(QPalette::Window));
    if (!picture_.isNull()) {
        QPainter p(&image);
        // The old picture is copied here, while its bitmap still exists; that bitmap is deleted
        // only below.
        p.drawImage(0, 0, picture_);
    }
    picture_ = image;
    // The first selection returns the DC's stock bitmap, kept once for the destructor. Later
    // selections return the previous bitmap_, which is freed next.
    const HGDIOBJ previous = SelectObject(memory_dc_, next);
    if (stock_bitmap_ == nullptr) {
        stock_bitmap_ = previous;
    }
    if (bitmap_ != nullptr) {
        DeleteObject(bitmap_);
    }
    bitmap_ = next;
}

void ChanelPanel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.drawImage(0, 0, picture_);
}

void ChanelPanel::DrawPicture(std::span<const std::uint8_t> header, const std::uint8_t* bits) {
    // A null picture means no DIB exists yet; a header shorter than BITMAPINFOHEADER cannot be
    // read.
    if (picture_.isNull() || header.size() < sizeof(BITMAPINFOHEADER)) {
        return;
    }
    // A header of our own alignment for the call; the colour table follows it.
    std::vector<std::uint8_t> copy(header.begin(), header.end());
    auto* info = reinterpret_cast<LPBITMAPINFOHEADER>(copy.data());
    HDRAWDIB dd = DrawDibOpen();
    // The whole frame is stretched over the panel. Source height is taken as its absolute value,
    // so a top-down header of −240 reads as 240 rows.
    DrawDibDraw(dd, memory_dc_, 0, 0, width(), height(), info, const_cast<std::uint8_t*>(bits), 0,
                0, info->biWidth, info->biHeight < 0 ? -info->biHeight : info->biHeight, 0);
    DrawDibClose(dd);
    // DrawDib wrote through the DC, so Qt must repaint from the same pixels.
    update();
}

void ChanelPanel::DrawRect(AlarmPen pen, int l, int t, int r, int b) {
    QPainter p(&picture_);
    // The corners are inclusive, so r and b are exclusive: (10, 10, 20, 20) fills a 10×10 square.
    p.fillRect(QRect(QPoint(l, t), QPoint(r - 1, b - 1)), pen_colour(pen));
    update();
}

void ChanelPanel::DrawPolyline(AlarmPen pen, std::span<const PanelPoint> points) {
    QPainter p(&picture_);
    p.setPen(QPen(pen_colour(pen), 1));
    // Consecutive points are joined; fewer than two points draw nothing.
    for (std::size_t i = 1; i < points.size(); ++i) {
        p.drawLine(points[i - 1].x, points[i - 1].y, points[i].x, points[i].y);
    }
    update();
}

void ChanelPanel::Repaint() {
    picture_.fill(palette().color(QPalette::Window));
    update();
}

void ChanelPanel::PopupMonitorMenu(int x, int y) {
    if (MonSelectMenu != nullptr) {
        MonSelectMenu->popup(QPoint(x, y));
    }
}

bool ChanelPanel::WriteButtonDown() const {
    return WriteBtn != nullptr && WriteBtn->isChecked();
}

void ChanelPanel::Minimize() {
    QWidget* top = window();
    // A visible window is minimised on screen; a hidden one only gets the flag in its state.
    if (top->isVisible()) {
        top->showMinimized();
    } else {
        // Hidden (stealth): the state only; showing the window is not ours to do.
        top->setWindowState(top->windowState() | Qt::WindowMinimized);
    }
}

void ChanelPanel::Restore() {
    QWidget* top = window();
    if (top->isVisible()) {
        top->showNormal();
    } else {
        // Clears only the minimised flag and leaves the other state bits.
        top->setWindowState(top->windowState() & ~Qt::WindowMinimized);
    }
}

void ChanelPanel::RefreshCaption() {
    if (window_ != nullptr) {
        window()->setWindowTitle(QtText(window_->Caption()));
    }
}

void ChanelPanel::mousePressEvent(QMouseEvent* e) {
    if (window_ == nullptr) {
        return;
    }
    const QPoint at = e->position().toPoint();
    // The panel's top-left corner in screen coordinates is passed along with the local point.
    const QPoint origin = mapToGlobal(QPoint(0, 0));
    window_->PanelMouseDown(button_of(e->button()), (e->modifiers() & Qt::ShiftModifier) != 0,
                            at.x(), at.y(), origin.x(), origin.y());
}

void ChanelPanel::mouseMoveEvent(QMouseEvent* e) {
    if (window_ != nullptr) {
        const QPoint at = e->position().toPoint();
        window_->PanelMouseMove(at.x(), at.y());
    }
}

void ChanelPanel::mouseReleaseEvent(QMouseEvent* e) {
    if (window_ != nullptr) {
        // A release carries only the Shift state, with no position or button.
        window_->PanelMouseUp((e->modifiers() & Qt::ShiftModifier) != 0);
    }
}

// ---- TFormChanel ----

TFormChanel::TFormChanel(LiveStation& live, ChanelHooks hooks, QWidget* owner)
    : QWidget(owner, Qt::Window), live_(live), hooks_(std::move(hooks)),
      window_(std::make_unique<ChanelWindow>(live.Slots.NewChanelNumber, live.WindowContext())) {
    setObjectName("FormChanel");
    // An accepted close deletes the form, so the destructor releases the slot.
    setAttribute(Qt::WA_DeleteOnClose);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    panel1_ = new ChanelPanel(this);
    panel2_ = new QWidget(this);
    panel2_->setObjectName("Panel2");
    panel2_->setFixedWidth(kSideBarWidth);
    // Panel1 takes all width left after the fixed side bar.
    row->addWidget(panel1_, 1);
    row->addWidget(panel2_);

    write_btn_ = new QToolButton(panel2_);
    write_btn_->setObjectName("WriteBtn");
    write_btn_->setCheckable(true); // latches down and up
    write_btn_->setToolTip(LangText(live_.Base.LangList, kLineManualRecording));
    find_btn_ = new QToolButton(panel2_);
    find_btn_->setObjectName("FindBtn");
    find_btn_->setToolTip(LangText(live_.Base.LangList, kLineSettings));
    QObject::connect(find_btn_, &QToolButton::clicked, this, [this] {
        if (hooks_.OpenAdjFound) {
            hooks_.OpenAdjFound(window_->ChanelNumber);
        }
    });

    mon_menu_ = new QMenu(this);
    mon_menu_->setObjectName("MonSelectMenu");
    // Menu items 1 to kMonitorCount each pass their own number to Mon1Click.
    for (int m = 1; m <= kMonitorCount; ++m) {
        QAction* item = mon_menu_->addAction(QString::number(m));
        item->setObjectName(QString("Mon%1").arg(m));
        QObject::connect(item, &QAction::triggered, this, [this, m] { window_->Mon1Click(m); });
    }
    // Panel and window are linked both ways: the panel reads the menu and button for
    // PopupMonitorMenu and WriteButtonDown, and the window draws through the panel.
    panel1_->MonSelectMenu = mon_menu_;
    panel1_->WriteBtn = write_btn_;
    panel1_->SetWindow(window_.get());
    window_->SetPainter(panel1_);
    resize(320, 240);
}

TFormChanel::~TFormChanel() {
    if (hooks_.FreeAdjFound) {
        hooks_.FreeAdjFound();
    }
    // The window stops drawing through the panel, which Qt destroys as a child afterwards.
    window_->SetPainter(nullptr);
    const int slot = window_->ChanelNumber;
    // The slot is released only if it still holds this window, so a slot already handed on is left
    // alone.
    if (ValidSlot(slot) &&
        live_.Slots.ChanelForms[static_cast<std::size_t>(slot)] == window_.get()) {
        live_.Slots.Release(slot);
    }
}

void TFormChanel::RefreshCaption() {
    panel1_->RefreshCaption();
}

void TFormChanel::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // FormShow belongs to the window becoming visible; a restore from minimised is the window
    // system's (spontaneous) show and keeps the caption a remote camera has set.
    if (!e->spontaneous()) {
        window_->FormShow();
    }
    // Caption and button layout are redone on every show, spontaneous or not.
    RefreshCaption();
    layout_buttons();
}

void TFormChanel::closeEvent(QCloseEvent* e) {
    // Without the add-channel right the close is refused and the window stays.
    if (!RightGranted(hooks_.QuerryStatus, kRightAddChanel)) {
        e->ignore();
        return;
    }
    e->accept();
}

void TFormChanel::EnableByRights() {
    // Rights are read only when this is called; a change of rights needs another call.
    find_btn_->setEnabled(RightGranted(hooks_.QuerryStatus, kRightCameraSettings));
    write_btn_->setEnabled(RightGranted(hooks_.QuerryStatus, kRightManualRecord));
}

void TFormChanel::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    layout_buttons();
}

void TFormChanel::layout_buttons() {
    // With side 17 and height 240, FindBtn sits at y 222 and WriteBtn just above it at y 205, each
    // with a 1 px margin.
    const int side = panel2_->width() - 2;
    const int h = panel2_->height();
    find_btn_->setGeometry(1, h - side - 1, side, side);
    write_btn_->setGeometry(1, h - side - side - 1, side, side);
    SetButtonPicture(*find_btn_, ButtonPicture::Settings);
    SetButtonPicture(*write_btn_, ButtonPicture::Record);
}

void TFormChanel::changeEvent(QEvent* e) {
    // Only becoming the active window counts; losing activation is ignored.
    if (e->type() == QEvent::ActivationChange && isActiveWindow()) {
        window_->FormActivate();
    }
    QWidget::changeEvent(e);
}

TFormChanel* AddChanelClick(LiveStation& live, const ChanelHooks& hooks, QWidget* owner) {
    TFormChanel* form = nullptr;
    // AddChanel gets a factory that builds the form and hands back its window; slot 0 means no
    // slot was free.
    const int slot = AddChanel(live.Slots, [&](int) {
        form = new TFormChanel(live, hooks, owner);
        return &form->Window();
    });
    if (slot == 0 || form == nullptr) {
        return nullptr;
    }
    form->show();
    // Rights are applied after the form is shown.
    form->EnableByRights();
    return form;
}

} // namespace station
