#pragma once

// This program's operator new (AllocationTest.cpp) calls the hook a thread set, on that thread, before each of its
// allocations: a test can hold a thread at the n-th allocation it makes, a point no listener reaches.
namespace allocationHook
{
using Callback = void (*) (void* context);
// nullptr: none. Allocations the callback makes do not call it again.
void setForThisThread (Callback callback, void* context);
} // namespace allocationHook
