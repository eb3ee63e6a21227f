#pragma once

#include <cstdint>
#include <optional>
#include <string>

// What the running program knows about its own machine code: where a function
// ends, and the names of what it calls. Read from the tables the loader and
// the unwinder use, which a stripped program keeps; symbol names only where
// the program still has its symbol table.
namespace BinaryImage {

struct Extent {
    std::uintptr_t Begin = 0;
    std::uintptr_t End = 0; // one past the last byte
};

// The function holding address, from the unwind tables: .eh_frame (through
// .eh_frame_hdr) on Linux, .pdata on Windows.
std::optional<Extent> FunctionAt(std::uintptr_t address);

// The name of the function starting at address, from the symbol table, or
// empty.
std::string SymbolAt(std::uintptr_t address);

// The name of the function whose address the loader writes into slot (a slot
// of the global offset table on Linux, of the import table on Windows), or
// empty.
std::string SlotName(std::uintptr_t slot);

} // namespace BinaryImage
