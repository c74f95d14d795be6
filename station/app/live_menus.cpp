/*
 * Enables and disables the main form's result and source menus and their per-chip items by object
 * name. It also wires each chip's items to the live station's handoff handlers. Rights are
 * answered through the query function given to the constructor.
 */
#include "live_menus.h"

#include "access/rights.h"

#include <QAction>
#include <string>

namespace station {

FormMenus::FormMenus(TMain_Kastrel_Form& form, std::function<bool(int right)> querryStatus)
    : form_(form), querry_(std::move(querryStatus)) {}

void FormMenus::enable(const char* name, bool on) {
    // An item the form does not have is skipped without error.
    if (QAction* action = form_.MenuItem(name)) {
        action->setEnabled(on);
    }
}

void FormMenus::EnableResMenu(bool on) {
    enable("ResMenu", on);
}
void FormMenus::EnableSoerceMenu(bool on) {
    enable("SoerceMenu", on);
}
void FormMenus::EnableResItem(int k, bool on) {
    // The name is built as the prefix plus k, e.g. k = 2 gives "ResMenuItem2", the same names
    // ConnectLiveMenus connects.
    enable(("ResMenuItem" + std::to_string(k)).c_str(), on);
}
void FormMenus::EnableSoerceItem(int k, bool on) {
    enable(("SoerceMenuItem" + std::to_string(k)).c_str(), on);
}
bool FormMenus::QuerryStatus(int right) const {
    return RightGranted(querry_, right);
}

void ConnectLiveMenus(TMain_Kastrel_Form& form, LiveStation& live, const ChanelHooks& hooks) {
    // hooks is copied into the lambda; live and form are held by reference and must outlive the
    // form's items.
    form.ConnectItem("AddChanel", [&live, &form, hooks] { AddChanelClick(live, hooks, &form); });
    // Chips are numbered from 1 to kChipCount inclusive.
    for (int k = 1; k <= kChipCount; ++k) {
        form.ConnectItem("ResMenuItem" + std::to_string(k),
                         [&live, k] { live.Handoff.ResMenuItemClick(k); });
        form.ConnectItem("SoerceMenuItem" + std::to_string(k),
                         [&live, k] { live.Handoff.SoerceMenuItemClick(k); });
    }
}

} // namespace station
