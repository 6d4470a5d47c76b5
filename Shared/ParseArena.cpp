#include "Shared/ParseArena.hpp"

#include <cmark-gfm.h>
#include <sys/mman.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <utility>

namespace tolva {

namespace {

// Every allocation is preceded by one word: its size shifted left by two, in the lowest bit
// whether it came from the system allocator, in the next whether it has an arena block of its
// own. Allocations are aligned to this word, which is what the parser's types need.
using Header = std::uint64_t;
constexpr std::size_t headerSize = sizeof(Header);
constexpr Header fromHeap = 1;
constexpr Header ownBlock = 2;
constexpr std::size_t pageLength = 4096;

constexpr std::size_t firstBlockLength = std::size_t{256} << 10;
constexpr std::size_t largestBlockLength = std::size_t{8} << 20;

thread_local ParseArena* current = nullptr;

// Shared blocks of finished trees, kept for the next parses (a page is often parsed two or
// three times over, and a document again after every edit) and zeroed again when one takes
// them: filling memory with zeros costs less than the page faults of fresh memory. Bounded, so
// that a large document leaves little behind.
class BlockCache {
  public:
    // A kept block of `length` bytes, zeroed again, or null.
    std::byte* take(std::size_t length) {
        Kept found;
        {
            const std::lock_guard held(lock_);
            for (std::size_t i = 0; i < count_; ++i) {
                if (blocks_[i].length != length) continue;
                found = blocks_[i];
                blocks_[i] = blocks_[--count_];
                kept_ -= length;
                break;
            }
        }
        // Zeroed when taken, not when given: the last tree of a process gives its blocks for
        // nothing.
        if (found.start) std::memset(found.start, 0, std::min(found.used, length));
        return found.start;
    }

    // Takes a block whose first `used` bytes may have been written, or unmaps it.
    void give(std::byte* start, std::size_t length, std::size_t used) {
        {
            const std::lock_guard held(lock_);
            if (kept_ + length <= mostKept && count_ < blocks_.size()) {
                kept_ += length;
                blocks_[count_++] = Kept{start, length, used};
                return;
            }
        }
        munmap(start, length);
    }

  private:
    static constexpr std::size_t mostKept = std::size_t{48} << 20;

    struct Kept {
        std::byte* start = nullptr;
        std::size_t length = 0;
        std::size_t used = 0;
    };

    // Plain members only, so that the cache outlives every tree, also at exit.
    std::mutex lock_;
    std::array<Kept, 256> blocks_{};
    std::size_t count_ = 0;
    std::size_t kept_ = 0;
};

constinit BlockCache blockCache;
std::atomic<std::size_t> heapBlocks{0};

std::size_t roundUp(std::size_t size, std::size_t unit) { return (size + unit - 1) / unit * unit; }

Header& headerOf(void* pointer) { return *(static_cast<Header*>(pointer) - 1); }
std::size_t sizeOf(void* pointer) { return static_cast<std::size_t>(headerOf(pointer) >> 2); }
bool isFromHeap(void* pointer) { return (headerOf(pointer) & fromHeap) != 0; }

std::size_t checkedProduct(std::size_t count, std::size_t size) {
    std::size_t total = 0;
    if (__builtin_mul_overflow(count, size, &total) || total > (SIZE_MAX >> 2)) std::abort();
    return total;
}

void* heapAllocate(std::size_t size) {
    void* block = std::calloc(1, headerSize + size);
    if (!block) std::abort();
    *static_cast<Header*>(block) = (Header{size} << 2) | fromHeap;
    heapBlocks.fetch_add(1, std::memory_order_relaxed);
    return static_cast<std::byte*>(block) + headerSize;
}

void* heapReallocate(void* old, std::size_t size) {
    void* block = std::realloc(&headerOf(old), headerSize + size);
    if (!block) std::abort();
    *static_cast<Header*>(block) = (Header{size} << 2) | fromHeap;
    return static_cast<std::byte*>(block) + headerSize;
}

void* allocateZeroed(std::size_t count, std::size_t size) {
    const std::size_t total = checkedProduct(count, size);
    return current ? current->allocate(total) : heapAllocate(total);
}

void* reallocate(void* old, std::size_t size) {
    checkedProduct(1, size);
    if (!old) return current ? current->allocate(size) : heapAllocate(size);
    if (isFromHeap(old)) return heapReallocate(old, size);
    if (current) return current->reallocate(old, size);
    // Arena memory grown after its parse: the copy lives on the heap.
    void* copy = heapAllocate(size);
    std::memcpy(copy, old, std::min(size, sizeOf(old)));
    return copy;
}

void release(void* pointer) {
    if (!pointer) return;
    if (!isFromHeap(pointer)) {
        if (current) current->recycle(pointer);
        return;
    }
    heapBlocks.fetch_sub(1, std::memory_order_relaxed);
    std::free(&headerOf(pointer));
}

cmark_mem arenaMemory = {allocateZeroed, reallocate, release};

}  // namespace

ParseArena::~ParseArena() {
    sealNewest();
    for (const Block& block : blocks_) {
        if (block.own) {
            munmap(block.start, block.length);
        } else {
            blockCache.give(block.start, block.length, block.used);
        }
    }
}

void ParseArena::sealNewest() {
    if (newest_ < blocks_.size()) {
        blocks_[newest_].used = static_cast<std::size_t>(next_ - blocks_[newest_].start);
    }
    newest_ = SIZE_MAX;
}

cmark_mem* ParseArena::memory() { return &arenaMemory; }

ParseArena::Scope::Scope(ParseArena& arena) : previous_(current) { current = &arena; }

ParseArena::Scope::~Scope() { current = previous_; }

std::size_t ParseArena::heapBlocksInUse() { return heapBlocks.load(std::memory_order_relaxed); }

void ParseArena::adopt(ParseArena& other) {
    other.sealNewest();
    blocks_.insert(blocks_.end(), other.blocks_.begin(), other.blocks_.end());
    reserved_ += other.reserved_;
    other.blocks_.clear();
    other.reserved_ = 0;
    other.next_ = other.end_ = other.last_ = nullptr;
    other.recycled_ = {};
}

std::byte* ParseArena::mapBlock(std::size_t length, bool own) {
    std::byte* start = own ? nullptr : blockCache.take(length);
    if (!start) {
        void* mapped =
            mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapped == MAP_FAILED) std::abort();
        start = static_cast<std::byte*>(mapped);
    }
    blocks_.push_back(Block{start, length, own, own ? length : 0});
    reserved_ += length;
    return start;
}

void ParseArena::recycle(void* pointer) {
    if ((headerOf(pointer) & ownBlock) != 0) return;
    const std::size_t words = roundUp(sizeOf(pointer), headerSize) / headerSize;
    if (words == 0 || words > recycledClasses) return;
    *static_cast<void**>(pointer) = recycled_[words];
    recycled_[words] = pointer;
}

void* ParseArena::allocate(std::size_t size) {
    const std::size_t words = roundUp(size, headerSize) / headerSize;
    if (words != 0 && words <= recycledClasses && recycled_[words]) {
        void* reused = recycled_[words];
        recycled_[words] = *static_cast<void**>(reused);
        std::memset(reused, 0, words * headerSize);
        headerOf(reused) = Header{size} << 2;
        return reused;
    }
    const std::size_t needed = headerSize + roundUp(size, headerSize);
    if (needed > static_cast<std::size_t>(end_ - next_)) {
        const std::size_t length = nextBlockLength_ == 0
                                       ? firstBlockLength
                                       : std::min(nextBlockLength_ * 2, largestBlockLength);
        if (needed > length / 2) {
            // A large buffer gets a block of its own, which grows by remapping; the newest
            // block keeps serving the rest.
            std::byte* start = mapBlock(roundUp(needed, pageLength), true);
            *reinterpret_cast<Header*>(start) = (Header{size} << 2) | ownBlock;
            return start + headerSize;
        }
        nextBlockLength_ = length;
        sealNewest();
        next_ = mapBlock(length, false);
        newest_ = blocks_.size() - 1;
        end_ = next_ + length;
    }
    *reinterpret_cast<Header*>(next_) = Header{size} << 2;
    last_ = next_ + headerSize;
    next_ += needed;
    return last_;
}

void* ParseArena::reallocate(void* old, std::size_t size) {
    const std::size_t oldSize = sizeOf(old);
    if (size <= oldSize) return old;
    std::byte* const start = static_cast<std::byte*>(old);
    if ((headerOf(old) & ownBlock) != 0) {
        const auto block = std::find_if(blocks_.rbegin(), blocks_.rend(), [&](const Block& b) {
            return b.start + headerSize == start;
        });
        if (block != blocks_.rend()) {
            const std::size_t length = roundUp(headerSize + size, pageLength);
            void* moved = mremap(block->start, block->length, length, MREMAP_MAYMOVE);
            if (moved == MAP_FAILED) std::abort();
            reserved_ += length - block->length;
            block->start = static_cast<std::byte*>(moved);
            block->length = length;
            *static_cast<Header*>(moved) = (Header{size} << 2) | ownBlock;
            return block->start + headerSize;
        }
    }
    if (start == last_ && roundUp(size, headerSize) <= static_cast<std::size_t>(end_ - start)) {
        next_ = start + roundUp(size, headerSize);
        headerOf(old) = Header{size} << 2;
        return old;
    }
    void* grown = allocate(size);
    std::memcpy(grown, old, oldSize);
    recycle(old);
    return grown;
}

}  // namespace tolva
