// Entries of the numerical library QND_Intel_Win32. Plain C linkage, every
// argument by reference (pointer) in the documented order.
#pragma once

#if defined(_WIN32)
#define QND_EXPORT extern "C" __declspec(dllexport)
#else
#define QND_EXPORT extern "C" __attribute__((visibility("default")))
#endif

// The library's own version: major, minor, revision.
QND_EXPORT void QNDVERSION(int* major, int* minor, int* revision);
