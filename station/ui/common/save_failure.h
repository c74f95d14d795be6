// A settings file or the archive that could not be written: the operator is told in a message
// box with the language line that names it, under the dialog's caption.
#pragma once

#include "base/language.h"

#include <string>

namespace station {

// The box now; for a handler of the operator's (a button, a close).
void TellNotSaved(const LanguageList& lang, int line, const std::string& caption);

// The box from a zero-time timer: for a dialog's destroy actions, which run while it is freed
// or deleted and must not wait on a box there. The texts are taken now.
void TellNotSavedLater(const LanguageList& lang, int line, const std::string& caption);

} // namespace station
