// The running program on Linux, asked through the system's own lookups: the
// extent of a function from the unwinder (libunwind, which searches the
// .eh_frame_hdr table that strip and packaging keep), names from the dynamic
// linker. Nothing here reads a file.

#include "BinaryImage.h"

#include <cxxabi.h>
#include <dlfcn.h>
#include <libunwind.h>

#include <cstdlib>
#include <memory>

namespace BinaryImage {

namespace {

std::string Demangled(const char* name)
{
    int status = 0;
    const std::unique_ptr<char, decltype(&std::free)> demangled(
        abi::__cxa_demangle(name, nullptr, nullptr, &status), &std::free);
    std::string result = status == 0 && demangled ? demangled.get() : name;
    // The parameter list says nothing a reader of the listing needs.
    const std::size_t open = result.find('(');
    if (open != std::string::npos && open > 0)
        result.resize(open);
    return result;
}

} // namespace

std::optional<Extent> FunctionAt(std::uintptr_t address)
{
    unw_proc_info_t info{};
    if (unw_get_proc_info_by_ip(unw_local_addr_space, static_cast<unw_word_t>(address), &info, nullptr) != 0
        || info.start_ip == info.end_ip)
        return std::nullopt;
    return Extent{static_cast<std::uintptr_t>(info.start_ip), static_cast<std::uintptr_t>(info.end_ip)};
}

std::string SymbolAt(std::uintptr_t address)
{
    // Only what the dynamic linker knows: the exports of the libraries, not
    // the program's own functions, which the listings know by their address.
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(address), &info) == 0 || info.dli_sname == nullptr
        || reinterpret_cast<std::uintptr_t>(info.dli_saddr) != address)
        return {};
    return Demangled(info.dli_sname);
}

std::string SlotName(std::uintptr_t)
{
    // The program is linked to bind every slot at start, so a slot holds the
    // address of what it stands for, and the caller names that address.
    return {};
}

} // namespace BinaryImage
