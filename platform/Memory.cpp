// The memory the window's pictures need, asked of the kernel ahead of them.
#include "Memory.h"

#include <sys/mman.h>

#include <cstddef>

bool MemoryCanBeHad(qint64 bytes) {
    if (bytes <= 0)
        return true;
    if (static_cast<quint64>(bytes) > static_cast<quint64>(PTRDIFF_MAX))
        return false;
    // Mapped as a heap's block is, and given back untouched: the address space and the
    // commitment are counted, no page is used.
    void *block = mmap(nullptr, static_cast<std::size_t>(bytes), PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED)
        return false;
    munmap(block, static_cast<std::size_t>(bytes));
    return true;
}
