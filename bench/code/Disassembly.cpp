/*
 * Decodes x86-64 routines straight from the running program's memory into listings of
 * instructions, sizes and callees by name. DisassemblePair finds both routines of a comparison in
 * the ProjectFunctions table, passes their addresses to Disassemble, then lists the program's own
 * functions they call. Disassemble asks BinaryImage for the routine's extent, walks the bytes with
 * one shared Capstone handle and names targets through NameAt and NameOfSlot. A failure travels in
 * the Listing itself, with Found left false and Problem filled, so Format and Summary take either
 * kind. Built without Capstone, Disassemble returns only such failures.
 */
#include "Disassembly.h"

#include "BinaryImage.h"
#include "Comparisons.h"
#include "WordOps.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

#if defined(WORDBENCH_HAVE_CAPSTONE)
#include <capstone/capstone.h>
#endif

namespace Disassembly {

namespace {

template <typename Function>
std::uintptr_t AddressOf(Function* function)
{
    return reinterpret_cast<std::uintptr_t>(function);
}

std::string Hex(std::uintptr_t value)
{
    return fmt::format("0x{:x}", value);
}

} // namespace

// The table is built once, on the first call, and not changed afterwards, so the span and the
// pointers FindProjectFunction returns stay valid until the program exits.
std::span<const NamedFunction> ProjectFunctions()
{
    // The compared routines as the comparisons name them; the table lookup
    // one of them calls; and pow as this program calls it: where it is
    // linked in rather than imported (MinGW-w64), its address is the one the
    // routine calls.
    static const std::vector<NamedFunction> functions = [] {
        std::vector<NamedFunction> named;
        for (const Comparison* comparison : Comparisons::All)
            for (const TimedLoop* loop : {&comparison->First, &comparison->Second})
                named.push_back({loop->Routine, loop->Entry()});
        named.push_back({"PowerOfTwo", AddressOf(&WordOps::PowerOfTwo)});
        // The cast picks the double overload of pow, whose address could not be taken
        // unambiguously otherwise. The true marks it as Library, which keeps DisassemblePair from
        // listing its code.
        named.push_back({"pow", AddressOf(static_cast<double (*)(double, double)>(&::pow)), true});
        return named;
    }();
    return functions;
}

const NamedFunction* FindProjectFunction(std::string_view name)
{
    // The first match wins, so a name entered twice in the table resolves to its earlier entry.
    for (const NamedFunction& known : ProjectFunctions())
        if (known.Name == name)
            return &known;
    return nullptr;
}

bool SameCode(const Listing& first, const Listing& second)
{
    // Two listings that both failed do not count as the same. The sizes must agree before
    // std::equal runs, since it reads as many elements of second as first has.
    if (!first.Found || !second.Found || first.Instructions.size() != second.Instructions.size())
        return false;
    // Encoded bytes are compared, not text: a relative call to one function from two different
    // addresses has different displacement bytes, so such routines differ here even where their
    // listings read alike.
    return std::equal(first.Instructions.begin(), first.Instructions.end(), second.Instructions.begin(),
                      [](const Instruction& a, const Instruction& b) { return a.Bytes == b.Bytes; });
}

std::string Summary(const Listing& listing)
{
    if (!listing.Found)
        return "not disassembled: " + listing.Problem;
    std::string text = std::to_string(listing.Instructions.size()) + " instructions";
    if (listing.Calls.empty())
        return text + ", no calls";
    text += ", calls ";
    // Calls holding pow and PowerOfTwo gives "..., calls pow, PowerOfTwo".
    for (std::size_t i = 0; i < listing.Calls.size(); ++i)
        text += (i == 0 ? "" : ", ") + listing.Calls[i];
    return text;
}

std::string Format(const Listing& listing, std::string_view indent)
{
    std::string text(indent);
    text += listing.Name + ": ";
    if (!listing.Found)
        return text + "not disassembled: " + listing.Problem + "\n";
    text += std::to_string(listing.Size) + " bytes at " + Hex(listing.Entry) + ", "
        + Summary(listing) + " (its end " + listing.ExtentFrom + ")\n";
    for (const Instruction& instruction : listing.Instructions) {
        // Offsets count from the entry, as the branch targets in Text do, so "jne +0x1c" can be
        // followed to the line that starts with +0x1c.
        text += fmt::format("{}  +0x{:02x}  {}\n", indent, instruction.Address - listing.Entry, instruction.Text);
    }
    return text;
}

#if defined(WORDBENCH_HAVE_CAPSTONE)

namespace {

// Routines here are a few dozen bytes; a routine whose end is not known is
// read to its first return, within this much.
constexpr std::size_t LongestUnbounded = 512;

class Disassembler {
public:
    Disassembler()
    {
        if (cs_open(CS_ARCH_X86, CS_MODE_64, &Handle) != CS_ERR_OK)
            return;
        // Detail is off by default in Capstone. Without it TargetOf would have no operands to read
        // and InGroup could not tell calls, jumps and returns.
        cs_option(Handle, CS_OPT_DETAIL, CS_OPT_ON);
        Open = true;
    }
    ~Disassembler()
    {
        if (Open)
            cs_close(&Handle);
    }
    // A copy would close the same handle a second time in its destructor.
    Disassembler(const Disassembler&) = delete;
    Disassembler& operator=(const Disassembler&) = delete;

    bool IsOpen() const { return Open; }

    // The instructions of [begin, begin + size), each handed to visit with
    // the disassembler's handle; visit returns false to stop.
    template <typename Visit>
    void Each(std::uintptr_t begin, std::size_t size, Visit visit) const
    {
        // One instruction buffer serves the whole walk and is overwritten at each step, so visit
        // must copy whatever it wants to keep.
        cs_insn* instruction = cs_malloc(Handle);
        const auto* code = reinterpret_cast<const std::uint8_t*>(begin);
        std::uint64_t address = begin;
        // cs_disasm_iter moves code and address forward and takes the decoded length off size. It
        // returns false at bytes it cannot decode, so the walk may end before size reaches zero.
        while (size > 0 && cs_disasm_iter(Handle, &code, &size, &address, instruction)) {
            if (!visit(*instruction))
                break;
        }
        cs_free(instruction, 1);
    }

    bool InGroup(const cs_insn& instruction, cs_group_type group) const
    {
        return cs_insn_group(Handle, &instruction, group);
    }

private:
    csh Handle = 0;
    bool Open = false;
};

const Disassembler& TheDisassembler()
{
    static const Disassembler disassembler;
    return disassembler;
}

// The target of a branch or a call: an immediate address, or the slot
// [rip + displacement] it reads one from.
struct Target {
    std::optional<std::uintptr_t> Address;
    std::optional<std::uintptr_t> Slot;
};

Target TargetOf(const cs_insn& instruction)
{
    Target target;
    const cs_x86& x86 = instruction.detail->x86;
    // Both fields stay empty when there is no single operand, and also for a call through a
    // register, whose target is not in the code.
    if (x86.op_count != 1)
        return target;
    const cs_x86_op& operand = x86.operands[0];
    // Capstone gives a direct branch's immediate as the absolute target. A rip-relative slot
    // counts from the next instruction: 6 bytes at 0x1000 with displacement 0x2ff2 name the slot
    // 0x1006 + 0x2ff2 = 0x3ff8.
    if (operand.type == X86_OP_IMM)
        target.Address = static_cast<std::uintptr_t>(operand.imm);
    else if (operand.type == X86_OP_MEM && operand.mem.base == X86_REG_RIP && operand.mem.index == X86_REG_INVALID)
        target.Slot = static_cast<std::uintptr_t>(static_cast<std::int64_t>(instruction.address + instruction.size)
                                                  + operand.mem.disp);
    return target;
}

// Declared ahead because NameOfSlot and NameAt call each other.
std::string NameAt(std::uintptr_t address, bool followStub);

std::string NameOfSlot(std::uintptr_t slot)
{
    std::string name = BinaryImage::SlotName(slot);
    if (!name.empty())
        return name;
    std::uintptr_t value = 0;
    // With no name for the slot itself, the address stored in it is looked up instead. The slot
    // must be readable memory of this process.
    std::memcpy(&value, reinterpret_cast<const void*>(slot), sizeof value);
    // Passing false ends the mutual recursion: a stub's slot is followed once, never on to a
    // further stub.
    return NameAt(value, false);
}

// A known function, a symbol, or the slot that a stub (a PLT entry, an
// import thunk) jumps through.
std::string NameAt(std::uintptr_t address, bool followStub)
{
    for (const NamedFunction& known : ProjectFunctions())
        if (known.Address == address)
            return std::string(known.Name);
    std::string name = BinaryImage::SymbolAt(address);
    if (!name.empty() || !followStub)
        return name;
    // Only the first instruction after any endbr64 or nop counts. Unless it is a jump through a
    // slot, this is no stub and the name stays empty.
    TheDisassembler().Each(address, 16, [&](const cs_insn& instruction) {
        if (instruction.id == X86_INS_ENDBR64 || instruction.id == X86_INS_NOP)
            return true;
        if (instruction.id == X86_INS_JMP) {
            const Target target = TargetOf(instruction);
            if (target.Slot)
                name = NameOfSlot(*target.Slot);
        }
        return false;
    });
    return name;
}

} // namespace

// The first call opens the disassembler, which stays open for the later ones.
bool Available()
{
    return TheDisassembler().IsOpen();
}

std::string_view Missing()
{
    return Available() ? std::string_view() : "the disassembler would not start";
}

Listing Disassemble(std::string_view name, std::uintptr_t entry)
{
    Listing listing;
    listing.Name = std::string(name);
    listing.Entry = entry;
    const Disassembler& disassembler = TheDisassembler();
    if (!disassembler.IsOpen()) {
        listing.Problem = std::string(Missing());
        return listing;
    }
    std::size_t size = LongestUnbounded;
    bool bounded = false;
    if (const std::optional<BinaryImage::Extent> extent = BinaryImage::FunctionAt(entry)) {
        // An extent that starts elsewhere belongs to a function that merely contains entry, so its
        // length, counted from its own start, would not fit.
        if (extent->Begin == entry) {
            size = extent->End - extent->Begin;
            bounded = true;
            listing.ExtentFrom = "from the unwind table";
        }
    }
    if (!bounded)
        listing.ExtentFrom = "at its first return: no unwind entry starts at its address";

    const std::uintptr_t end = entry + size;
    // Each takes size by value, so its countdown leaves this copy and end untouched.
    disassembler.Each(entry, size, [&](const cs_insn& instruction) {
        Instruction decoded;
        decoded.Address = static_cast<std::uintptr_t>(instruction.address);
        decoded.Bytes.assign(instruction.bytes, instruction.bytes + instruction.size);
        decoded.Text = instruction.mnemonic;
        const bool call = disassembler.InGroup(instruction, CS_GRP_CALL);
        const bool jump = disassembler.InGroup(instruction, CS_GRP_JUMP);
        // Only calls and jumps are asked for a target, since other instructions, such as a push of
        // a constant, also have a single immediate operand.
        const Target target = call || jump ? TargetOf(instruction) : Target{};
        // With entry 0x1000 and end 0x1050, a jump to 0x101c reads "+0x1c". A call is left out of
        // this case, so a routine that calls itself shows up among its own callees.
        if (target.Address && *target.Address >= entry && *target.Address < end && !call) {
            // A branch inside the routine, by its offset, the same wherever
            // the routine lies.
            decoded.Text += fmt::format(" +0x{:02x}", *target.Address - entry);
        } else if (target.Address || target.Slot) {
            const std::string callee = target.Address ? NameAt(*target.Address, true) : NameOfSlot(*target.Slot);
            // A target without a name is entered by its hexadecimal address, so Callee is never
            // empty here and the call still reaches Calls. Text keeps Capstone's operand instead.
            decoded.Callee = callee.empty() ? Hex(target.Address ? *target.Address : *target.Slot) : callee;
            decoded.Text += " " + (callee.empty() ? std::string(instruction.op_str) : callee);
        } else if (instruction.op_str[0] != '\0') {
            decoded.Text += std::string(" ") + instruction.op_str;
        }
        // Keeps the order of first appearance. Calls through a register have an empty Callee and
        // are not listed.
        if (!decoded.Callee.empty()
            && std::find(listing.Calls.begin(), listing.Calls.end(), decoded.Callee) == listing.Calls.end())
            listing.Calls.push_back(decoded.Callee);
        listing.Size += instruction.size;
        listing.Instructions.push_back(std::move(decoded));
        // A known extent is read past its returns, as a routine may have several. Otherwise the
        // first return ends the walk, after it has been added to the listing.
        return bounded || !disassembler.InGroup(instruction, CS_GRP_RET);
    });
    listing.Found = !listing.Instructions.empty();
    if (!listing.Found)
        listing.Problem = "no instructions decoded at " + Hex(entry);
    return listing;
}

#else

bool Available()
{
    return false;
}

std::string_view Missing()
{
    return "this wordbench-bench was built without the Capstone disassembler";
}

// Found keeps its default of false, so callers handle this like any other routine that could not
// be disassembled.
Listing Disassemble(std::string_view name, std::uintptr_t entry)
{
    Listing listing;
    listing.Name = std::string(name);
    listing.Entry = entry;
    listing.Problem = std::string(Missing());
    return listing;
}

#endif

namespace {

Listing ListRoutine(std::string_view routine)
{
    const NamedFunction* named = FindProjectFunction(routine);
    // An unknown name becomes a failed listing rather than an error, so the other routine of the
    // pair is still shown.
    if (named == nullptr) {
        Listing listing;
        listing.Name = std::string(routine);
        listing.Problem = "not a routine this program knows the address of";
        return listing;
    }
    return Disassemble(routine, named->Address);
}

} // namespace

RoutinePair DisassemblePair(const Comparison& comparison)
{
    RoutinePair code{ListRoutine(comparison.First.Routine), ListRoutine(comparison.Second.Routine), false, {}, {}};
    code.Same = SameCode(code.First, code.Second);
    // Shared by both listings, so a function both routines call is entered once, at the place
    // where First calls it.
    std::vector<std::string> seen;
    for (const Listing* listing : {&code.First, &code.Second})
        for (const std::string& callee : listing->Calls) {
            if (std::find(seen.begin(), seen.end(), callee) != seen.end())
                continue;
            seen.push_back(callee);
            // Callees are matched by name, so one known only by its hexadecimal address is not
            // found and goes to LibraryCalls. The functions listed here are not searched for calls
            // of their own.
            const NamedFunction* known = FindProjectFunction(callee);
            if (known != nullptr && !known->Library)
                code.Callees.push_back(Disassemble(callee, known->Address));
            else
                code.LibraryCalls.push_back(callee);
        }
    return code;
}

void PrintListings(std::FILE* out, std::span<const Comparison* const> comparisons)
{
    // Said once here, instead of as the same problem under each routine.
    if (!Available()) {
        fmt::print(out, "No machine code to show: {}.\n", Missing());
        return;
    }
    fmt::print(out, "The routines as this build made them, disassembled from this program.\n");
    for (const Comparison* comparison : comparisons) {
        const RoutinePair code = DisassemblePair(*comparison);
        fmt::print(out, "\n{}\n", comparison->Name);
        fmt::print(out, "{}", Format(code.First, "  "));
        fmt::print(out, "{}", Format(code.Second, "  "));
        if (code.Same)
            fmt::print(out, "  {} and {} are the same machine code.\n", code.First.Name, code.Second.Name);
    }
}

} // namespace Disassembly
