#!/usr/bin/env bash
# Checks that system code (the drivers, the installer, the colour library, the station) calls
# only the documented Win32 / NT / Video-for-Windows interface:
#   - a header of a platform stand-in only from the allow-list of documented interface headers
#     (never platform/..., machine/..., the stand-ins' controls);
#   - no `platform::` (a stand-in's internals);
#   - no Linux: unistd.h, fcntl.h, sys/*, dlfcn.h, link.h, pthread.h, iconv.h, "/proc/";
#   - no host file streams (fstream headers, fopen): files go through CreateFileA and its calls.
# Given a build folder, it also checks what the system's objects there call: every undefined
# symbol must be defined by system code itself or by a stand-in (the Win32 / NT / VfW interface),
# or be the C++ standard library, the C library's string, memory, number and maths calls, the
# compiler's runtime or the JPEG library. Whatever else they reach (std::filesystem operations,
# host threads, files, processes, clocks, the C library's streams) is reported with the object.
# Tests (any tests/ folder) are exempt. Prints each violation as file:line: what, and exits 1
# when there is one; an exemption below for a file that is clean or gone counts as one too.
# Usage: tools/check-system-code.sh [build-folder]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:+$(cd "$1" && pwd)}
cd "$root"

system_code=(drivers setup/src pixaro station)

# Documented interface headers of the stand-ins (shell patterns).
allowed=(windows.h conio.h ntddk.h mmsystem.h msvideo.h vfw.h 'win32/*' 'nt/*' 'vfw/*'
         'tarvo/*' 'tarvovfw/*' 'ijl/*' 'pixaro/*' 'win32_owners/*' 'net/*')

# Linux headers system code must not include (shell patterns).
linux=(unistd.h fcntl.h 'sys/*' dlfcn.h link.h pthread.h iconv.h)

# Host file-stream headers system code must not include (shell patterns).
streams=(fstream ifstream ofstream)

# Station files that still use the stand-ins' internals or Linux. Delete a line when its file is
# converted; the list must only shrink (it is empty now).
station_exempt=()

# Every header file that a stand-in publishes, by its include name.
declare -A standin
while IFS= read -r header; do
    standin[$header]=1
done < <(for dir in platform/*/include; do (cd "$dir" && find . -type f -name '*.h' | sed 's|^\./||'); done)

matches() { # name pattern...
    local name=$1 pattern
    shift
    for pattern in "$@"; do
        # shellcheck disable=SC2053
        [[ $name == $pattern ]] && return 0
    done
    return 1
}

declare -A exempt
for file in "${station_exempt[@]}"; do
    exempt[$file]=1
done

# Prints the violations of one file, one a line.
scan() { # file
    local file=$1 hit line text name code
    while IFS= read -r hit; do
        line=${hit%%:*}
        text=${hit#*:}
        if [[ $text =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*[\<\"]([^\>\"]+)[\>\"] ]]; then
            name=${BASH_REMATCH[1]}
            if matches "$name" "${linux[@]}"; then
                echo "$file:$line: Linux header <$name>"
            elif matches "$name" "${streams[@]}"; then
                echo "$file:$line: host file streams <$name>"
            elif [[ -n ${standin[$name]:-} ]] && ! matches "$name" "${allowed[@]}"; then
                echo "$file:$line: stand-in header \"$name\" outside the documented interface"
            fi
            continue
        fi
        code=${text%%//*} # comments may name anything
        if [[ $code == *platform::* ]]; then
            echo "$file:$line: stand-in internals (platform::)"
        fi
        if [[ $code == *'"/proc/'* ]]; then
            echo "$file:$line: Linux /proc"
        fi
        if [[ $code =~ (^|[^[:alnum:]_])fopen[[:space:]]*\( ]]; then
            echo "$file:$line: host file streams (fopen)"
        fi
    done < <(grep -n -E '#[[:space:]]*include|platform::|/proc/|fopen' "$file" || true)
}

violations=0
while IFS= read -r file; do
    found=$(scan "$file")
    if [[ -n ${exempt[$file]:-} ]]; then
        if [[ -z $found ]]; then
            echo "$file: exempted but clean: delete its line from station_exempt"
            violations=$((violations + 1))
        fi
    elif [[ -n $found ]]; then
        echo "$found"
        violations=$((violations + $(wc -l <<<"$found")))
    fi
done < <(find "${system_code[@]}" -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.c' -o -name '*.cpp' \) \
             -not -path '*/tests/*' | sort)

for file in "${station_exempt[@]}"; do
    if [[ ! -f $file ]]; then
        echo "$file: exempted but missing: delete its line from station_exempt"
        violations=$((violations + 1))
    fi
done

# ---- What the system objects call ----------------------------------------------------------

# System sources whose objects are not checked yet. TODO: empty this list when the installer's
# dialog runs from its template (it is built on Qt widgets until then).
calls_exempt=(setup/src/main.cpp setup/src/setup_dialog.cpp)

# ISO C calls system code may make: strings, memory, characters, numbers, maths, formatting into
# memory, non-local jumps. Not: files and console streams, the host clock, processes, signals.
c_library=(memcpy memmove memset memcmp memchr strlen strnlen strcmp strncmp strcpy strncpy strcat
           strncat strchr strrchr strstr strspn strcspn strpbrk strtok strcoll strxfrm
           sprintf snprintf vsprintf vsnprintf sscanf vsscanf
           strtol strtoul strtoll strtoull strtod strtof strtold atoi atol atoll atof
           abs labs llabs div ldiv qsort bsearch rand srand malloc calloc realloc free abort
           isalnum isalpha isdigit isxdigit isspace isupper islower ispunct isprint iscntrl
           isgraph toupper tolower
           sqrt sqrtf pow powf exp expf exp2 log logf log2 log10 floor floorf ceil ceilf fmod fmodf
           round roundf lround lroundf llround trunc truncf fabs fabsf modf frexp ldexp hypot
           sin sinf cos cosf tan atan atanf atan2 atan2f lrint lrintf rint nearbyint fmin fmax
           setjmp _setjmp longjmp)
# How this host's compiler and C library spell parts of the above, and the compiler's runtime.
runtime=(__errno_location __ctype_b_loc __ctype_toupper_loc __ctype_tolower_loc
         __stack_chk_fail __cxa_atexit __cxa_finalize __dso_handle _GLOBAL_OFFSET_TABLE_
         __tls_get_addr __gxx_personality_v0 _Unwind_Resume __cpu_model __cpu_indicator_init
         __assert_fail __once_proxy)
# The C++ standard library's inline code calls the host's threads for std::mutex and
# std::call_once; system code itself names none of these (the Linux header check sees to that).
runtime+=(pthread_mutex_lock pthread_mutex_unlock pthread_once pthread_key_create
          pthread_getspecific pthread_setspecific __libc_single_threaded)

# Prints the objects of the system sources in the build folder, one a line.
system_objects() {
    local object rel target_dir source
    while IFS= read -r object; do
        rel=${object#"$build"/}
        target_dir=${rel%%/CMakeFiles/*}
        source=${rel#*/CMakeFiles/*.dir/}
        source=$target_dir/${source%.o}
        if [[ -n ${system_source[$source]:-} ]]; then
            echo "$object $source"
        fi
    done < <(find "$build" -path "$build/platform" -prune -o -name '*.o' -path '*/CMakeFiles/*' -print)
}

# Prints one line per symbol a system object calls that it may not: source: what.
scan_calls() {
    local -A defined allowed_c
    local symbol object source name
    for name in "${c_library[@]}" "${runtime[@]}"; do
        allowed_c[$name]=1
    done
    mapfile -t pairs < <(system_objects)
    if ((${#pairs[@]} == 0)); then
        echo "$build: no objects of system code (build it first)"
        return
    fi
    # What system code and the stand-ins define.
    while IFS= read -r symbol; do
        defined[$symbol]=1
    done < <({
        for pair in "${pairs[@]}"; do echo "${pair%% *}"; done
        find "$build/platform" \( -name '*.o' -o -name '*.a' \)
    } | xargs nm --defined-only --format=just-symbols 2> /dev/null | sort -u)
    while IFS= read -r symbol; do
        defined[$symbol]=1
    done < <(find "$build/platform" -name '*.so' -exec nm -D --defined-only --format=just-symbols {} + 2> /dev/null |
                 sed 's/@.*//' | sort -u)

    for pair in "${pairs[@]}"; do
        object=${pair%% *}
        source=${pair#* }
        [[ -n ${calls_exempt_set[$source]:-} ]] && continue
        while IFS= read -r symbol; do
            [[ -z $symbol || -n ${defined[$symbol]:-} ]] && continue
            if [[ $symbol == _Z* ]]; then
                name=$(c++filt "$symbol")
                case $name in
                    "std::filesystem::__cxx11::path::"* | "std::filesystem::path::"*) continue ;;
                    "std::filesystem::"*) echo "$source: std::filesystem call $name" ;;
                    "std::thread::"* | "std::this_thread::"*) echo "$source: host thread $name" ;;
                    "std::chrono::"*"::now()") echo "$source: host clock $name" ;;
                    "std::"* | "typeinfo for std::"* | "vtable for std::"* | "VTT for std::"* | \
                        "typeinfo for __cxxabiv1::"* | "vtable for __cxxabiv1::"* | "__gnu_cxx::"* | \
                        "operator new"* | "operator delete"* | "typeinfo for "[a-z]* | \
                        "guard variable for "* | "__cxa_"*) ;;
                    *) echo "$source: $name (neither the documented interface nor the C++ library)" ;;
                esac
                continue
            fi
            name=${symbol#__isoc99_}
            name=${name#__isoc23_}
            if [[ $name =~ ^__(.+)_chk$ ]]; then
                name=${BASH_REMATCH[1]}
            fi
            [[ $name == jpeg_* || -n ${allowed_c[$name]:-} || $name == __cxa_* ]] && continue
            echo "$source: $symbol (neither the documented interface nor the C library's pure calls)"
        done < <(nm -u --format=just-symbols "$object" | sed 's/@.*//')
    done | sort -u
}

if [[ -n $build ]]; then
    declare -A system_source calls_exempt_set
    while IFS= read -r file; do
        system_source[$file]=1
    done < <(find "${system_code[@]}" -type f \( -name '*.c' -o -name '*.cpp' \) -not -path '*/tests/*' \
                 -not -path 'station/engine/testing/*' -not -path 'station/ui/*' \
                 -not -path 'station/app/*' -not -path 'station/tools/*' -not -path 'station/language/*')
    for file in "${calls_exempt[@]}"; do
        calls_exempt_set[$file]=1
    done
    found=$(scan_calls)
    if [[ -n $found ]]; then
        echo "$found"
        violations=$((violations + $(wc -l <<<"$found")))
    fi
fi

if ((violations)); then
    echo "check-system-code: $violations violation(s)"
    exit 1
fi
echo "check-system-code: system code uses only the documented interface"
