// The in-place editor of a grid cell: a frameless line edit laid over the cell.
#pragma once

#include <QKeyEvent>
#include <QLineEdit>
#include <QRect>
#include <QString>
#include <functional>

namespace station {

// Opens an editor named `name` on `viewport` over `cell` (inside its grid lines), holding
// `text` and focused; `edited` gets the text at every change as it is typed, `finished` the
// end of editing (Return or Enter, which go no further, or the focus leaving).
QLineEdit* OpenCellEditor(QWidget* viewport, const char* name, const QRect& cell,
                          const QString& text, std::function<void(const QString&)> edited,
                          std::function<void()> finished);
// Takes the open editor out of `editor` (left null) before hiding it, so the end of editing it
// reports meanwhile finds none open, and frees it once its events are done. False when none
// was open.
bool CloseCellEditor(QLineEdit*& editor);
// The keys of a grid of cells: the arrows select the neighbouring cell of (`column`, `row`),
// F2, Return and Enter edit the selected one. False for any other key.
bool GridCellKey(int key, int column, int row, const std::function<void(int, int)>& select,
                 const std::function<void()>& edit);
// Whether the key types a character, which starts editing the selected cell with it.
bool TypesText(const QKeyEvent& e);
// Starts editing with the typed key: `edit` opens the editor (into `editor`), whose text the
// key then replaces as if typed there (so its edited callback stores it). False when no
// editor opened.
bool EditWithTypedKey(QKeyEvent& e, QLineEdit*& editor, const std::function<void()>& edit);

} // namespace station
