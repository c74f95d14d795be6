#!/usr/bin/env bash
# Checks that the system code builds against an independent Windows SDK: the MinGW-w64 headers
# and import libraries of the 32-bit cross compiler (Debian g++-mingw-w64-i686-posix).
#   - Every system source (station engine, kernel driver, capture driver, installer, colour
#     library) compiles with the stand-ins' header names mapped to the SDK headers that declare
#     the same interface (the table below; windows.h always first, the kernel driver's names to
#     the DDK's ntddk.h). Besides the SDK, a source sees only the system's own interface headers,
#     common/driver_kit (what the driver kit publishes and the SDK does not) and the interfaces of
#     the two libraries the station links (JPEG encoder and decoder). The kernel driver compiles
#     without C++ exceptions and run-time type information, as kernel code does.
#   - pixaro.dll and the capture driver tarvovfw0.dll link as 32-bit DLLs against the import
#     libraries, exporting exactly what their module-definition files name; every Win32 call
#     resolves under its real name and decoration.
# Prints each failing source with its first errors, then `sdk: N of M sources compile, K DLLs
# link`, and exits 1 on any miss but the expected ones listed below. Objects are kept in
# build-sdk/ (ccache is used when present).
# Usage: tools/check-sdk.sh [-v] [path-prefix]
#   -v prints every error of a failing source; a path prefix compiles only its sources.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

verbose=0
[[ ${1:-} == -v ]] && { verbose=1; shift; }
only=${1:-}

cxx=i686-w64-mingw32-g++-posix
if ! command -v "$cxx" > /dev/null; then
    echo "check-sdk: $cxx missing (Debian package g++-mingw-w64-i686-posix)"
    exit 1
fi
launcher=()
command -v ccache > /dev/null && launcher=(ccache)
sdk=$("$cxx" -print-sysroot 2> /dev/null || true)
[[ -d $sdk/include ]] || sdk=/usr/i686-w64-mingw32

out=${TOLM_SDK_DIR:-$root/build-sdk}
shim=$out/include
rm -rf "$shim" "$out/log" "$out/obj"
mkdir -p "$shim" "$out/log" "$out/obj"

# Stand-in header names and the SDK headers that declare the same interface.
declare -A sdk_headers=(
    [win32/types.h]="windows.h" [win32/errors.h]="windows.h" [win32/security.h]="windows.h"
    [win32/handleapi.h]="windows.h" [win32/memory.h]="windows.h" [win32/codepage.h]="windows.h"
    [win32/synch.h]="windows.h" [win32/threads.h]="windows.h" [win32/sysinfo.h]="windows.h"
    [win32/timeapi.h]="windows.h mmsystem.h" [win32/modules.h]="windows.h"
    [win32/version.h]="windows.h" [win32/resources.h]="windows.h" [win32/files.h]="windows.h"
    [win32/registry.h]="windows.h" [win32/profile.h]="windows.h" [win32/dialogs.h]="windows.h"
    [win32/gdi.h]="windows.h" [win32/gdi_types.h]="windows.h" [win32/printing.h]="windows.h"
    [win32/commdlg.h]="windows.h commdlg.h" [win32/window.h]="windows.h"
    [win32/shell.h]="windows.h shellapi.h" [win32/dialog_box.h]="windows.h"
    [win32/winmain.h]="windows.h" [win32/token.h]="windows.h" [win32/restart.h]="windows.h"
    [win32/shlwapi.h]="windows.h shlwapi.h" [win32/setupapi.h]="windows.h setupapi.h"
    [win32/guiddef.h]="windows.h" [win32/devio.h]="windows.h winioctl.h"
    [win32/winioctl.h]="windows.h winioctl.h" [win32/winsvc.h]="windows.h winsvc.h"
    [vfw/capture.h]="windows.h vfw.h" [vfw/drawdib.h]="windows.h vfw.h"
    [msvideo.h]="windows.h vfw.h"
    [ntddk.h]="ddk/ntddk.h" [nt/ntdef.h]="ddk/ntddk.h" [nt/ntstatus.h]="ddk/ntddk.h"
    [nt/ctl_code.h]="ddk/ntddk.h" [nt/ke.h]="ddk/ntddk.h" [nt/mm.h]="ddk/ntddk.h"
    [nt/io.h]="ddk/ntddk.h" [nt/hal.h]="ddk/ntddk.h" [nt/zw.h]="ddk/ntddk.h"
    [nt/rtl.h]="ddk/ntddk.h" [nt/seh.h]="ddk/ntddk.h"
)
for name in "${!sdk_headers[@]}"; do
    mkdir -p "$shim/$(dirname "$name")"
    {
        echo "#pragma once"
        for header in ${sdk_headers[$name]}; do
            echo "#include <$header>"
        done
    } > "$shim/$name"
done
# A stand-in header the table does not map is not part of the documented interface: leave it
# unreachable so a source that includes it fails here too.

# The system's own interface headers, the driver kit's, and the interface of the JPEG encoder
# library the station links (a library of its own, not part of the SDK).
own=(-I "$root/common/driver_kit/include" -I "$root/common/win32_owners/include"
     -I "$root/drivers/kernel/include" -I "$root/pixaro/include" -I "$root/platform/ijl/include")
# The JPEG library the station reads pictures with is portable C; its headers come from the
# host (only its configuration header is per architecture).
jpeg=$out/jpeg
mkdir -p "$jpeg"
for header in jpeglib.h jmorecfg.h jerror.h; do
    ln -sf "/usr/include/$header" "$jpeg/$header"
done
ln -sf "$(find /usr/include -name jconfig.h | head -1)" "$jpeg/jconfig.h"

common_flags=(-std=c++20 -c -O0 -isystem "$shim")

# One line per source: source, then its extra flags.
sources=$out/sources
: > "$sources"
list() { # flags... -- files...
    local flags=() file
    while [[ $1 != -- ]]; do flags+=("$1"); shift; done
    shift
    for file in "$@"; do
        printf '%s\t%s\n' "$file" "${flags[*]}" >> "$sources"
    done
}
mapfile -t kernel < <(find drivers/kernel/src -name '*.cpp' | sort)
mapfile -t capture < <(find drivers/vfw/src -name '*.cpp' | sort)
mapfile -t installer < <(find setup/src -name '*.cpp' | sort)
mapfile -t colour < <(find pixaro/src -name '*.cpp' | sort)
mapfile -t engine < <(find station/engine -name '*.cpp' -not -path '*/tests/*' \
                          -not -path 'station/engine/testing/*' | sort)
# The kernel driver compiles as kernel code does, without C++ exceptions and run-time type
# information. The DDK's wdm.h defines two interlocked intrinsics that the SDK's intrinsics
# header already defines; the two collide in C++, so only the DDK's are kept.
kernel_flags=(-I "$root/drivers/kernel/src" -isystem "$sdk/include/ddk" -fno-exceptions -fno-rtti
              -D__INTRINSIC_DEFINED_InterlockedBitTestAndSet
              -D__INTRINSIC_DEFINED_InterlockedBitTestAndReset)
list "${kernel_flags[@]}" -- "${kernel[@]}"
list -I "$root/drivers/vfw/src" -- "${capture[@]}"
list -I "$root/setup/src" -- "${installer[@]}"
for file in "${colour[@]}"; do
    case $file in
        */simd_sse2.cpp) extra="-msse2" ;;
        */simd_ssse3.cpp) extra="-mssse3" ;;
        */simd_avx2.cpp) extra="-mavx2" ;;
        */simd_avx512.cpp) extra="-mavx2 -mavx512f -mavx512bw -mavx512vl -mavx512vbmi" ;;
        *) extra="" ;;
    esac
    list -I "$root/pixaro/src" $extra -- "$file"
done
list -I "$root/station/engine" -isystem "$jpeg" -- "${engine[@]}"

# Sources that do not compile yet (none now); any other miss fails the check. The list may only
# shrink.
expected_misses=()
declare -A expected
for file in "${expected_misses[@]}"; do
    expected[$file]=1
done

export cxx root out
export launcher_text="${launcher[*]}" own_text="${own[*]}" common_text="${common_flags[*]}"
# Compiles one source; its log and object are named after its path.
compile_one() { # source extra-flags
    local name=${1//\//_}
    # shellcheck disable=SC2086
    if $launcher_text "$cxx" $common_text $own_text $2 "$root/$1" -o "$out/obj/${name%.cpp}.o" \
        > "$out/log/$name.log" 2>&1; then
        echo "ok $1"
    else
        echo "FAIL $1"
    fi
}
export -f compile_one
if [[ -n $only ]]; then
    grep "^$only" "$sources" > "$sources.only" || true
    mv "$sources.only" "$sources"
fi
results=$(tr '\t' '\n' < "$sources" | xargs -d '\n' -n 2 -P "$(nproc)" bash -c 'compile_one "$0" "$1"')

total=$(wc -l < "$sources")
compiled=$(grep -c '^ok ' <<< "$results" || true)
failed=$(grep '^FAIL ' <<< "$results" | cut -d' ' -f2 | sort || true)
misses=0
for file in $failed; do
    if [[ -n ${expected[$file]:-} ]]; then
        echo "== $file: expected miss (built on Qt widgets until its dialog runs from its template)"
        continue
    fi
    misses=$((misses + 1))
    echo "== $file"
    log=$out/log/${file//\//_}.log
    if ((verbose)); then cat "$log"; else grep -m 5 'error' "$log" || head -5 "$log"; fi
done
for file in "${expected_misses[@]}"; do
    if grep -q "^ok $file\$" <<< "$results"; then
        echo "== $file: compiles now: delete it from expected_misses in tools/check-sdk.sh"
    fi
done

# The DLLs: every object of the module must have compiled.
objects() { # sources...
    local file
    for file in "$@"; do
        file=${file//\//_}
        echo "$out/obj/${file%.cpp}.o"
    done
}
link_dll() { # dll def sources...
    local dll=$1 def=$2 objs exports wanted
    shift 2
    mapfile -t objs < <(objects "$@")
    for obj in "${objs[@]}"; do
        [[ -f $obj ]] || { echo "== $dll: not linked, a source did not compile"; return 1; }
    done
    # A module-definition file names a __stdcall export undecorated, as the system looks it up.
    if ! "$cxx" -shared -static -o "$out/$dll" "$root/$def" "${objs[@]}" -Wl,--no-undefined \
        -Wl,--enable-stdcall-fixup "${import_libraries[@]}" > "$out/log/$dll.log" 2>&1; then
        echo "== $dll: link failed"
        grep -m 20 -v '^Use --' "$out/log/$dll.log"
        return 1
    fi
    exports=$("$objdump" -p "$out/$dll" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' |
                  sed -n 's/^[[:space:]]*\[ *[0-9]*\] //p' | sort | xargs)
    wanted=$(sed -n '/^EXPORTS/,$p' "$root/$def" | awk 'NR > 1 && NF {print $1}' | sort | xargs)
    if [[ $exports != "$wanted" ]]; then
        echo "== $dll: exports \"$exports\", its module-definition file names \"$wanted\""
        return 1
    fi
}
# The import libraries of the Win32, multimedia and capture calls the DLLs may make.
import_libraries=(-lavicap32 -lmsvfw32 -lwinmm -lversion -lshlwapi -lcomdlg32 -ladvapi32 -luser32
                  -lgdi32 -lkernel32)
objdump=${cxx%%-g++*}-objdump
dlls=0
link_dll pixaro.dll pixaro/src/pixaro.def "${colour[@]}" && dlls=$((dlls + 1))
link_dll tarvovfw0.dll drivers/vfw/src/tarvovfw0.def "${capture[@]}" && dlls=$((dlls + 1))

echo "sdk: $compiled of $total sources compile, $dlls DLLs link"
((misses == 0 && dlls == 2))
