#pragma once

#include <windows.h>

// A function of a system DLL looked up by name, as the type it has; nullptr
// when the DLL lacks it. GetProcAddress returns one generic function type, and
// going through void(*)() is the conversion every compiler accepts without a
// warning.
template <class Function>
Function LookUpFunction(HMODULE module, const char* name)
{
    const FARPROC found = GetProcAddress(module, name);
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(found));
}
