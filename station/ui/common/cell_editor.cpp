#include "ui/common/cell_editor.h"

#include <utility>

namespace station {

QLineEdit* OpenCellEditor(QWidget* viewport, const char* name, const QRect& cell,
                          const QString& text, std::function<void(const QString&)> edited,
                          std::function<void()> finished) {
    auto* editor = new QLineEdit(viewport);
    editor->setObjectName(name);
    editor->setFrame(false);
    editor->setGeometry(cell.adjusted(1, 1, -1, -1));
    editor->setText(text);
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
    QLineEdit* closing = std::exchange(editor, nullptr);
    closing->hide();
    closing->deleteLater();
    return true;
}

} // namespace station
