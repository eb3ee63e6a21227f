#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct Comparison;

// The machine code of a routine as this build made it, disassembled from the
// running program: why two routines take the time they do.
namespace Disassembly {

struct Instruction {
    std::uintptr_t Address = 0;
    std::vector<std::uint8_t> Bytes;
    std::string Text;   // e.g. "call pow", "jne +0x1c" for a branch inside the routine
    std::string Callee; // of a call or a jump out of the routine: its name, or its address
};

struct Listing {
    std::string Name;
    std::uintptr_t Entry = 0;
    bool Found = false;
    std::string Problem; // why there is no listing, when not Found
    std::string ExtentFrom; // how the routine's end was found
    std::vector<Instruction> Instructions;
    std::vector<std::string> Calls; // the callees, once each, in order
    std::size_t Size = 0;           // bytes
};

// A function the listings call by its name: the program's own, or one of a
// library (pow), whose code is not the program's to show.
struct NamedFunction {
    std::string_view Name;
    std::uintptr_t Address;
    bool Library = false;
};

// False when the program was built without a disassembler; Missing says so.
bool Available();
std::string_view Missing();

// The compared routines, by the names the comparisons give them, the table
// lookup one of them calls, and the power function another calls.
std::span<const NamedFunction> ProjectFunctions();
const NamedFunction* FindProjectFunction(std::string_view name);

// The routine at entry, from its entry to its last instruction.
Listing Disassemble(std::string_view name, std::uintptr_t entry);

// Both found and byte for byte the same machine code.
bool SameCode(const Listing& first, const Listing& second);

// The listing for a reader: a heading line and one line per instruction,
// each indented by indent.
std::string Format(const Listing& listing, std::string_view indent);

// One line's worth: "12 instructions, calls pow".
std::string Summary(const Listing& listing);

// The two routines of a comparison, as this build made them, and what they
// call.
struct RoutinePair {
    Listing First;
    Listing Second;
    bool Same = false; // both found, byte for byte the same
    // The program's own functions either routine calls, listed too, once
    // each, in the order the routines call them; and the names of the
    // others they call, whose code is a library's.
    std::vector<Listing> Callees;
    std::vector<std::string> LibraryCalls;
};

RoutinePair DisassemblePair(const Comparison& comparison);

// Every instruction of both routines of each comparison, for
// --wordbench_disassemble, which times nothing.
void PrintListings(std::FILE* out, std::span<const Comparison* const> comparisons);

} // namespace Disassembly
