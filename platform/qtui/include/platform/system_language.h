// The language of the window system's own texts. The station's machines run a Russian system:
// standard buttons ("ОК", "Отмена"), the save-file and printer dialogs speak Russian, as the
// system's own dialogs do there. The programs' own texts are theirs (the station's language
// file, the installer's and the drivers' fixed texts).
#pragma once

class QCoreApplication;

namespace platform {

// Installs Qt's Russian translations (Debian's Qt translations) into `app`; whether they were
// found. Without them the window system's texts stay English.
bool install_system_language(QCoreApplication& app);

} // namespace platform
