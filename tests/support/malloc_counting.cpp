// Counts the C allocation functions as well as operator new, for the executable that checks the
// render path allocates nothing. Sanitizer builds keep their own allocator: there only
// operator new and delete are counted.
#include <cstddef>

#include "alloc_hooks.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define DORVANT_SANITIZED_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define DORVANT_SANITIZED_ALLOCATOR 1
#endif
#endif

#ifndef DORVANT_SANITIZED_ALLOCATOR
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* p, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void __libc_free(void* p);

void* malloc(std::size_t size)
{
    dorvant::test::CountAllocation();
    return __libc_malloc(size);
}

void* calloc(std::size_t count, std::size_t size)
{
    dorvant::test::CountAllocation();
    return __libc_calloc(count, size);
}

void* realloc(void* p, std::size_t size)
{
    dorvant::test::CountAllocation();
    return __libc_realloc(p, size);
}

void* aligned_alloc(std::size_t alignment, std::size_t size)
{
    dorvant::test::CountAllocation();
    return __libc_memalign(alignment, size);
}

void* memalign(std::size_t alignment, std::size_t size)
{
    dorvant::test::CountAllocation();
    return __libc_memalign(alignment, size);
}

int posix_memalign(void** out, std::size_t alignment, std::size_t size)
{
    dorvant::test::CountAllocation();
    void* p = __libc_memalign(alignment, size);
    if (!p) {
        return 12;  // ENOMEM
    }
    *out = p;
    return 0;
}

void free(void* p)
{
    if (p) {
        dorvant::test::CountRelease();
    }
    __libc_free(p);
}
}
#endif

namespace dorvant::test {
bool CountsCAllocations()
{
#ifdef DORVANT_SANITIZED_ALLOCATOR
    return false;
#else
    return true;
#endif
}
} // namespace dorvant::test
