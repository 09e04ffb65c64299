#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace script {

// The memory of one script's Lua state: a stretch of the address space of
// its own, aligned to 4 GiB, reserved whole and committed as it fills, in
// which every block is placed by rules of this class's own. Lua hashes a
// table or a function used as a key by the low 32 bits of its address; in
// a region aligned so, those bits are the block's offset in it, which the
// same requests in the same order make the same on every run, whatever
// else the process holds.
//
// Blocks of up to 2 KiB are cut from slabs of one size each; larger ones are
// runs of whole pages. A slab that empties gives its pages back, so that
// what the region holds is what its blocks need, and every page it has
// handed out counts against its cap.
class Region {
  public:
    // A region whose blocks may take up to `cap` bytes of pages; null when
    // the address space refuses one.
    static std::unique_ptr<Region> reserve(std::size_t cap);
    ~Region();
    Region(const Region&) = delete;
    Region& operator=(const Region&) = delete;

    // Lua's allocation function, on this region: a block of `newSize` for
    // `block` (null: a new one), or null when the cap or the region is met,
    // `block` then untouched. A block shrunk is never refused.
    void* resize(void* block, std::size_t newSize);
    void release(void* block);

    // Bytes of pages handed out, slabs' and runs' alike.
    std::size_t held() const { return pagesHeld * pageSize; }
    std::size_t cap() const { return capPages * pageSize; }
    // Where `p` lies from the region's start; only meaningful when it is in it.
    bool contains(const void* p) const;
    std::uintptr_t offsetOf(const void* p) const;

    static constexpr std::size_t pageSize = 4096;
    static constexpr std::size_t largestSlabbed = 2048;

  private:
    struct Slab;
    struct Run {
        std::uint32_t first;  // page
        std::uint32_t pages;
    };
    Region(char* base, std::size_t reserved, std::size_t capPages);

    void* allocateSmall(int sizeClass);
    void releaseSmall(std::uint32_t number, void* block);
    void* allocatePages(std::uint32_t pages);
    void releasePages(std::uint32_t first, std::uint32_t pages);
    std::uint32_t takeRun(std::uint32_t pages);  // the first page, or none
    bool commitTo(std::uint32_t pages);
    std::size_t blockSize(const void* block) const;

    char* base;
    std::size_t reserved;         // bytes of address space
    std::uint32_t capPages;       // pages that may be handed out
    std::uint32_t pagesHeld = 0;  // handed out
    std::uint32_t highWater = 0;  // pages ever handed out, from the start
    std::uint32_t committed = 0;  // pages readable and writable
    // For each page below the high water: 0 free, a slab's number + 1, or
    // for the first page of a run its length with the top bit set (the rest
    // of a run's pages are 0: only its first is ever looked up).
    std::vector<std::uint32_t> pageMap;
    std::vector<Run> freeRuns;  // by first page, none adjacent
    std::vector<Slab> slabs;
    std::vector<std::uint32_t> unusedSlabs;  // numbers of slab records to reuse
    std::vector<std::uint32_t> partial;      // each size class's first slab with room, + 1
};

}  // namespace script
