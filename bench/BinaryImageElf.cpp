// The running program read as an ELF image: function extents from the
// .eh_frame_hdr search table the unwinder itself uses (kept by strip and by
// packaging), names from the program file's relocations and, where it still
// has one, its symbol table.

#include "BinaryImage.h"

#include <cxxabi.h>
#include <elf.h>
#include <link.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <vector>

namespace BinaryImage {

namespace {

// DWARF pointer encodings (DW_EH_PE_*), as .eh_frame and .eh_frame_hdr use them.
constexpr std::uint8_t EncodingOmit = 0xff;
// The low four bits of an encoding byte give the size and sign of the stored value, the next three
// the base to add, and the top bit an extra indirection. 0x1b, for example, is PcRelative with
// format 0x0b: a signed 32-bit offset from the field itself.
constexpr std::uint8_t FormatMask = 0x0f;
constexpr std::uint8_t ApplicationMask = 0x70;
constexpr std::uint8_t PcRelative = 0x10;
constexpr std::uint8_t DataRelative = 0x30;
constexpr std::uint8_t Indirect = 0x80;

// Copies with memcpy because fields in these tables need not be aligned for T. The caller's
// pointer moves on, so consecutive calls read consecutive fields; the caller must know that
// sizeof(T) bytes are there.
template <typename T>
T Read(const std::uint8_t*& at)
{
    T value;
    std::memcpy(&value, at, sizeof value);
    at += sizeof value;
    return value;
}

// The bits of a LEB128 number, how many there are and its last byte.
struct Leb {
    std::uint64_t Bits = 0;
    unsigned Count = 0;
    std::uint8_t Last = 0;
};

// Takes seven bits from each byte, lowest first, until a byte has its top bit clear. The bytes
// 0x80 0x01 give 0 + (1 << 7) = 128 with Count 14. The bound on Count keeps the shift below 64,
// since a wider one is undefined.
Leb ReadLeb(const std::uint8_t*& at)
{
    Leb leb;
    do {
        leb.Last = *at++;
        leb.Bits |= static_cast<std::uint64_t>(leb.Last & 0x7f) << leb.Count;
        leb.Count += 7;
    } while ((leb.Last & 0x80) != 0 && leb.Count < 64);
    return leb;
}

std::uint64_t ReadUleb(const std::uint8_t*& at)
{
    return ReadLeb(at).Bits;
}

std::int64_t ReadSleb(const std::uint8_t*& at)
{
    Leb leb = ReadLeb(at);
    // Bit 0x40 of the last byte is the sign, copied here into all the bits above those read. The
    // single byte 0x7f has Count 7 and becomes -1. With 64 bits or more read there is nothing left
    // to fill.
    if (leb.Count < 64 && (leb.Last & 0x40) != 0)
        leb.Bits |= ~std::uint64_t{0} << leb.Count;
    return static_cast<std::int64_t>(leb.Bits);
}

// A value in encoding's format, without applying its base.
std::optional<std::uint64_t> ReadFormat(const std::uint8_t*& at, std::uint8_t encoding)
{
    switch (encoding & FormatMask) {
    case 0x00: return Read<std::uint64_t>(at); // absptr, 64-bit
    case 0x01: return ReadUleb(at);
    case 0x02: return Read<std::uint16_t>(at);
    case 0x03: return Read<std::uint32_t>(at);
    case 0x04: return Read<std::uint64_t>(at);
    case 0x09: return static_cast<std::uint64_t>(ReadSleb(at));
    // Signed formats are widened through int64_t so that adding the result to an address can also
    // go backwards: a stored -16 becomes 0xfffffffffffffff0, and the sum wraps to 16 below the
    // base.
    case 0x0a: return static_cast<std::uint64_t>(static_cast<std::int64_t>(Read<std::int16_t>(at)));
    case 0x0b: return static_cast<std::uint64_t>(static_cast<std::int64_t>(Read<std::int32_t>(at)));
    case 0x0c: return Read<std::uint64_t>(at);
    default: return std::nullopt;
    }
}

// A pointer in encoding, relative to the field itself or to dataBase.
std::optional<std::uintptr_t> ReadPointer(const std::uint8_t*& at, std::uint8_t encoding,
                                          std::uintptr_t dataBase)
{
    // Taken before ReadFormat moves the pointer, because a PC-relative value counts from the first
    // byte of its own field.
    const auto field = reinterpret_cast<std::uintptr_t>(at);
    const std::optional<std::uint64_t> value = ReadFormat(at, encoding);
    // An indirect value is the address of a place that holds the pointer. It is refused, so that
    // it can't be mistaken for the pointer itself.
    if (!value || (encoding & Indirect) != 0)
        return std::nullopt;
    switch (encoding & ApplicationMask) {
    case 0x00: return static_cast<std::uintptr_t>(*value);
    case PcRelative: return field + static_cast<std::uintptr_t>(*value);
    case DataRelative: return dataBase + static_cast<std::uintptr_t>(*value);
    default: return std::nullopt;
    }
}

// The encoding of the code addresses in the FDEs of a CIE: its 'R'
// augmentation, absolute pointers without one.
std::optional<std::uint8_t> CodeEncoding(const std::uint8_t* cie)
{
    const std::uint8_t* at = cie;
    if (Read<std::uint32_t>(at) == 0xffffffffu)
        at += 8; // 64-bit length
    if (Read<std::uint32_t>(at) != 0)
        return std::nullopt; // not a CIE
    const std::uint8_t version = *at++;
    const char* augmentation = reinterpret_cast<const char*>(at);
    at += std::strlen(augmentation) + 1;
    // Without the leading 'z' there is no augmentation data to read. An empty string then means
    // absolute pointers, and any other string has a layout that can't be followed.
    if (augmentation[0] != 'z')
        return augmentation[0] == '\0' ? std::optional<std::uint8_t>(0) : std::nullopt;
    // The values of these fields don't matter, but LEB128 numbers vary in length, so each has to
    // be read to find where the next one starts.
    ReadUleb(at); // code alignment
    ReadSleb(at); // data alignment
    if (version == 1)
        ++at; // return address register
    else
        ReadUleb(at);
    ReadUleb(at); // augmentation data length
    // The data lies in the order of the letters, so whatever comes before 'R' must be stepped over
    // exactly. With "zPLR" that is an encoding byte and a pointer for 'P', then one byte for 'L'.
    // 'S' and 'B' have no data, and an unknown letter ends the walk because its size isn't known.
    for (const char* letter = augmentation + 1; *letter != '\0'; ++letter) {
        switch (*letter) {
        case 'R': return *at;
        case 'L': ++at; break;
        case 'P': {
            const std::uint8_t personality = *at++;
            // ReadFormat and not ReadPointer: only the size of the field counts here, and
            // ReadPointer would refuse the indirect encodings that personality pointers often use.
            if (!ReadFormat(at, personality))
                return std::nullopt;
            break;
        }
        case 'S':
        case 'B': break;
        default: return std::nullopt;
        }
    }
    return std::uint8_t{0};
}

// The code range an FDE covers.
std::optional<Extent> FdeRange(const std::uint8_t* fde)
{
    const std::uint8_t* at = fde;
    if (Read<std::uint32_t>(at) == 0xffffffffu)
        return std::nullopt; // 64-bit FDEs: not made for x86-64 code
    const std::uint8_t* pointerField = at;
    const std::uint32_t toCie = Read<std::uint32_t>(at);
    // The stored number is the distance back to the CIE from this field, not from the start of the
    // FDE.
    const std::optional<std::uint8_t> encoding = CodeEncoding(pointerField - toCie);
    if (!encoding)
        return std::nullopt;
    const std::optional<std::uintptr_t> begin = ReadPointer(at, *encoding, 0);
    // The length has the same format as the start but is no address, so no base is added. A start
    // field at 0x5000 holding -0x1000 and a length of 0x30 give the range 0x4000 to 0x4030.
    const std::optional<std::uint64_t> length = ReadFormat(at, *encoding);
    if (!begin || !length)
        return std::nullopt;
    return Extent{*begin, *begin + static_cast<std::uintptr_t>(*length)};
}

// The FDE covering address, by binary search of .eh_frame_hdr's table.
std::optional<Extent> SearchTable(const std::uint8_t* header, std::uintptr_t address)
{
    const std::uint8_t* at = header;
    const auto base = reinterpret_cast<std::uintptr_t>(header);
    if (*at++ != 1)
        return std::nullopt;
    const std::uint8_t framePointerEncoding = *at++;
    const std::uint8_t countEncoding = *at++;
    const std::uint8_t tableEncoding = *at++;
    // Entries of two 32-bit offsets from the header: what the linkers write.
    if (framePointerEncoding == EncodingOmit || countEncoding == EncodingOmit
        || tableEncoding != (DataRelative | 0x0b))
        return std::nullopt;
    // Read only to step past it; the table has all the search needs.
    if (!ReadPointer(at, framePointerEncoding, base))
        return std::nullopt;
    const std::optional<std::uintptr_t> count = ReadPointer(at, countEncoding, base);
    // The search reads entry 0 even when its loop never runs, so an empty table has to stop here.
    if (!count || *count == 0)
        return std::nullopt;
    const std::uint8_t* table = at;
    // Field 0 is the start of a function, field 1 the address of its FDE. Offsets are
    // sign-extended because code may lie below the header: -0x1000 from a header at 0x8000 is
    // 0x7000.
    const auto entry = [&](std::size_t index, int field) {
        std::int32_t offset;
        std::memcpy(&offset, table + 8 * index + 4 * static_cast<std::size_t>(field), sizeof offset);
        return base + static_cast<std::uintptr_t>(static_cast<std::intptr_t>(offset));
    };
    std::size_t low = 0;
    std::size_t high = *count;
    // Entries are sorted by start. Those from high on start above address, and low, once moved,
    // starts at or below it. For starts 0x10, 0x20, 0x30, 0x40 and address 0x25, high falls to 2,
    // low rises to 1, and the loop ends on 0x20.
    while (high - low > 1) {
        const std::size_t middle = low + (high - low) / 2;
        if (entry(middle, 0) <= address)
            low = middle;
        else
            high = middle;
    }
    // If low never moved, entry 0 has not been compared yet, and address may lie before the first
    // function.
    if (entry(low, 0) > address)
        return std::nullopt;
    const std::optional<Extent> range = FdeRange(reinterpret_cast<const std::uint8_t*>(entry(low, 1)));
    // The table tells only where functions start. An address in a gap after one still lands on its
    // entry, and only the FDE's length shows that it is outside.
    if (!range || address < range->Begin || address >= range->End)
        return std::nullopt;
    return range;
}

// Carries the address into VisitObject and the results out, through the void pointer of
// dl_iterate_phdr. InObject can be true with Found empty, when the object has no usable unwind
// table; ReadNames needs only InObject and Bias.
struct Search {
    explicit Search(std::uintptr_t address) : Address(address) {}
    std::uintptr_t Address;
    std::optional<Extent> Found;
    std::uintptr_t Bias = 0;
    bool InObject = false;
};

// The loaded object holding the address: its load bias and, through its
// PT_GNU_EH_FRAME segment, the function there.
int VisitObject(dl_phdr_info* info, std::size_t, void* data)
{
    auto* search = static_cast<Search*>(data);
    const ElfW(Phdr)* frameHeader = nullptr;
    bool holds = false;
    // Both kinds of segment are gathered before anything is decided, so their order in the program
    // headers doesn't matter.
    for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& segment = info->dlpi_phdr[i];
        const std::uintptr_t start = info->dlpi_addr + segment.p_vaddr;
        if (segment.p_type == PT_LOAD && search->Address >= start && search->Address < start + segment.p_memsz)
            holds = true;
        if (segment.p_type == PT_GNU_EH_FRAME)
            frameHeader = &segment;
    }
    // Zero lets dl_iterate_phdr go on to the next object; the 1 returned at the end stops it at
    // the one that holds the address.
    if (!holds)
        return 0;
    search->InObject = true;
    search->Bias = info->dlpi_addr;
    if (frameHeader != nullptr)
        search->Found = SearchTable(
            reinterpret_cast<const std::uint8_t*>(info->dlpi_addr + frameHeader->p_vaddr), search->Address);
    return 1;
}

// The program file's symbols and relocated slots, at their addresses in
// memory.
struct Names {
    std::map<std::uintptr_t, std::string> Functions;
    std::map<std::uintptr_t, std::string> Slots;
};

std::string Demangled(const char* name)
{
    int status = 0;
    // The demangler allocates its result with malloc, hence std::free. For a name that isn't a
    // mangled C++ one it reports a failure in status, and the name is used as it stands.
    const std::unique_ptr<char, decltype(&std::free)> demangled(
        abi::__cxa_demangle(name, nullptr, nullptr, &status), &std::free);
    std::string result = status == 0 && demangled ? demangled.get() : name;
    // The parameter list says nothing a reader of the listing needs.
    const std::size_t open = result.find('(');
    // "f(int)" becomes "f". A parenthesis in first place, as in "(anonymous namespace)::f", is
    // left alone, since cutting there would leave nothing.
    if (open != std::string::npos && open > 0)
        result.resize(open);
    return result;
}

// Parses the program file once into both maps. Each early return gives empty maps, so a file that
// can't be read shows up only as empty names from SymbolAt and SlotName.
Names ReadNames()
{
    Names names;
    // The program's own file: the main program is the object of this code.
    Search self(reinterpret_cast<std::uintptr_t>(&ReadNames));
    dl_iterate_phdr(VisitObject, &self);
    // Bias is needed below, since the file holds link-time addresses: with a bias of
    // 0x555555554000, a symbol at 0x1200 is in memory at 0x555555555200.
    if (!self.InObject)
        return names;
    // The file is read because section headers and the full symbol table are not normally loaded
    // into memory. If it can't be opened, bytes stays empty and the size check ends the work.
    std::ifstream file("/proc/self/exe", std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    if (bytes.size() < sizeof(Elf64_Ehdr))
        return names;
    const auto* image = reinterpret_cast<const std::uint8_t*>(bytes.data());
    Elf64_Ehdr header;
    std::memcpy(&header, image, sizeof header);
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64
        || header.e_shentsize != sizeof(Elf64_Shdr)
        || header.e_shoff + std::uint64_t{header.e_shnum} * sizeof(Elf64_Shdr) > bytes.size())
        return names;
    std::vector<Elf64_Shdr> sections(header.e_shnum);
    std::memcpy(sections.data(), image + header.e_shoff, sections.size() * sizeof(Elf64_Shdr));
    // SHT_NOBITS sections, such as .bss, take up no bytes in the file, so their offset and size
    // say nothing about its contents.
    const auto fits = [&](const Elf64_Shdr& section) {
        return section.sh_type != SHT_NOBITS && section.sh_offset + section.sh_size <= bytes.size();
    };
    const auto symbol = [&](const Elf64_Shdr& table, std::uint64_t index, Elf64_Sym& out) {
        if (!fits(table) || (index + 1) * sizeof(Elf64_Sym) > table.sh_size)
            return false;
        std::memcpy(&out, image + table.sh_offset + index * sizeof(Elf64_Sym), sizeof out);
        return true;
    };
    // A symbol table's sh_link is the index of its string section. The pointer returned points
    // into bytes, so the text must be copied, as Demangled does, before ReadNames returns.
    const auto name = [&](const Elf64_Shdr& table, const Elf64_Sym& sym) -> const char* {
        if (table.sh_link >= sections.size() || !fits(sections[table.sh_link])
            || sym.st_name >= sections[table.sh_link].sh_size)
            return nullptr;
        return reinterpret_cast<const char*>(image + sections[table.sh_link].sh_offset + sym.st_name);
    };

    for (const Elf64_Shdr& section : sections) {
        if (section.sh_type == SHT_SYMTAB && fits(section)) {
            for (std::uint64_t i = 0; i < section.sh_size / sizeof(Elf64_Sym); ++i) {
                Elf64_Sym sym;
                const char* text = symbol(section, i, sym) ? name(section, sym) : nullptr;
                // Imported functions are usually undefined here, with value 0, and get their names
                // from the relocations instead. Where several symbols share an address, emplace
                // keeps the first.
                if (text != nullptr && *text != '\0' && ELF64_ST_TYPE(sym.st_info) == STT_FUNC
                    && sym.st_value != 0)
                    names.Functions.emplace(self.Bias + sym.st_value, Demangled(text));
            }
        } else if (section.sh_type == SHT_RELA && fits(section) && section.sh_link < sections.size()) {
            // For relocations sh_link is the index of the symbol table they refer to, usually the
            // dynamic one, which strip keeps. Slots can therefore have names when Functions is
            // empty.
            const Elf64_Shdr& table = sections[section.sh_link];
            for (std::uint64_t i = 0; i < section.sh_size / sizeof(Elf64_Rela); ++i) {
                Elf64_Rela relocation;
                std::memcpy(&relocation, image + section.sh_offset + i * sizeof relocation, sizeof relocation);
                const auto type = ELF64_R_TYPE(relocation.r_info);
                Elf64_Sym sym;
                // These two types make the loader store a symbol's address in a slot; other
                // relocations name no slot of that kind.
                if ((type != R_X86_64_JUMP_SLOT && type != R_X86_64_GLOB_DAT)
                    || !symbol(table, ELF64_R_SYM(relocation.r_info), sym))
                    continue;
                const char* text = name(table, sym);
                if (text != nullptr && *text != '\0')
                    names.Slots.emplace(self.Bias + relocation.r_offset, Demangled(text));
            }
        }
    }
    return names;
}

const Names& ProgramNames()
{
    // Built on the first call, which C++ makes safe between threads, then kept until the program
    // exits, so the file is read only once.
    static const Names names = ReadNames();
    return names;
}

// Matches exact addresses only: one inside a function finds nothing, so callers pass its start.
std::string Lookup(const std::map<std::uintptr_t, std::string>& map, std::uintptr_t address)
{
    const auto found = map.find(address);
    return found == map.end() ? std::string() : found->second;
}

} // namespace

// Walks the loaded objects anew on each call, so it also answers for shared libraries, whereas the
// names cover the main program alone.
std::optional<Extent> FunctionAt(std::uintptr_t address)
{
    Search search(address);
    dl_iterate_phdr(VisitObject, &search);
    return search.Found;
}

std::string SymbolAt(std::uintptr_t address)
{
    return Lookup(ProgramNames().Functions, address);
}

std::string SlotName(std::uintptr_t slot)
{
    return Lookup(ProgramNames().Slots, slot);
}

} // namespace BinaryImage
