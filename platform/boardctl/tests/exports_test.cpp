// The library file exports exactly its 42 functions, and the platform's loader finds it under
// the name the station uses.
#include "board_fixture.h"
#include "file_text.h"

#include "win32/modules.h"

#include <elf.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <set>
#include <string>

namespace boardctl_test {
namespace {

// The defined global and weak symbols of an ELF64 file's dynamic symbol table.
std::set<std::string> exported_symbols(const char* path) {
    const std::string file = tolm_test::ReadText(path);
    std::set<std::string> out;
    Elf64_Ehdr eh;
    // A file shorter than the ELF header gives an empty set instead of reading past its end.
    if (file.size() < sizeof eh) {
        return out;
    }
    std::memcpy(&eh, file.data(), sizeof eh);
    // Walks every section header from e_shoff and keeps only the dynamic symbol tables.
    for (int i = 0; i < eh.e_shnum; ++i) {
        Elf64_Shdr sh;
        std::memcpy(&sh, file.data() + eh.e_shoff + i * sizeof sh, sizeof sh);
        if (sh.sh_type != SHT_DYNSYM) {
            continue;
        }
        Elf64_Shdr strings;
        // The symbol table's sh_link names its string table section, and each st_name is an offset
        // into that section.
        std::memcpy(&strings, file.data() + eh.e_shoff + sh.sh_link * sizeof strings,
                    sizeof strings);
        // Entry 0 of a symbol table is the reserved null symbol, so the walk starts at 1.
        for (std::size_t k = 1; k < sh.sh_size / sizeof(Elf64_Sym); ++k) {
            Elf64_Sym sym;
            std::memcpy(&sym, file.data() + sh.sh_offset + k * sizeof sym, sizeof sym);
            const int bind = ELF64_ST_BIND(sym.st_info);
            // Undefined symbols are imports and local ones are not exported, so both are left out.
            if (sym.st_shndx != SHN_UNDEF && (bind == STB_GLOBAL || bind == STB_WEAK)) {
                out.insert(file.data() + strings.sh_offset + sym.st_name);
            }
        }
    }
    return out;
}

TEST(BoardLibraryFile, ExportsExactlyItsFunctions) {
    const std::vector<const char*> names = export_names();
    // The expected set is the library's own list of 42 names, and comparing the sets catches extra
    // exports as well as missing ones.
    ASSERT_EQ(names.size(), 42u);
    const std::set<std::string> expected(names.begin(), names.end());
    EXPECT_EQ(exported_symbols(TARVOVFW_PATH), expected);
}

TEST(BoardLibraryFile, LoadsUnderTheStationsName) {
    std::string path = TARVOVFW_PATH;
    // Keeps the built file's directory but puts the station's file name in its place, so the
    // loader must find the library under that name.
    path.replace(path.rfind('/') + 1, std::string::npos, "TarvoVFW.DLL");
    HMODULE module = LoadLibraryA(path.c_str());
    ASSERT_NE(module, nullptr);
    for (const char* name : export_names()) {
        EXPECT_NE(GetProcAddress(module, name), nullptr) << name;
    }
    // A name outside the export list, boardctl_core, must resolve to nothing.
    EXPECT_EQ(GetProcAddress(module, "boardctl_core"), nullptr);
    FreeLibrary(module);
}

} // namespace
} // namespace boardctl_test
