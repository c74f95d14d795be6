// LoadIconA: icons of a module's resource block. Like the system's shared icons they stay
// loaded for the process's life; loading the same icon again gives the same handle.
#include "platform/icons.h"
#include "platform/modules.h"
#include "resource_format.h"
#include "win32/errors.h"
#include "win32/resources.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

namespace platform {
namespace {

std::mutex icons_mutex;
// Keyed by module file and identifier; a handle is the address of its picture.
std::map<std::pair<std::string, std::uint32_t>, std::unique_ptr<IconPicture>>& loaded() {
    static auto* icons =
        new std::map<std::pair<std::string, std::uint32_t>, std::unique_ptr<IconPicture>>;
    return *icons;
}

} // namespace

std::optional<IconPicture> icon_picture(HICON icon) {
    std::lock_guard lock(icons_mutex);
    for (const auto& [key, picture] : loaded()) {
        if (reinterpret_cast<HICON>(picture.get()) == icon) {
            return *picture;
        }
    }
    return std::nullopt;
}

} // namespace platform

extern "C" {

HICON WINAPI LoadIconA(HINSTANCE hInstance, LPCSTR lpIconName) {
    if ((reinterpret_cast<ULONG_PTR>(lpIconName) >> 16) != 0) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND); // icons are named by number here
        return nullptr;
    }
    const auto id = std::uint32_t(reinterpret_cast<ULONG_PTR>(lpIconName));
    const auto path = platform::module_file(hInstance);
    if (path.empty()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    std::lock_guard lock(platform::icons_mutex);
    auto& picture = platform::loaded()[{path.string(), id}];
    if (!picture) {
        const auto block = platform::resources::read_block(path);
        const auto records = block ? platform::resources::records(*block) : std::nullopt;
        for (const auto& r : records ? *records : std::vector<platform::resources::Record>{}) {
            const auto icon = platform::resources::icon_at(*block, r);
            if (icon && icon->id == id) {
                picture = std::make_unique<platform::IconPicture>(
                    platform::IconPicture{icon->width, icon->height, icon->pixels});
                break;
            }
        }
    }
    if (!picture) {
        platform::loaded().erase({path.string(), id});
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    return reinterpret_cast<HICON>(picture.get());
}
}
