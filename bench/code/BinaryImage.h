#pragma once

#include <cstdint>
#include <optional>
#include <string>

// What the running program knows about its own machine code: where a function
// ends, and the names of what it calls. Asked of the system's own lookups,
// the unwinder's and the loader's, which work on a stripped program too.
namespace BinaryImage {

struct Extent {
    std::uintptr_t Begin = 0;
    std::uintptr_t End = 0; // one past the last byte
};

// The function holding address, from the unwind tables: libunwind's search of
// .eh_frame_hdr on Linux, RtlLookupFunctionEntry's of .pdata on Windows.
std::optional<Extent> FunctionAt(std::uintptr_t address);

// The name of the function starting at address, where the loader knows it
// (an export of a library), or empty.
std::string SymbolAt(std::uintptr_t address);

// The name of the function whose address the loader writes into slot (a slot
// of the import table on Windows), or empty: on Linux the slot's contents are
// named by their address instead.
std::string SlotName(std::uintptr_t slot);

} // namespace BinaryImage
