// The module exports exactly its documented interface: the dynamic symbol table of the
// built file holds these names and nothing else of ours.
#include <elf.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

// Names of the defined global symbols in the .dynsym section of an ELF64 file.
std::set<std::string> defined_dynamic_symbols(const std::string &path)
{
    std::ifstream f(path, std::ios::binary);
    std::vector<char> file((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    std::set<std::string> names;
    if (file.size() < sizeof(Elf64_Ehdr))
        return names;
    const auto *eh = reinterpret_cast<const Elf64_Ehdr *>(file.data());
    const auto *sh = reinterpret_cast<const Elf64_Shdr *>(file.data() + eh->e_shoff);
    for (int i = 0; i < eh->e_shnum; ++i) {
        if (sh[i].sh_type != SHT_DYNSYM)
            continue;
        const char *strtab = file.data() + sh[sh[i].sh_link].sh_offset;
        const auto *sym = reinterpret_cast<const Elf64_Sym *>(file.data() + sh[i].sh_offset);
        for (size_t k = 0; k < sh[i].sh_size / sizeof(Elf64_Sym); ++k) {
            const unsigned bind = ELF64_ST_BIND(sym[k].st_info);
            const std::string name = strtab + sym[k].st_name;
            // AddressSanitizer adds an indicator beside every exported variable.
            if (name.rfind("__odr_asan", 0) == 0)
                continue;
            if (sym[k].st_shndx != SHN_UNDEF && (bind == STB_GLOBAL || bind == STB_WEAK))
                names.insert(name);
        }
    }
    return names;
}

TEST(Symbols, EveryModuleExportsExactlyItsInterface)
{
    const std::set<std::string> base = {
        "_icv_open", "_icv_open_attr", "_icv_iconv", "_icv_close", "_icv_iconvstr",
        "_icv_iconvctl", "_lib_version", "_generic_iconv", "_generic_iconv_open",
        "_generic_iconv_close", "ucs4be_desc", "big5_desc", "unicode_big5_tab",
        "big5_unicode_tab", "__mbtowc_dense_big5", "__wctomb_dense_big5",
    };
    std::set<std::string> with_utf8 = base;
    with_utf8.insert("utf8_desc");
    const struct {
        const char *file;
        const std::set<std::string> &names;
    } modules[] = {
        {"UCS-4BE%BIG5.so", base},
        {"BIG5%UCS-4BE.so", base},
        {"UTF-8%BIG5.so", with_utf8},
        {"BIG5%UTF-8.so", with_utf8},
    };
    for (const auto &m : modules) {
        SCOPED_TRACE(m.file);
        EXPECT_EQ(defined_dynamic_symbols(std::string(ICV_MODULE_DIR) + "/" + m.file), m.names);
    }
}

} // namespace
