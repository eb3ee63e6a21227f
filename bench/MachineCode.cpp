/*
 * Lists the machine code of a comparison's two routines and prints it, in full or as a one-line
 * summary. ListCode is the common source: it disassembles both routines and then compares the
 * listings.
 */
#include "MachineCode.h"

#include <string>

namespace {

RoutineCode::Listing ListRoutine(const Measured& measured)
{
    const RoutineCode::Known* known = RoutineCode::FindProjectFunction(measured.Routine);
    // An unknown routine still yields a listing, with its name and the reason, so callers need no
    // separate error path.
    if (known == nullptr) {
        RoutineCode::Listing listing;
        listing.Name = measured.Routine;
        listing.Problem = "not a routine this program knows the address of";
        return listing;
    }
    return RoutineCode::Disassemble(measured.Routine, known->Address);
}

// Makes a std::string because the printf functions need terminated text. The temporary lives until
// the end of the printing statement, so using its c_str() there is sound.
std::string Name(const Benchmarked& comparison)
{
    return std::string(comparison.Compared->Name);
}

} // namespace

Code ListCode(const Benchmarked& comparison)
{
    Code code{ListRoutine(comparison.First), ListRoutine(comparison.Second), false};
    code.Same = RoutineCode::SameCode(code.First, code.Second);
    return code;
}

void PrintCodeSummary(std::FILE* out, const Benchmarked& comparison, const Code& code)
{
    // When the code is the same, one instruction count is enough, and it is taken from the first
    // listing.
    if (code.Same)
        std::fprintf(out, "  %s: %s and %s are the same machine code, %zu instructions\n", Name(comparison).c_str(),
                     code.First.Name.c_str(), code.Second.Name.c_str(), code.First.Instructions.size());
    else
        std::fprintf(out, "  %s: %s %s; %s %s\n", Name(comparison).c_str(), code.First.Name.c_str(),
                     RoutineCode::Summary(code.First).c_str(), code.Second.Name.c_str(),
                     RoutineCode::Summary(code.Second).c_str());
}

void PrintListings(std::FILE* out, const std::vector<Benchmarked>& comparisons)
{
    if (!RoutineCode::Available()) {
        // The precision argument of %.*s must be an int, hence the cast; it bounds the text, which
        // then needs no terminator.
        std::fprintf(out, "No machine code to show: %.*s.\n", static_cast<int>(RoutineCode::Missing().size()),
                     RoutineCode::Missing().data());
        return;
    }
    std::fprintf(out, "The routines as this build made them, disassembled from this program.\n");
    for (const Benchmarked& comparison : comparisons) {
        const Code code = ListCode(comparison);
        std::fprintf(out, "\n%s\n", Name(comparison).c_str());
        std::fprintf(out, "%s", RoutineCode::Format(code.First, "  ").c_str());
        std::fprintf(out, "%s", RoutineCode::Format(code.Second, "  ").c_str());
        if (code.Same)
            std::fprintf(out, "  %s and %s are the same machine code.\n", code.First.Name.c_str(),
                         code.Second.Name.c_str());
    }
}
