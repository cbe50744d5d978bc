// Whether the program can have a block of memory.
#pragma once

#include <QtGlobal>

// Whether the system would give the program a block of the size given now, under its limits
// (ulimit -v) and the kernel's rule for overcommitting memory; nothing is kept or touched.
bool MemoryCanBeHad(qint64 bytes);
