// Export of the viewer's visible picture part as a BMP or JPEG file (the viewer's file menu):
// the save dialog (GetSaveFileNameA) opens in the folder the export folders name, the file is
// written through the Win32 file calls, and the folder of the chosen name is kept for the next
// export of that kind.
#pragma once

#include "visible_part.h"

#include <win32/types.h>

#include <string>

namespace archive {

// The export folders of the run. At start both folders are the program folder and both
// "first" flags are set, so the first export of each kind in a run opens in the program folder.
struct ExportFolders {
    std::string LastBmpDir;
    std::string LastJpegDir;
    bool BmpDirFirst = true;
    bool JpegDirFirst = true;
};

// Both folders := `program_dir`, both flags set (the station's start).
void StartExportFolders(ExportFolders& folders, const std::string& program_dir);

enum class ExportKind { Bmp, Jpeg };

// The save dialog's initial folder: the program folder while the kind's first flag is set
// (which this clears); else the last folder of the kind when it exists; else the program folder.
std::string ExportInitialDir(ExportFolders& folders, ExportKind kind,
                             const std::string& program_dir);

// The folder of a full file name: up to its last backslash or slash, without that separator
// except at a drive root ("C:\"); empty for a bare name.
std::string FolderOfFileName(const std::string& name);

enum class ExportResult {
    Cancelled,   // the dialog was cancelled: nothing written
    NoPicture,   // the visible part has no pixel: no dialog, nothing written or changed
    Written,     // the file was written and the kind's last folder is its folder
    WriteFailed, // the file could not be written (nothing left of it, the last folder kept)
};

// SaveBMPMenuClick / SaveJPGMenuClick, called only while the viewer shows a picture. When the
// visible part has a pixel: the save dialog ("Bitmaps (*.bmp)" with default extension "BMP", or
// "JPEG Image File (*.jpg)" with "JPG"; asks before overwriting, hides read-only files, resizable)
// owned by `owner`; when confirmed, the visible part of `shown` as a 24-bit BMP file or a baseline
// JPEG at `jpeg_quality` (held in 1..100) under the chosen name.
ExportResult ExportVisiblePart(HWND owner, ExportKind kind, const Picture& shown,
                               const PictureView& view, ExportFolders& folders,
                               const std::string& program_dir, int jpeg_quality);

} // namespace archive
