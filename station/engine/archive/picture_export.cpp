/*
 * Saves the part of the picture that the viewer shows as a BMP or JPEG file. ExportVisiblePart
 * crops the picture with VisiblePart and asks for a file name in the save dialog. The dialog
 * starts in the folder that ExportInitialDir picks from ExportFolders. The bytes are then built
 * and written whole. Only after a successful write does FolderOfFileName record the chosen folder
 * as that kind's last folder.
 */
#include "picture_export.h"

#include <win32/commdlg.h>
#include <win32/files.h>
#include <win32_owners/unique_handle.h>
#include <win32_owners/write_all.h>

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

namespace archive {

namespace {

// A dialog filter is pairs of NUL-terminated strings. The explicit "\0" plus the literal's own
// terminator end the list with the two NULs it needs.
constexpr char kBmpFilter[] = "Bitmaps (*.bmp)\0*.bmp\0";
constexpr char kJpegFilter[] = "JPEG Image File (*.jpg)\0*.jpg\0";

bool folder_exists(const std::string& dir) {
    const DWORD attributes = GetFileAttributesA(dir.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// The BMP file image of a 24-bit picture.
std::vector<std::uint8_t> bmp_of(const Picture& p) {
    const std::size_t row = std::size_t(p.width) * 3;
    std::vector<std::uint8_t> bottom_up(row * std::size_t(p.height));
    // The picture's rows run top-down and BMP rows run bottom-up, so the row order is reversed.
    // For height 3, row 0 goes to slot 2 and row 2 to slot 0.
    for (int y = 0; y < p.height; ++y) {
        std::copy_n(p.bgr.data() + std::size_t(y) * row, row,
                    bottom_up.data() + std::size_t(p.height - 1 - y) * row);
    }
    return bmp_file_image(p.width, p.height, 24, bottom_up);
}

// Writes the whole file; a file left short is removed.
bool write_file(const std::string& name, std::span<const std::uint8_t> bytes) {
    bool written = false;
    {
        // The handle is held in its own block so that it is closed before DeleteFileA runs. With
        // share mode 0, an open handle would stop the short file from being deleted.
        const win32_owners::UniqueHandle file(CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr,
                                                          CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                                          nullptr));
        if (!file) {
            return false;
        }
        written = win32_owners::write_all(file.get(), bytes.data(), bytes.size());
    }
    if (!written) {
        DeleteFileA(name.c_str());
    }
    return written;
}

} // namespace

void StartExportFolders(ExportFolders& folders, const std::string& program_dir) {
    folders.LastBmpDir = program_dir;
    folders.LastJpegDir = program_dir;
    folders.BmpDirFirst = true;
    folders.JpegDirFirst = true;
}

std::string ExportInitialDir(ExportFolders& folders, ExportKind kind,
                             const std::string& program_dir) {
    // The flag is taken by reference so that the first call for a kind clears it. Later calls then
    // fall back to the last folder.
    bool& first = kind == ExportKind::Bmp ? folders.BmpDirFirst : folders.JpegDirFirst;
    const std::string& last = kind == ExportKind::Bmp ? folders.LastBmpDir : folders.LastJpegDir;
    if (first) {
        first = false;
        return program_dir;
    }
    return folder_exists(last) ? last : program_dir;
}

std::string FolderOfFileName(const std::string& name) {
    const std::size_t slash = name.find_last_of("\\/");
    // Examples: "C:\pics\a.bmp" gives "C:\pics" and "C:a.bmp" gives "C:". A bare "a.bmp" gives an
    // empty string.
    if (slash == std::string::npos) {
        // "C:name" lies in the drive's current folder.
        return name.size() >= 2 && name[1] == ':' ? name.substr(0, 2) : std::string();
    }
    std::string dir = name.substr(0, slash);
    // A root keeps its separator: "C:\", "\", "/".
    if (dir.empty() || (dir.size() == 2 && dir[1] == ':')) {
        dir += name[slash];
    }
    return dir;
}

ExportResult ExportVisiblePart(HWND owner, ExportKind kind, const Picture& shown,
                               const PictureView& view, ExportFolders& folders,
                               const std::string& program_dir, int jpeg_quality) {
    // A part without a pixel is not offered for saving at all.
    const std::optional<Picture> part = VisiblePart(shown, view);
    if (!part) {
        return ExportResult::NoPicture;
    }
    const bool bmp = kind == ExportKind::Bmp;
    const std::string initial_dir = ExportInitialDir(folders, kind, program_dir);
    // The dialog writes the chosen name into this buffer. nMaxFile gives it the buffer's full
    // size, and the empty start means no name is offered.
    char file[1024] = "";
    OPENFILENAMEA ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = owner;
    ofn.lpstrFilter = bmp ? kBmpFilter : kJpegFilter;
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = file;
    ofn.nMaxFile = sizeof file;
    ofn.lpstrInitialDir = initial_dir.c_str();
    // The default extension is added only when the typed name has none.
    ofn.lpstrDefExt = bmp ? "BMP" : "JPG";
    ofn.Flags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_ENABLESIZING;
    if (!GetSaveFileNameA(&ofn)) {
        return ExportResult::Cancelled;
    }
    const std::string name = file;
    std::vector<std::uint8_t> bytes;
    if (bmp) {
        bytes = bmp_of(*part);
    } else {
        std::optional<std::vector<std::uint8_t>> jpeg =
            encode_jpeg(*part, std::clamp(jpeg_quality, 1, 100));
        if (!jpeg) {
            return ExportResult::WriteFailed;
        }
        bytes = std::move(*jpeg);
    }
    if (!write_file(name, bytes)) {
        return ExportResult::WriteFailed;
    }
    (bmp ? folders.LastBmpDir : folders.LastJpegDir) = FolderOfFileName(name);
    return ExportResult::Written;
}

} // namespace archive
