/*
 * Holds the in-place line edit for grid cells and the key handling that grids share.
 * OpenCellEditor lays a CellLineEdit over the cell and wires the two callbacks. CloseCellEditor
 * takes the editor out of the grid's pointer and frees it. GridCellKey maps arrows and edit keys
 * to the grid's callbacks. TypesText and EditWithTypedKey let a printable key open the editor and
 * be replayed into it.
 */
#include "ui/common/cell_editor.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <utility>

namespace station {

namespace {

// Return and Enter end the edit in the editor itself. A line edit passes them on, and the grid
// would start a new edit with the key (or the dialog press its default button).
class CellLineEdit final : public QLineEdit {
public:
    CellLineEdit(QWidget* parent, std::function<void()> finished)
        : QLineEdit(parent), finished_(std::move(finished)) {}

protected:
    // Accepting the key and returning without the base handler keeps it from reaching the grid or
    // dialog under the editor.
    void keyPressEvent(QKeyEvent* e) override {
        if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
            e->accept();
            finished_();
            return;
        }
        QLineEdit::keyPressEvent(e);
    }

private:
    std::function<void()> finished_;
};

} // namespace

QLineEdit* OpenCellEditor(QWidget* viewport, const char* name, const QRect& cell,
                          const QString& text, std::function<void(const QString&)> edited,
                          std::function<void()> finished) {
    // `finished` is copied into the editor here before it is moved into the connection below;
    // reversing the two would leave the key handler an empty function.
    auto* editor = new CellLineEdit(viewport, finished);
    editor->setObjectName(name);
    editor->setFrame(false);
    // Shrinking by 1 px keeps the grid lines visible: a cell at 0,0 of 100x20 gets an editor at
    // 1,1 of 98x18.
    editor->setGeometry(cell.adjusted(1, 1, -1, -1));
    editor->setText(text);
    // With the editor as context, both connections end when the editor is deleted.
    QObject::connect(editor, &QLineEdit::textEdited, editor, std::move(edited));
    QObject::connect(editor, &QLineEdit::editingFinished, editor, std::move(finished));
    editor->show();
    editor->setFocus();
    return editor;
}

bool CloseCellEditor(QLineEdit*& editor) {
    if (editor == nullptr) {
        return false;
    }
    // Nulling the caller's pointer before hide means an editingFinished fired by the hide reenters
    // here and returns false. deleteLater lets a close that runs inside the editor's own signal
    // finish first.
    QLineEdit* closing = std::exchange(editor, nullptr);
    closing->hide();
    closing->deleteLater();
    return true;
}

bool TypesText(const QKeyEvent& e) {
    // Ctrl and Alt combinations are left to shortcuts; Shift still types.
    return !e.text().isEmpty() && e.text()[0].isPrint() &&
           (e.modifiers() & (Qt::ControlModifier | Qt::AltModifier)) == 0;
}

bool EditWithTypedKey(QKeyEvent& e, QLineEdit*& editor, const std::function<void()>& edit) {
    // `edit` is expected to set `editor`. selectAll makes the replayed key replace the old text,
    // and the copy is sent at once, so its textEdited reaches the callback before returning.
    edit();
    if (editor == nullptr) {
        return false;
    }
    editor->selectAll();
    QKeyEvent typed(e.type(), e.key(), e.modifiers(), e.text(), e.isAutoRepeat(), e.count());
    QCoreApplication::sendEvent(editor, &typed);
    return true;
}

bool GridCellKey(int key, int column, int row, const std::function<void(int, int)>& select,
                 const std::function<void()>& edit) {
    // Neighbours are passed without bounds checks: Left in column 0 gives column -1, so `select`
    // must ignore cells off the grid.
    switch (key) {
    case Qt::Key_Left:
        select(column - 1, row);
        return true;
    case Qt::Key_Right:
        select(column + 1, row);
        return true;
    case Qt::Key_Up:
        select(column, row - 1);
        return true;
    case Qt::Key_Down:
        select(column, row + 1);
        return true;
    case Qt::Key_F2:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        edit();
        return true;
    default:
        return false;
    }
}

} // namespace station
