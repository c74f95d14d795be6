// CreateFileA and the calls on file handles.
#include "file_support.h"
#include "small_disk.h"
#include "win32_owners/unique_fd.h"

#include "platform/io_object.h"
#include "platform/paths.h"
#include "win32/errors.h"
#include "win32/files.h"

#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

// An open file of the host.
class FileObject : public IoObject {
public:
    // `on_small_disk`: the file lies on the small disk, whose room its growth needs.
    FileObject(win32_owners::UniqueFd fd, bool readable, bool writable, bool on_small_disk)
        : fd_(std::move(fd)), readable_(readable), writable_(writable),
          on_small_disk_(on_small_disk) {}

    // Exposes the raw descriptor for GetFileSize and SetFilePointer, which call fstat and lseek on
    // it directly; the descriptor stays owned by fd_.
    int fd() const { return fd_.get(); }

    // A handle opened without read access fails before any transfer, with done already zero, so
    // ReadFile reports zero bytes.
    DWORD read(void* buffer, DWORD size, DWORD& done, OVERLAPPED* overlapped) override {
        done = 0;
        if (!readable_) {
            return ERROR_ACCESS_DENIED;
        }
        return transfer(static_cast<char*>(buffer), size, done, overlapped, false);
    }

    DWORD write(const void* buffer, DWORD size, DWORD& done, OVERLAPPED* overlapped) override {
        done = 0;
        if (!writable_) {
            return ERROR_ACCESS_DENIED;
        }
        // The cast drops const only to share transfer with reads; with writing set, transfer only
        // passes data to write and pwrite.
        char* data = static_cast<char*>(const_cast<void*>(buffer));
        // This gives the bytes the write would add past the current end, where the write ends at
        // the OVERLAPPED offset or the file position, plus size. Example: a 100-byte file,
        // position 90 and size 20 give an end of 110 and a growth of 10. A failed lseek gives an
        // end of 0 and so no growth.
        const auto growth = [&] {
            const off_t at =
                overlapped ? position_of(*overlapped) : ::lseek(fd_.get(), 0, SEEK_CUR);
            return growth_to(at < 0 ? 0 : std::uint64_t(at) + size);
        };
        const DWORD result = small_disk::grow(
            on_small_disk_, growth, [&] { return transfer(data, size, done, overlapped, true); });
        // transfer fills the record itself whenever it runs. This also writes the disk-full
        // outcome into the record when no byte moved, so a caller reading Internal and
        // InternalHigh sees it whether or not transfer produced it.
        if (result == ERROR_DISK_FULL && overlapped && done == 0) {
            overlapped->Internal = result;
            overlapped->InternalHigh = 0;
        }
        return result;
    }

    // Cuts or extends the file at the current position.
    DWORD set_end() {
        if (!writable_) {
            return ERROR_ACCESS_DENIED;
        }
        // Only the handle's own position counts, because set_end takes no offset; a caller moves
        // there first with SetFilePointer.
        const off_t here = ::lseek(fd_.get(), 0, SEEK_CUR);
        if (here < 0) {
            return ERROR_WRITE_FAULT;
        }
        // growth_to(here) is nonzero only when here lies past the current size, so cutting a file
        // asks for no room. Example: a 100-byte file at position 150 grows by 50, and at position
        // 40 by 0.
        return small_disk::grow(
            on_small_disk_, [&] { return growth_to(std::uint64_t(here)); },
            [&] {
                if (::ftruncate(fd_.get(), here) != 0) {
                    // A full disk and a file-size limit both report ERROR_DISK_FULL; other
                    // failures become a write fault.
                    return errno == ENOSPC || errno == EFBIG ? DWORD(ERROR_DISK_FULL)
                                                             : DWORD(ERROR_WRITE_FAULT);
                }
                return DWORD(ERROR_SUCCESS);
            });
    }

    DWORD flush() override {
        if (!writable_) {
            return ERROR_ACCESS_DENIED;
        }
        // A handle without write access is refused before fsync is asked to put the descriptor's
        // data to storage.
        return ::fsync(fd_.get()) == 0 ? ERROR_SUCCESS : ERROR_WRITE_FAULT;
    }

private:
    // This joins the two 32-bit halves into one offset. Example: OffsetHigh 1 and Offset 16 give
    // 0x100000010, which is 4294967312.
    static off_t position_of(const OVERLAPPED& o) {
        return off_t((std::uint64_t(o.OffsetHigh) << 32) | o.Offset);
    }

    // The bytes the file grows by when it comes to end at `end`.
    std::uint64_t growth_to(std::uint64_t end) const {
        // An fstat failure counts as zero growth. Example: a size of 100 and an end of 130 give
        // 30, and any end at or below 100 gives 0.
        struct stat st {};
        if (::fstat(fd_.get(), &st) != 0) {
            return 0;
        }
        return end > std::uint64_t(st.st_size) ? end - std::uint64_t(st.st_size) : 0;
    }

    // Moves all `size` bytes (a read stops early only at the end of the file). With an
    // OVERLAPPED record the transfer is positioned at its offset and the record receives the
    // outcome; the file position is not used, and a read that finds nothing at its offset
    // fails with ERROR_HANDLE_EOF.
    DWORD transfer(char* data, DWORD size, DWORD& done, OVERLAPPED* overlapped, bool writing) {
        // The offset is fixed at the record's value and advanced by done inside the loop, so each
        // call after a short transfer continues where the last one stopped.
        off_t position = 0;
        if (overlapped) {
            position = position_of(*overlapped);
        }
        DWORD result = ERROR_SUCCESS;
        // Short transfers repeat until size bytes have moved. Example: reading 100 bytes at offset
        // 50 of a 120-byte file gets 70 from the first pread and then 0, leaving done 70 and
        // ERROR_SUCCESS. At offset 200 the first pread gets 0, so done stays 0 and the check below
        // turns the result into ERROR_HANDLE_EOF.
        while (done < size) {
            const std::size_t chunk = size - done;
            ssize_t n;
            if (overlapped) {
                n = writing ? ::pwrite(fd_.get(), data + done, chunk, position + done)
                            : ::pread(fd_.get(), data + done, chunk, position + done);
            } else {
                n = writing ? ::write(fd_.get(), data + done, chunk)
                            : ::read(fd_.get(), data + done, chunk);
            }
            if (n < 0) {
                // A call broken by a signal moved nothing, so it is repeated with the same
                // arguments.
                if (errno == EINTR) {
                    continue;
                }
                // Out-of-space and out-of-quota both become ERROR_DISK_FULL, and bytes moved
                // before the error stay counted in done.
                result = errno == ENOSPC || errno == EDQUOT
                             ? DWORD(ERROR_DISK_FULL)
                             : DWORD(writing ? ERROR_WRITE_FAULT : ERROR_READ_FAULT);
                break;
            }
            if (n == 0) {
                break; // end of file
            }
            done += DWORD(n);
        }
        if (overlapped && !writing && size > 0 && done == 0 && result == ERROR_SUCCESS) {
            result = ERROR_HANDLE_EOF; // a positioned read at or past the end
        }
        // Internal takes the Win32 code and InternalHigh the byte count, on success and failure
        // alike.
        if (overlapped) {
            overlapped->Internal = result;
            overlapped->InternalHigh = done;
        }
        return result;
    }

    win32_owners::UniqueFd fd_;
    bool readable_;
    bool writable_;
    bool on_small_disk_;
};

// This holds the device-open callback installed by set_device_opener, with the mutex that guards
// every read and replacement of it.
struct Opener {
    std::mutex mutex;
    DeviceOpener opener;
};

// It is a function-local static, so the first call builds it and later calls from any thread share
// the same instance.
Opener& device_opener() {
    static Opener o;
    return o;
}

// The rest of the name after a device prefix ("\\.\" or "//./"), or null when `name` has none.
const char* device_name(const char* name) {
    const auto sep = [](char c) { return c == '\\' || c == '/'; };
    // The && chain stops at the first mismatch, so a name shorter than four characters is never
    // read past its terminator. Example: \\.\COM1 and //./COM1 both give COM1, and separators may
    // be mixed.
    if (sep(name[0]) && sep(name[1]) && name[2] == '.' && sep(name[3])) {
        return name + 4;
    }
    return nullptr;
}

// This sets the thread's last error and returns the invalid handle value, which is the failure
// answer of CreateFileA and of the device path.
HANDLE fail(DWORD error) {
    SetLastError(error);
    return INVALID_HANDLE_VALUE;
}

HANDLE open_device(const char* name, DWORD access, DWORD flags) {
    // The callback is copied under the lock and called after the lock is released. A slow open
    // therefore does not hold the mutex, and a callback that calls set_device_opener does not
    // deadlock on it.
    DeviceOpener opener;
    {
        Opener& o = device_opener();
        std::lock_guard lock(o.mutex);
        opener = o.opener;
    }
    // With no callback installed, every device name is reported as not found.
    if (!opener) {
        return fail(ERROR_FILE_NOT_FOUND);
    }
    return opener(name, access, flags);
}

// ReadFile and WriteFile: the transfer of any IoObject.
BOOL transfer(HANDLE h, void* buffer, DWORD size, LPDWORD transferred, LPOVERLAPPED overlapped,
              bool writing) {
    // Any IoObject is accepted here, not only files, so ReadFile and WriteFile reach whatever
    // object the handle table holds.
    auto object = lookup_handle_as<IoObject>(h);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // A null buffer is refused only when bytes are asked for; a zero-length call with a null
    // buffer still reaches the object.
    if (buffer == nullptr && size != 0) {
        SetLastError(ERROR_NOACCESS);
        return FALSE;
    }
    DWORD done = 0;
    const DWORD error = writing ? object->write(buffer, size, done, overlapped)
                                : object->read(buffer, size, done, overlapped);
    // The count is stored before the error check, so a failed call still reports the bytes moved
    // before the failure.
    if (transferred) {
        *transferred = done;
    }
    if (error != ERROR_SUCCESS) {
        SetLastError(error);
        return FALSE;
    }
    return TRUE;
}

// This sets ERROR_INVALID_HANDLE for a handle that is not a FileObject, so callers need only
// return their failure value on null.
std::shared_ptr<FileObject> file_of(HANDLE h) {
    auto file = lookup_handle_as<FileObject>(h);
    if (!file) {
        SetLastError(ERROR_INVALID_HANDLE);
    }
    return file;
}

} // namespace

// The callback is replaced under the lock, and an open_device call already running keeps using the
// copy it took.
void set_device_opener(DeviceOpener opener) {
    Opener& o = device_opener();
    std::lock_guard lock(o.mutex);
    o.opener = std::move(opener);
}

} // namespace platform

using platform::fail;

extern "C" {

HANDLE WINAPI CreateFileA(LPCSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                          DWORD disposition, DWORD flags, HANDLE template_file) {
    if (name == nullptr || *name == '\0') {
        return fail(ERROR_PATH_NOT_FOUND);
    }
    // Device names are handed on before access and disposition are checked, so the callback
    // receives those arguments as given.
    if (const char* device = platform::device_name(name)) {
        return platform::open_device(device, access, flags);
    }
    // GENERIC_ALL grants both directions, and FILE_APPEND_DATA alone counts as write access.
    const bool readable = access & (GENERIC_READ | GENERIC_ALL | FILE_READ_DATA);
    const bool writable =
        access & (GENERIC_WRITE | GENERIC_ALL | FILE_WRITE_DATA | FILE_APPEND_DATA);
    // The range test relies on CREATE_NEW through TRUNCATE_EXISTING being the consecutive values 1
    // to 5; truncating also needs write access.
    if (disposition < CREATE_NEW || disposition > TRUNCATE_EXISTING ||
        (disposition == TRUNCATE_EXISTING && !writable)) {
        return fail(ERROR_INVALID_PARAMETER);
    }
    const std::filesystem::path path = platform::resolve_path(name);
    struct stat st {};
    // The stat result decides the first attempt of CREATE_ALWAYS and OPEN_ALWAYS, and a directory
    // is never opened as a file.
    const bool exists = ::stat(path.c_str(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode)) {
        return fail(ERROR_ACCESS_DENIED);
    }
    // A file the process has loaded as an image may be opened for reading but not for writing.
    if (writable && exists && platform::is_loaded_image(path, st)) {
        return fail(ERROR_SHARING_VIOLATION);
    }

    int mode = O_RDONLY;
    if (readable && writable) {
        mode = O_RDWR;
    } else if (writable) {
        mode = O_WRONLY;
    }
    // Write-through, no-buffering and scan hints are accepted: data goes to the host's cache,
    // whose durability stands in for the disk's.
    mode |= O_CLOEXEC;

    // CREATE_ALWAYS and OPEN_ALWAYS report whether the file was there (ERROR_ALREADY_EXISTS);
    // the exclusive create tells that without a race. The loop covers a file removed between
    // the two opens.
    win32_owners::UniqueFd fd;
    DWORD existed = ERROR_SUCCESS;
    // CREATE_ALWAYS empties a file that is already there, while OPEN_ALWAYS keeps its contents.
    const int reopen = mode | (disposition == CREATE_ALWAYS ? O_TRUNC : 0); // a file that exists
    // There are up to eight attempts. Each continue below skips the failure check and starts
    // another attempt, which is how a file that vanished between calls gets created instead.
    for (int attempt = 0; attempt < 8 && !fd.valid(); ++attempt) {
        switch (disposition) {
        case CREATE_NEW:
            fd.reset(::open(path.c_str(), mode | O_CREAT | O_EXCL, 0666));
            break;
        case OPEN_EXISTING:
            fd.reset(::open(path.c_str(), mode));
            break;
        case TRUNCATE_EXISTING:
            fd.reset(::open(path.c_str(), mode | O_TRUNC));
            break;
        case CREATE_ALWAYS:
        case OPEN_ALWAYS:
            // A file the look-up found is opened as it is, in one call; it is created only
            // when it is not there (or went between the calls).
            if (exists && attempt == 0) {
                fd.reset(::open(path.c_str(), reopen));
                if (fd.valid()) {
                    existed = ERROR_ALREADY_EXISTS;
                    break;
                }
                // ENOENT means the file went away after the stat; any other error falls through to
                // the failure check below.
                if (errno == ENOENT) {
                    continue;
                }
                break;
            }
            existed = ERROR_SUCCESS;
            // O_EXCL makes creation and the existence test one step. Success means this call made
            // the file, and EEXIST means it is there, so it is opened as an existing file.
            fd.reset(::open(path.c_str(), mode | O_CREAT | O_EXCL, 0666));
            if (!fd.valid() && errno == EEXIST) {
                fd.reset(::open(path.c_str(), reopen));
                existed = ERROR_ALREADY_EXISTS;
                if (!fd.valid() && errno == ENOENT) {
                    continue;
                }
            }
            break;
        }
        // Errors other than a vanished file end the call, with errno mapped to a Win32 code.
        if (!fd.valid()) {
            return fail(platform::win32_error_from_errno(errno, path));
        }
    }
    // This is reached only when all eight attempts saw the file vanish.
    if (!fd.valid()) {
        return fail(ERROR_ACCESS_DENIED);
    }
    // On success the last error is ERROR_ALREADY_EXISTS when CREATE_ALWAYS or OPEN_ALWAYS found
    // the file, and ERROR_SUCCESS otherwise.
    SetLastError(existed);
    // Only a writable handle can grow the file, so only it asks whether the path lies on the small
    // disk.
    const bool on_small_disk = writable && platform::small_disk::holds(path);
    return platform::make_handle(
        std::make_shared<platform::FileObject>(std::move(fd), readable, writable, on_small_disk));
}

BOOL WINAPI ReadFile(HANDLE file, LPVOID buffer, DWORD to_read, LPDWORD read,
                     LPOVERLAPPED overlapped) {
    return platform::transfer(file, buffer, to_read, read, overlapped, false);
}

BOOL WINAPI WriteFile(HANDLE file, LPCVOID buffer, DWORD to_write, LPDWORD written,
                      LPOVERLAPPED overlapped) {
    return platform::transfer(file, const_cast<void*>(buffer), to_write, written, overlapped, true);
}

DWORD WINAPI GetFileSize(HANDLE file, LPDWORD size_high) {
    auto object = platform::file_of(file);
    struct stat st {};
    if (!object) {
        return INVALID_FILE_SIZE;
    }
    if (::fstat(object->fd(), &st) != 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return INVALID_FILE_SIZE;
    }
    // Example: a size of 0x100000005 returns 5, with 1 in size_high; a caller that passes no
    // size_high gets only the low word.
    const auto size = std::uint64_t(st.st_size);
    if (size_high) {
        *size_high = DWORD(size >> 32);
    }
    // Clearing the last error lets a caller tell a low word of 0xFFFFFFFF, which equals
    // INVALID_FILE_SIZE, from a failure.
    SetLastError(NO_ERROR);
    return DWORD(size);
}

DWORD WINAPI SetFilePointer(HANDLE file, LONG distance, PLONG distance_high, DWORD method) {
    auto object = platform::file_of(file);
    if (!object) {
        return INVALID_SET_FILE_POINTER;
    }
    // Without a high word the distance is a signed 32-bit value.
    const std::int64_t move =
        distance_high ? std::int64_t((std::uint64_t(std::uint32_t(*distance_high)) << 32) |
                                     std::uint32_t(distance))
                      : std::int64_t(distance);
    // Example with a high word: *distance_high = -1 and distance = -10 join to 0xFFFFFFFFFFFFFFF6,
    // a move of -10. FILE_BEGIN keeps base at 0.
    std::int64_t base = 0;
    if (method == FILE_CURRENT) {
        base = ::lseek(object->fd(), 0, SEEK_CUR);
    } else if (method == FILE_END) {
        struct stat st {};
        base = ::fstat(object->fd(), &st) == 0 ? std::int64_t(st.st_size) : -1;
    } else if (method != FILE_BEGIN) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_SET_FILE_POINTER;
    }
    // A failed lseek or fstat leaves base negative.
    if (base < 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return INVALID_SET_FILE_POINTER;
    }
    // The first test stops base + move from overflowing, and the second rejects a result before
    // the start. Example: FILE_END on a 100-byte file with distance -10 gives 90, while -110 gives
    // ERROR_NEGATIVE_SEEK.
    if ((move > 0 && base > INT64_MAX - move) || base + move < 0) {
        SetLastError(ERROR_NEGATIVE_SEEK);
        return INVALID_SET_FILE_POINTER;
    }
    const std::int64_t target = base + move;
    if (!distance_high && target > std::int64_t(0xFFFFFFFFu)) {
        SetLastError(ERROR_INVALID_PARAMETER); // the position would not fit the answer
        return INVALID_SET_FILE_POINTER;
    }
    if (::lseek(object->fd(), off_t(target), SEEK_SET) < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_SET_FILE_POINTER;
    }
    if (distance_high) {
        *distance_high = LONG(std::uint64_t(target) >> 32);
    }
    // As in GetFileSize, clearing the last error separates a position whose low word is 0xFFFFFFFF
    // from INVALID_SET_FILE_POINTER.
    SetLastError(NO_ERROR);
    return DWORD(std::uint64_t(target));
}

BOOL WINAPI FlushFileBuffers(HANDLE file) {
    // Any IoObject can be flushed, each by its own flush.
    auto object = platform::lookup_handle_as<platform::IoObject>(file);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    const DWORD error = object->flush();
    if (error != ERROR_SUCCESS) {
        SetLastError(error);
        return FALSE;
    }
    return TRUE;
}

BOOL WINAPI SetEndOfFile(HANDLE file) {
    // Only a FileObject can be cut or extended; other handle objects get ERROR_INVALID_HANDLE.
    auto object = platform::lookup_handle_as<platform::FileObject>(file);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    const DWORD error = object->set_end();
    if (error != ERROR_SUCCESS) {
        SetLastError(error);
        return FALSE;
    }
    return TRUE;
}
}
