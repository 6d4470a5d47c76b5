#include <cmark-gfm.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "Shared/ParseArena.hpp"

using namespace tolva;

namespace {

cmark_mem* memory() { return ParseArena::memory(); }

// A byte that differs from its neighbours and from zero, so that a byte lost, moved or
// zeroed shows.
unsigned char patternAt(std::size_t i, unsigned seed) {
    return static_cast<unsigned char>((i * 31 + seed) % 251 + 1);
}

void fill(void* memory, std::size_t from, std::size_t to, unsigned seed) {
    auto* bytes = static_cast<unsigned char*>(memory);
    for (std::size_t i = from; i < to; ++i) bytes[i] = patternAt(i, seed);
}

// The first byte in [0, size) that is not the pattern, or `size` when all are.
std::size_t firstWrong(const void* memory, std::size_t size, unsigned seed) {
    const auto* bytes = static_cast<const unsigned char*>(memory);
    for (std::size_t i = 0; i < size; ++i) {
        if (bytes[i] != patternAt(i, seed)) return i;
    }
    return size;
}

bool allZero(const void* memory, std::size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(memory);
    for (std::size_t i = 0; i < size; ++i) {
        if (bytes[i] != 0) return false;
    }
    return true;
}

bool aligned(const void* memory) { return reinterpret_cast<std::uintptr_t>(memory) % 8 == 0; }

}  // namespace

TEST(ParseArena, CallocIsZeroedAlignedAndApart) {
    // Sizes around the word, the first block, the point where a buffer gets a block of its
    // own, and a buffer larger than any block.
    struct Case {
        const char* name;
        std::size_t count;
        std::size_t size;
    };
    const Case cases[] = {
        {"one byte", 1, 1},
        {"odd size", 1, 13},
        {"one word", 1, 8},
        {"counted items", 7, 3},
        {"zero bytes", 0, 16},
        {"page", 1, 4096},
        {"just below an own block", 1, 120 << 10},
        {"own block", 1, 200 << 10},
        {"larger than the first block", 3, 100 << 10},
        {"larger than any block", 1, 9 << 20},
        {"small after large", 1, 40},
    };
    ParseArena arena;
    const std::size_t heapBefore = ParseArena::heapBlocksInUse();
    std::vector<std::pair<void*, std::size_t>> made;
    {
        const ParseArena::Scope scope(arena);
        for (unsigned i = 0; i < std::size(cases); ++i) {
            const Case& c = cases[i];
            void* p = memory()->calloc(c.count, c.size);
            ASSERT_NE(p, nullptr) << c.name;
            EXPECT_TRUE(aligned(p)) << c.name;
            EXPECT_TRUE(allZero(p, c.count * c.size)) << c.name;
            // Written at once: a later allocation overlapping an earlier one shows below.
            fill(p, 0, c.count * c.size, i);
            made.emplace_back(p, c.count * c.size);
        }
    }
    for (unsigned i = 0; i < made.size(); ++i) {
        EXPECT_EQ(firstWrong(made[i].first, made[i].second, i), made[i].second) << cases[i].name;
    }
    EXPECT_EQ(ParseArena::heapBlocksInUse(), heapBefore);
}

TEST(ParseArena, ReallocKeepsTheBytes) {
    ParseArena arena;
    const ParseArena::Scope scope(arena);

    // The newest allocation grows where it is, and what comes after it starts past its new end.
    void* newest = memory()->calloc(1, 24);
    fill(newest, 0, 24, 1);
    void* grown = memory()->realloc(newest, 200);
    EXPECT_EQ(grown, newest);
    EXPECT_EQ(firstWrong(grown, 24, 1), 24u);
    fill(grown, 0, 200, 1);
    void* after = memory()->calloc(1, 64);
    EXPECT_TRUE(allZero(after, 64));
    fill(after, 0, 64, 2);
    EXPECT_EQ(firstWrong(grown, 200, 1), 200u);

    // An older one is copied, and the one after it is not written over.
    void* older = memory()->calloc(1, 40);
    fill(older, 0, 40, 3);
    void* next = memory()->calloc(1, 40);
    fill(next, 0, 40, 4);
    void* copied = memory()->realloc(older, 1000);
    EXPECT_NE(copied, older);
    EXPECT_TRUE(aligned(copied));
    EXPECT_EQ(firstWrong(copied, 40, 3), 40u);
    fill(copied, 0, 1000, 3);
    EXPECT_EQ(firstWrong(next, 40, 4), 40u);
    EXPECT_EQ(firstWrong(after, 64, 2), 64u);

    // Shrinking keeps the place and the bytes.
    EXPECT_EQ(memory()->realloc(copied, 10), copied);
    EXPECT_EQ(firstWrong(copied, 1000, 3), 1000u);

    // No old memory: an allocation of the arena.
    const std::size_t heapBefore = ParseArena::heapBlocksInUse();
    void* fresh = memory()->realloc(nullptr, 48);
    ASSERT_NE(fresh, nullptr);
    EXPECT_TRUE(aligned(fresh));
    EXPECT_EQ(ParseArena::heapBlocksInUse(), heapBefore);
}

TEST(ParseArena, LargeBufferGrowsPastSeveralMegabytesKeepingEveryByte) {
    // A buffer grown as the parser grows its text buffers: from a small allocation copied into
    // a block of its own, which then grows by remapping.
    ParseArena arena;
    const ParseArena::Scope scope(arena);
    std::size_t size = 16;
    void* buffer = memory()->calloc(1, size);
    fill(buffer, 0, size, 5);
    void* neighbour = memory()->calloc(1, 32);  // so that the buffer is not the newest
    fill(neighbour, 0, 32, 6);
    for (std::size_t next : {std::size_t{1} << 10, std::size_t{100} << 10, std::size_t{300} << 10,
                             std::size_t{3} << 20, std::size_t{7} << 20, std::size_t{13} << 20,
                             std::size_t{13} << 20}) {
        buffer = memory()->realloc(buffer, next);
        ASSERT_NE(buffer, nullptr);
        EXPECT_TRUE(aligned(buffer));
        EXPECT_EQ(firstWrong(buffer, size, 5), size) << "grown from " << size << " to " << next;
        fill(buffer, size, next, 5);
        size = next;
    }
    EXPECT_EQ(firstWrong(buffer, size, 5), size);
    EXPECT_EQ(firstWrong(neighbour, 32, 6), 32u);
    EXPECT_GE(arena.reservedBytes(), std::size_t{13} << 20);

    // A large buffer allocated at once grows the same way.
    void* large = memory()->calloc(1, 500 << 10);
    fill(large, 0, 500 << 10, 7);
    large = memory()->realloc(large, 6 << 20);
    EXPECT_EQ(firstWrong(large, 500 << 10, 7), std::size_t{500} << 10);
    EXPECT_TRUE(allZero(static_cast<unsigned char*>(large) + (500 << 10), (6 << 20) - (500 << 10)));
    EXPECT_EQ(firstWrong(buffer, size, 5), size);
}

TEST(ParseArena, FreedArenaMemoryIsReusedZeroedAndHeapMemoryReturned) {
    const std::size_t before = ParseArena::heapBlocksInUse();
    ParseArena arena;
    {
        const ParseArena::Scope scope(arena);
        void* p = memory()->calloc(1, 64);
        fill(p, 0, 64, 8);
        void* neighbour = memory()->calloc(1, 64);
        fill(neighbour, 0, 64, 3);
        memory()->free(p);
        // A small allocation given back serves the next one of its size, zeroed again; one of
        // another size does not take it.
        void* other = memory()->calloc(1, 200);
        EXPECT_NE(other, p);
        void* q = memory()->calloc(1, 60);
        EXPECT_EQ(q, p);
        EXPECT_TRUE(allZero(q, 60));
        EXPECT_EQ(firstWrong(neighbour, 64, 3), 64u);
        // A buffer that a reallocation copied away from is given back the same way.
        void* r = memory()->calloc(1, 24);
        memory()->calloc(1, 8);  // r is no longer the newest: growing it copies
        fill(r, 0, 24, 4);
        void* grown = memory()->realloc(r, 400);
        EXPECT_NE(grown, r);
        EXPECT_EQ(firstWrong(grown, 24, 4), 24u);
        EXPECT_EQ(memory()->calloc(3, 8), r);
        memory()->free(nullptr);
        EXPECT_EQ(ParseArena::heapBlocksInUse(), before);
    }
    void* heap = memory()->calloc(1, 64);
    EXPECT_EQ(ParseArena::heapBlocksInUse(), before + 1);
    memory()->free(heap);
    EXPECT_EQ(ParseArena::heapBlocksInUse(), before);
    memory()->free(nullptr);
    EXPECT_EQ(ParseArena::heapBlocksInUse(), before);
}

TEST(ParseArena, WithoutAScopeMemoryComesFromTheHeap) {
    const std::size_t before = ParseArena::heapBlocksInUse();

    void* p = memory()->calloc(4, 25);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(aligned(p));
    EXPECT_TRUE(allZero(p, 100));
    EXPECT_EQ(ParseArena::heapBlocksInUse(), before + 1);
    fill(p, 0, 100, 9);
    p = memory()->realloc(p, 100000);
    EXPECT_EQ(firstWrong(p, 100, 9), 100u);
    EXPECT_EQ(ParseArena::heapBlocksInUse(), before + 1);

    void* q = memory()->realloc(nullptr, 10);
    EXPECT_EQ(ParseArena::heapBlocksInUse(), before + 2);

    // Heap memory stays heap memory when it grows while a scope is open.
    ParseArena arena;
    {
        const ParseArena::Scope scope(arena);
        fill(q, 0, 10, 10);
        q = memory()->realloc(q, 5000);
        EXPECT_EQ(firstWrong(q, 10, 10), 10u);
    }
    EXPECT_EQ(ParseArena::heapBlocksInUse(), before + 2);
    memory()->free(q);
    memory()->free(p);
    EXPECT_EQ(ParseArena::heapBlocksInUse(), before);

    // The scope is the thread's own: another thread meanwhile allocates from the heap.
    {
        const ParseArena::Scope scope(arena);
        std::size_t during = 0;
        std::thread([&] {
            void* other = memory()->calloc(1, 32);
            during = ParseArena::heapBlocksInUse();
            memory()->free(other);
        }).join();
        EXPECT_EQ(during, before + 1);
    }
    EXPECT_EQ(ParseArena::heapBlocksInUse(), before);
}

TEST(ParseArena, ArenaMemoryGrownAfterItsScopeIsCopiedToTheHeap) {
    // As when a library call on a finished tree grows one of its texts.
    struct Case {
        const char* name;
        std::size_t size;
        std::size_t grown;
    };
    const Case cases[] = {
        {"small", 30, 31},
        {"small to large", 30, 3 << 20},
        {"own block", 300 << 10, 400 << 10},
    };
    ParseArena arena;
    for (unsigned i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        void* p = nullptr;
        {
            const ParseArena::Scope scope(arena);
            p = memory()->calloc(1, c.size);
            fill(p, 0, c.size, i);
        }
        const std::size_t before = ParseArena::heapBlocksInUse();
        void* grown = memory()->realloc(p, c.grown);
        EXPECT_NE(grown, p) << c.name;
        EXPECT_TRUE(aligned(grown)) << c.name;
        EXPECT_EQ(ParseArena::heapBlocksInUse(), before + 1) << c.name;
        EXPECT_EQ(firstWrong(grown, c.size, i), c.size) << c.name;
        fill(grown, 0, c.grown, i);
        memory()->free(grown);
        EXPECT_EQ(ParseArena::heapBlocksInUse(), before) << c.name;
        EXPECT_EQ(firstWrong(p, c.size, i), c.size) << c.name << ": the arena copy is kept";
    }
}

TEST(ParseArena, NestedScopesRestoreTheOuterArena) {
    ParseArena outer;
    ParseArena inner;
    const std::size_t heapBefore = ParseArena::heapBlocksInUse();
    {
        const ParseArena::Scope outerScope(outer);
        {
            const ParseArena::Scope innerScope(inner);
            memory()->calloc(1, 16);
            EXPECT_GT(inner.reservedBytes(), 0u);
            EXPECT_EQ(outer.reservedBytes(), 0u);
        }
        const std::size_t innerReserved = inner.reservedBytes();
        memory()->calloc(1, 16);
        EXPECT_GT(outer.reservedBytes(), 0u);
        EXPECT_EQ(inner.reservedBytes(), innerReserved);
        EXPECT_EQ(ParseArena::heapBlocksInUse(), heapBefore);
    }
    void* heap = memory()->calloc(1, 16);
    EXPECT_EQ(ParseArena::heapBlocksInUse(), heapBefore + 1);
    memory()->free(heap);
}

TEST(ParseArena, AdoptedMemoryOutlivesTheArenaItCameFrom) {
    ParseArena keeper;
    auto other = std::make_unique<ParseArena>();
    void* small = nullptr;
    void* large = nullptr;
    {
        const ParseArena::Scope scope(*other);
        small = memory()->calloc(1, 100);
        fill(small, 0, 100, 11);
        large = memory()->calloc(1, 1 << 20);
        fill(large, 0, 1 << 20, 12);
    }
    {
        const ParseArena::Scope scope(keeper);
        fill(memory()->calloc(1, 50), 0, 50, 13);
    }
    const std::size_t reserved = keeper.reservedBytes() + other->reservedBytes();
    keeper.adopt(*other);
    EXPECT_EQ(other->reservedBytes(), 0u);
    EXPECT_EQ(keeper.reservedBytes(), reserved);

    // The emptied arena serves again from blocks of its own.
    {
        const ParseArena::Scope scope(*other);
        void* again = memory()->calloc(1, 64);
        EXPECT_TRUE(allZero(again, 64));
        fill(again, 0, 64, 14);
        EXPECT_GT(other->reservedBytes(), 0u);
    }
    other.reset();

    EXPECT_EQ(firstWrong(small, 100, 11), 100u);
    EXPECT_EQ(firstWrong(large, 1 << 20, 12), std::size_t{1} << 20);
    // The adopted buffer of its own block grows in its new arena.
    {
        const ParseArena::Scope scope(keeper);
        large = memory()->realloc(large, 5 << 20);
        EXPECT_EQ(firstWrong(large, 1 << 20, 12), std::size_t{1} << 20);
        fill(large, 0, 5 << 20, 12);
    }
    EXPECT_EQ(firstWrong(large, 5 << 20, 12), std::size_t{5} << 20);
    EXPECT_EQ(firstWrong(small, 100, 11), 100u);
}

TEST(ParseArena, ReservedBytesGrowWithTheAllocations) {
    ParseArena arena;
    EXPECT_EQ(arena.reservedBytes(), 0u);
    const ParseArena::Scope scope(arena);
    memory()->calloc(1, 8);
    const std::size_t first = arena.reservedBytes();
    EXPECT_GE(first, 8u);
    // Many small allocations of 4 MB in all.
    for (int i = 0; i < 4096; ++i) fill(memory()->calloc(1, 1024), 0, 1024, 15);
    EXPECT_GE(arena.reservedBytes(), std::size_t{4} << 20);
    EXPECT_GT(arena.reservedBytes(), first);
}

TEST(ParseArenaDeathTest, SizeThatOverflowsEndsTheProcess) {
    ParseArena arena;
    EXPECT_DEATH(
        {
            const ParseArena::Scope scope(arena);
            memory()->calloc(SIZE_MAX / 2, 4);
        },
        "");
    EXPECT_DEATH(memory()->calloc(SIZE_MAX / 2, 4), "");
    EXPECT_DEATH(memory()->realloc(nullptr, SIZE_MAX - 4), "");
}

// The blocks of a finished arena serve later ones, zeroed again: every allocation of a second
// arena is zero although the first wrote every byte it had.
TEST(ParseArena, BlocksOfAFinishedArenaComeBackZeroed) {
    std::vector<std::size_t> sizes;
    for (std::size_t i = 0; i < 6000; ++i) sizes.push_back(8 + (i * 37) % 600);
    {
        ParseArena first;
        const ParseArena::Scope scope(first);
        for (std::size_t size : sizes) {
            void* p = memory()->calloc(1, size);
            std::memset(p, 0xAB, size);
        }
        void* grown = memory()->calloc(1, 16);
        for (std::size_t size = 32; size < (std::size_t{1} << 20); size *= 2) {
            grown = memory()->realloc(grown, size);
            std::memset(grown, 0xCD, size);
        }
        EXPECT_GT(first.reservedBytes(), std::size_t{1} << 20);
    }
    ParseArena second;
    const ParseArena::Scope scope(second);
    for (std::size_t size : sizes) {
        void* p = memory()->calloc(1, size);
        ASSERT_TRUE(allZero(p, size)) << size;
    }
    for (int i = 0; i < 2000; ++i) ASSERT_TRUE(allZero(memory()->calloc(1, 512), 512)) << i;
}
