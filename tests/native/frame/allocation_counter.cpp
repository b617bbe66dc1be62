// The replaced global allocation functions and the allocator hook behind allocation_counter.h.
// Every replaced operator new allocates with malloc and every operator delete frees with free,
// so memory never crosses between this pair and the sanitizer's own operators.
#include "allocation_counter.h"

#include <atomic>
#include <cstdlib>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define VANTOREL_ALLOCATOR_HOOK 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VANTOREL_ALLOCATOR_HOOK 1
#endif
#endif

#if defined(VANTOREL_ALLOCATOR_HOOK)
// From the sanitizer runtime's allocator interface (GCC installs no header for it).
extern "C" int __sanitizer_install_malloc_and_free_hooks(
    void (*malloc_hook)(const volatile void*, std::size_t),
    void (*free_hook)(const volatile void*));
#endif

namespace {

std::atomic<bool> Counting{false};
std::atomic<uint64_t> NewCalls{0};
std::atomic<uint64_t> NewBytes{0};
std::atomic<uint64_t> MallocCalls{0};

void* Allocate(std::size_t size)
{
    if (Counting.load(std::memory_order_relaxed)) {
        NewCalls.fetch_add(1, std::memory_order_relaxed);
        NewBytes.fetch_add(size, std::memory_order_relaxed);
    }
    // malloc(0) may return null; operator new must return a unique pointer.
    return std::malloc(size == 0 ? 1 : size);
}

void* AllocateOrThrow(std::size_t size)
{
    void* p = Allocate(size);
    if (!p) throw std::bad_alloc();
    return p;
}

void* AllocateAligned(std::size_t size, std::align_val_t alignment)
{
    const auto align = static_cast<std::size_t>(alignment);
    if (Counting.load(std::memory_order_relaxed)) {
        NewCalls.fetch_add(1, std::memory_order_relaxed);
        NewBytes.fetch_add(size, std::memory_order_relaxed);
    }
    // aligned_alloc wants a size that is a multiple of the alignment.
    const std::size_t rounded = (size + align - 1) / align * align;
    return std::aligned_alloc(align, rounded == 0 ? align : rounded);
}

void* AllocateAlignedOrThrow(std::size_t size, std::align_val_t alignment)
{
    void* p = AllocateAligned(size, alignment);
    if (!p) throw std::bad_alloc();
    return p;
}

#if defined(VANTOREL_ALLOCATOR_HOOK)
void CountMalloc(const volatile void*, std::size_t)
{
    if (Counting.load(std::memory_order_relaxed)) MallocCalls.fetch_add(1, std::memory_order_relaxed);
}
void IgnoreFree(const volatile void*) {}

// Installed before main, so the hook is in place whichever test runs first.
const int HookInstalled = __sanitizer_install_malloc_and_free_hooks(CountMalloc, IgnoreFree);
#endif

}  // namespace

void StartCountingAllocations()
{
    NewCalls = 0;
    NewBytes = 0;
    MallocCalls = 0;
    Counting = true;
}

AllocationTally StopCountingAllocations()
{
    Counting = false;
    AllocationTally tally;
    tally.newCalls = NewCalls;
    tally.newBytes = NewBytes;
    tally.mallocCalls = MallocCalls;
#if defined(VANTOREL_ALLOCATOR_HOOK)
    tally.mallocCounted = HookInstalled != 0;
#endif
    return tally;
}

void* operator new(std::size_t size) { return AllocateOrThrow(size); }
void* operator new[](std::size_t size) { return AllocateOrThrow(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new(std::size_t size, std::align_val_t a) { return AllocateAlignedOrThrow(size, a); }
void* operator new[](std::size_t size, std::align_val_t a) { return AllocateAlignedOrThrow(size, a); }
void* operator new(std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    return AllocateAligned(size, a);
}
void* operator new[](std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    return AllocateAligned(size, a);
}

void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
