// The running program read as a PE image: function extents from the
// exception directory (.pdata) through the system's own lookup, and the names
// of imported functions from the export tables of the DLLs they point into. A
// Release build is stripped, so it has no symbol table to read.

#include "BinaryImage.h"

#include <windows.h>

#include <cstring>

namespace BinaryImage {

std::optional<Extent> FunctionAt(std::uintptr_t address)
{
    DWORD64 imageBase = 0;
    const PRUNTIME_FUNCTION function = RtlLookupFunctionEntry(address, &imageBase, nullptr);
    if (function == nullptr)
        return std::nullopt; // a leaf function may have no entry
    return Extent{static_cast<std::uintptr_t>(imageBase + function->BeginAddress),
                  static_cast<std::uintptr_t>(imageBase + function->EndAddress)};
}

std::string SymbolAt(std::uintptr_t)
{
    return {};
}

std::string SlotName(std::uintptr_t slot)
{
    std::uintptr_t target = 0;
    std::memcpy(&target, reinterpret_cast<const void*>(slot), sizeof target);
    HMODULE module = nullptr;
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCWSTR>(target), &module))
        return {};
    const auto* base = reinterpret_cast<const std::uint8_t*>(module);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& directory = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    if (directory.VirtualAddress == 0)
        return {};
    const auto* exports = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + directory.VirtualAddress);
    const auto* functions = reinterpret_cast<const DWORD*>(base + exports->AddressOfFunctions);
    const auto* names = reinterpret_cast<const DWORD*>(base + exports->AddressOfNames);
    const auto* ordinals = reinterpret_cast<const WORD*>(base + exports->AddressOfNameOrdinals);
    for (DWORD i = 0; i < exports->NumberOfNames; ++i) {
        if (reinterpret_cast<std::uintptr_t>(base + functions[ordinals[i]]) == target)
            return reinterpret_cast<const char*>(base + names[i]);
    }
    return {};
}

} // namespace BinaryImage
