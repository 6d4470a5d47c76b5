#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

struct cmark_mem;

namespace tolva {

// The memory of one parsed tree. The parser allocates every node, text and scratch buffer of a
// parse from it by bumping a pointer through large zero-filled blocks; a small allocation it
// frees serves a later one of its size, and the whole tree goes at once when the arena does:
// no walk over the nodes, no call to the system allocator per node. The blocks of a finished
// arena serve the next ones.
//
// The parser's allocator interface carries no context, so the arena serves the thread on which
// a `Scope` of it is open. An allocation made while no scope is open on the thread (a library
// call on a finished tree that copies a text) comes from the system allocator and is marked so
// that freeing it later returns it there; `heapBlocksInUse()` counts such allocations.
class ParseArena {
  public:
    ParseArena() = default;
    ~ParseArena();
    ParseArena(const ParseArena&) = delete;
    ParseArena& operator=(const ParseArena&) = delete;

    // The allocator to hand to the parser.
    static cmark_mem* memory();

    // Makes `arena` the one that serves this thread's allocations while the scope lives.
    class Scope {
      public:
        explicit Scope(ParseArena& arena);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

      private:
        ParseArena* previous_;
    };

    // Allocations from the system allocator made through `memory()` and not yet freed, on all
    // threads together.
    static std::size_t heapBlocksInUse();

    // Takes the blocks of `other`, which is left empty.
    void adopt(ParseArena& other);

    // Bytes of the blocks the arena holds.
    std::size_t reservedBytes() const { return reserved_; }

    // Zero-filled memory of `size` bytes, aligned for any of the parser's types; never null
    // (a failed mapping ends the process, as the parser's own allocator does).
    void* allocate(std::size_t size);
    // Memory of `size` bytes holding the first bytes of `old` (an allocation of this arena).
    void* reallocate(void* old, std::size_t size);
    // Takes back a small allocation of this arena for later ones of the same size.
    void recycle(void* pointer);

  private:
    struct Block {
        std::byte* start;
        std::size_t length;
        bool own;          // holds one large buffer
        std::size_t used;  // bytes written at the start, once the block is no longer the newest
    };

    std::byte* mapBlock(std::size_t length, bool own);
    // Records how much of the newest shared block is used, when it stops being the newest.
    void sealNewest();

    // Small allocations given back, one list per multiple of the word size, linked through
    // their first word: the parser frees much of what it reads with, delimiters and brackets.
    static constexpr std::size_t recycledClasses = 64;
    std::array<void*, recycledClasses + 1> recycled_{};

    std::vector<Block> blocks_;
    std::size_t newest_ = SIZE_MAX;  // the index of the newest shared block, if any
    std::byte* next_ = nullptr;      // the free space of the newest block
    std::byte* end_ = nullptr;
    std::byte* last_ = nullptr;  // the newest allocation, which can grow in place
    std::size_t nextBlockLength_ = 0;
    std::size_t reserved_ = 0;
};

}  // namespace tolva
