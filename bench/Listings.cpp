/*
 * Prints the disassembly of both routines of each comparison, or one line with the reason when no
 * disassembly is available.
 */
#include "Listings.h"

#include <fmt/format.h>

void PrintListings(std::FILE* out, const std::vector<ComparisonLoops>& comparisons)
{
    if (!Disassembly::Available()) {
        fmt::print(out, "No machine code to show: {}.\n", Disassembly::Missing());
        return;
    }
    fmt::print(out, "The routines as this build made them, disassembled from this program.\n");
    for (const ComparisonLoops& comparison : comparisons) {
        const RoutinePairCode code = DisassemblePair(comparison);
        fmt::print(out, "\n{}\n", comparison.Compared->Name);
        fmt::print(out, "{}", Disassembly::Format(code.First, "  "));
        fmt::print(out, "{}", Disassembly::Format(code.Second, "  "));
        // Said after both listings, so that equal code is stated and need not be found by
        // comparing them.
        if (code.Same)
            fmt::print(out, "  {} and {} are the same machine code.\n", code.First.Name, code.Second.Name);
    }
}
