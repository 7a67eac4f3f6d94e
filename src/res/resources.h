#pragma once

// Registers the program's compiled-in resource bundle (bitmaps) with GIO. Safe to call from
// any thread, any number of times; the first call registers.
void EnsureResourcesRegistered();
