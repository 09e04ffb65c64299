/*
 * Hands out memory from one reserved stretch of address space, within a cap on pages held. Small
 * requests are rounded up to a size class and cut from slabs; larger ones get whole runs of pages,
 * and slabs are themselves runs relabelled. One map entry a page tells the two apart, so resizing
 * and releasing need only a block's start address. Pages come from the address-ordered list of
 * free runs or from above the high water, and go back joined to their neighbours. Nothing here
 * locks, so calls on one region must not overlap.
 */
#include "script/region.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstring>

#ifdef ELEVATOR_ASAN  // the sanitized build's
#include <sanitizer/asan_interface.h>
#endif

namespace script {

namespace {

constexpr std::size_t alignment = std::size_t{1} << 32;  // all of the bits Lua hashes
// Marks a page map entry as the first page of a run, the low bits holding its length in pages.
// Without it an entry is a slab's number counted from 1, or 0. By itself it is also takeRun's
// failure value, which no page index reaches, as the reservation is at most 4 GiB.
constexpr std::uint32_t runFlag = 1u << 31;
constexpr std::uint32_t commitStep = 256;         // pages: a mebibyte at a time
constexpr std::uint32_t adviseFrom = 256;         // a freed run this long goes back to the system
constexpr int smallClasses = 16;                  // 16 to 256 bytes, a class each 16
constexpr int classCount = smallClasses + 3 * 4;  // then four a doubling, to 2048

// Free blocks and fresh memory are out of bounds to AddressSanitizer, so that
// a stray read of the region is found as it would be in the heap.
void hide([[maybe_unused]] void* at, [[maybe_unused]] std::size_t size) {
#ifdef ELEVATOR_ASAN
    ASAN_POISON_MEMORY_REGION(at, size);
#endif
}

void show([[maybe_unused]] void* at, [[maybe_unused]] std::size_t size) {
#ifdef ELEVATOR_ASAN
    ASAN_UNPOISON_MEMORY_REGION(at, size);
#endif
}

// Picks the smallest class that holds size, which must not be above 2048; 0 counts as 1. For 700,
// power is 9 and step 128, so within is (188 + 127) / 128 - 1 = 1 and the class is 16 + 4 + 1 =
// 21, whose blocks are 768 bytes.
int classOf(std::size_t size) {
    if (size <= 256) {
        return static_cast<int>((std::max<std::size_t>(size, 1) + 15) / 16) - 1;
    }
    int power = 8;  // size is in (2^power, 2^(power+1)]
    while ((std::size_t{2} << power) < size) {
        ++power;
    }
    const std::size_t step = std::size_t{1} << (power - 2);
    const auto within = static_cast<int>((size - (std::size_t{1} << power) + step - 1) / step) - 1;
    return smallClasses + (power - 8) * 4 + within;
}

// The inverse of classOf, giving the upper bound of a class. The two must change together, or a
// block could be smaller than its request.
std::size_t sizeOfClass(int sizeClass) {
    if (sizeClass < smallClasses) {
        return static_cast<std::size_t>(sizeClass + 1) * 16;
    }
    const int power = 8 + (sizeClass - smallClasses) / 4;
    const int within = (sizeClass - smallClasses) % 4;
    return (std::size_t{1} << power) +
           static_cast<std::size_t>(within + 1) * (std::size_t{1} << (power - 2));
}

// At least eight blocks a slab.
std::uint32_t slabPages(int sizeClass) {
    // The worst cases are 4096 / 512 and 16384 / 2048, both 8. Capacity above one matters to
    // releaseSmall: a slab that was full is never empty after one release.
    return sizeOfClass(sizeClass) <= 512 ? 1 : 4;
}

std::size_t bytesOf(std::uint32_t pages) {
    return static_cast<std::size_t>(pages) * Region::pageSize;
}

std::uint32_t pagesFor(std::size_t bytes) {
    return static_cast<std::uint32_t>((bytes + Region::pageSize - 1) / Region::pageSize);
}

}  // namespace

// A slab's blocks are handed out from its start once each, then again as
// they come back; a block given back holds the next one given back.
struct Region::Slab {
    std::uint32_t first = 0;  // page
    std::uint16_t sizeClass = 0;
    std::uint16_t live = 0;
    std::uint16_t capacity = 0;
    std::uint16_t fresh = 0;     // blocks never handed out, at the slab's end
    void* given = nullptr;       // blocks given back
    std::uint32_t previous = 0;  // in its class's slabs with room, + 1 (0: none)
    std::uint32_t next = 0;
};

std::unique_ptr<Region> Region::reserve(std::size_t cap) {
    // Address space is 16 times the cap, kept between 256 MiB and 4 GiB: a 64 MiB cap reserves 1
    // GiB. The surplus lets fresh pages be taken when no free run is long enough, while capPages
    // still limits what is held.
    const std::size_t reserved =
        std::min(alignment, std::max<std::size_t>(std::size_t{256} << 20, cap * 16));
    // The extra alignment bytes ensure that an aligned start with reserved bytes after it lies
    // somewhere in the mapping. PROT_NONE keeps it all inaccessible until commitTo opens it.
    const std::size_t asked = reserved + alignment;
    void* got = mmap(nullptr, asked, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (got == MAP_FAILED) {
        return nullptr;
    }
    char* const start = static_cast<char*>(got);
    const auto address = reinterpret_cast<std::uintptr_t>(got);
    // Distance up to the next multiple of 4 GiB, 0 if already on one. From 0x130000000 it is
    // 0xD0000000, giving a base of 0x200000000. The ends on either side are then unmapped.
    const std::size_t before = ((address + alignment - 1) & ~(alignment - 1)) - address;
    char* const aligned = start + before;
    if (before > 0) {
        munmap(start, before);
    }
    if (asked > before + reserved) {
        munmap(aligned + reserved, asked - before - reserved);
    }
    const auto pages = static_cast<std::uint32_t>(std::min(cap, reserved) / pageSize);
    return std::unique_ptr<Region>(new Region(aligned, reserved, pages));
}

Region::Region(char* base, std::size_t reserved, std::size_t capPages)
    : base(base),
      reserved(reserved),
      capPages(static_cast<std::uint32_t>(capPages)),
      partial(classCount, 0) {}

Region::~Region() {
    // Lifts the sanitizer's marks first, since something else may be mapped at these addresses
    // later.
    show(base, reserved);
    munmap(base, reserved);
}

bool Region::contains(const void* p) const {
    // Compared as integers, because p may point anywhere and ordering unrelated pointers is
    // unspecified.
    const auto at = reinterpret_cast<std::uintptr_t>(p);
    const auto start = reinterpret_cast<std::uintptr_t>(base);
    return at >= start && at < start + reserved;
}

std::uintptr_t Region::offsetOf(const void* p) const {
    return reinterpret_cast<std::uintptr_t>(p) - reinterpret_cast<std::uintptr_t>(base);
}

bool Region::commitTo(std::uint32_t pages) {
    if (pages <= committed) {
        return true;
    }
    const std::uint32_t most = static_cast<std::uint32_t>(reserved / pageSize);
    // Rounds up to a whole step but not past the reservation: asking for 300 pages opens 512. If
    // mprotect fails, committed stays as it was and a later call can try again.
    const std::uint32_t to = std::min(most, (pages + commitStep - 1) / commitStep * commitStep);
    if (mprotect(base + bytesOf(committed), bytesOf(to - committed), PROT_READ | PROT_WRITE) != 0) {
        return false;
    }
    hide(base + bytesOf(committed), bytesOf(to - committed));
    committed = to;
    return true;
}

// First fit by address, then fresh pages from the high water.
std::uint32_t Region::takeRun(std::uint32_t pages) {
    const auto run = std::find_if(freeRuns.begin(), freeRuns.end(),
                                  [pages](const Run& r) { return r.pages >= pages; });
    if (run != freeRuns.end()) {
        // Taking from the front of the run leaves the list in address order. These pages lie below
        // the high water, so they are already committed.
        const std::uint32_t first = run->first;
        if (run->pages == pages) {
            freeRuns.erase(run);
        } else {
            run->first += pages;
            run->pages -= pages;
        }
        return first;
    }
    const std::uint32_t most = static_cast<std::uint32_t>(reserved / pageSize);
    // The high water never passes the reservation, so the subtraction cannot wrap. It moves only
    // once the commit has succeeded, and the page map grows with it.
    if (pages > most - highWater || !commitTo(highWater + pages)) {
        return runFlag;  // none
    }
    const std::uint32_t first = highWater;
    highWater += pages;
    pageMap.resize(highWater, 0);
    return first;
}

void* Region::allocatePages(std::uint32_t pages) {
    // Slab pages count against the cap as well, because allocateSmall gets them here.
    if (pages > capPages - pagesHeld) {
        return nullptr;
    }
    const std::uint32_t first = takeRun(pages);
    if (first == runFlag) {
        return nullptr;
    }
    pagesHeld += pages;
    // Only the first page is labelled; the rest of a run keeps 0. Looking up a run therefore works
    // only from its start.
    pageMap[first] = runFlag | pages;
    char* at = base + bytesOf(first);
    show(at, bytesOf(pages));
    return at;
}

void Region::releasePages(std::uint32_t first, std::uint32_t pages) {
    pagesHeld -= pages;
    pageMap[first] = 0;
    char* at = base + bytesOf(first);
    if (pages >= adviseFrom) {
        // The range stays mapped and writable, but its contents are dropped. The test is on the
        // pages freed now, before any joining.
        madvise(at, bytesOf(pages), MADV_DONTNEED);
    }
    hide(at, bytesOf(pages));
    // The list is sorted by first page and no two runs touch, which this search and the joins keep
    // up. With runs 0-3 and 6-7 free, releasing 4-5 joins both sides into one run of 8 pages.
    const auto after = std::lower_bound(freeRuns.begin(), freeRuns.end(), first,
                                        [](const Run& r, std::uint32_t p) { return r.first < p; });
    const bool joinsBefore =
        after != freeRuns.begin() && std::prev(after)->first + std::prev(after)->pages == first;
    const bool joinsAfter = after != freeRuns.end() && first + pages == after->first;
    if (joinsBefore && joinsAfter) {
        std::prev(after)->pages += pages + after->pages;
        freeRuns.erase(after);
    } else if (joinsBefore) {
        std::prev(after)->pages += pages;
    } else if (joinsAfter) {
        after->first = first;
        after->pages += pages;
    } else {
        freeRuns.insert(after, Run{first, pages});
    }
}

void* Region::allocateSmall(int sizeClass) {
    // The head of the class's list of slabs with room, or 0 when a new slab must be made.
    std::uint32_t number = partial[static_cast<std::size_t>(sizeClass)];
    if (number == 0) {
        const std::uint32_t pages = slabPages(sizeClass);
        void* at = allocatePages(pages);
        if (at == nullptr) {
            return nullptr;
        }
        if (unusedSlabs.empty()) {
            slabs.emplace_back();
            unusedSlabs.push_back(static_cast<std::uint32_t>(slabs.size()));
        }
        number = unusedSlabs.back();
        unusedSlabs.pop_back();
        Slab& made = slabs[number - 1];
        // A reused number still has its last slab's fields, so all are reset.
        made = Slab{};
        made.first = static_cast<std::uint32_t>(offsetOf(at) / pageSize);
        made.sizeClass = static_cast<std::uint16_t>(sizeClass);
        made.capacity = static_cast<std::uint16_t>(pages * pageSize / sizeOfClass(sizeClass));
        made.fresh = made.capacity;
        for (std::uint32_t p = 0; p < pages; ++p) {
            // Replaces the run label, and fills every page, since a block may start in any page of
            // the slab.
            pageMap[made.first + p] = number;
        }
        // allocatePages opened the whole run to the sanitizer; it is closed again so that each
        // block opens only when handed out.
        hide(at, bytesOf(pages));
        partial[static_cast<std::size_t>(sizeClass)] = number;
    }
    Slab& slab = slabs[number - 1];
    const std::size_t size = sizeOfClass(sizeClass);
    void* block = nullptr;
    if (slab.given != nullptr) {
        block = slab.given;
        show(block, size);
        void* next = nullptr;
        std::memcpy(static_cast<void*>(&next), block, sizeof next);
        slab.given = next;
    } else {
        // Fresh blocks go out in address order: with capacity 256 and fresh 255, the next is block
        // 1, 16 bytes in for the smallest class.
        block = base + bytesOf(slab.first) +
                static_cast<std::size_t>(slab.capacity - slab.fresh) * size;
        --slab.fresh;
        show(block, size);
    }
    ++slab.live;
    if (slab.live == slab.capacity) {  // full: out of its class's list
        // The slab is the list's head, as blocks are taken only from there, so no previous slab
        // needs relinking.
        partial[static_cast<std::size_t>(sizeClass)] = slab.next;
        if (slab.next != 0) {
            slabs[slab.next - 1].previous = 0;
        }
        slab.next = 0;
    }
    return block;
}

void Region::releaseSmall(std::uint32_t number, void* block) {
    Slab& slab = slabs[number - 1];
    const auto sizeClass = static_cast<std::size_t>(slab.sizeClass);
    // Read before live drops, as a full slab is in no list and must be put back in one.
    const bool wasFull = slab.live == slab.capacity;
    // The link is stored in the block itself, which the smallest class of 16 bytes has room for.
    // It is left readable while the rest is hidden.
    std::memcpy(block, static_cast<const void*>(&slab.given), sizeof slab.given);
    hide(static_cast<char*>(block) + sizeof slab.given,
         sizeOfClass(slab.sizeClass) - sizeof slab.given);
    slab.given = block;
    --slab.live;
    if (wasFull) {  // room again: first in its class's list
        slab.previous = 0;
        slab.next = partial[sizeClass];
        if (slab.next != 0) {
            slabs[slab.next - 1].previous = number;
        }
        partial[sizeClass] = number;
    }
    // An empty slab gives its pages back, unless it is its class's only one
    // with room: one block coming and going must not take a slab each time.
    if (slab.live == 0 && !(partial[sizeClass] == number && slab.next == 0)) {
        if (slab.previous != 0) {
            slabs[slab.previous - 1].next = slab.next;
        } else {
            partial[sizeClass] = slab.next;
        }
        if (slab.next != 0) {
            slabs[slab.next - 1].previous = slab.previous;
        }
        const std::uint32_t pages = slabPages(slab.sizeClass);
        // Starts at 1 because releasePages clears the first page's entry. Free pages thus all hold
        // 0.
        for (std::uint32_t p = 1; p < pages; ++p) {
            pageMap[slab.first + p] = 0;
        }
        releasePages(slab.first, pages);
        unusedSlabs.push_back(number);
    }
}

std::size_t Region::blockSize(const void* block) const {
    // Gives the room in the block, not the size asked for: a request of 300 bytes reports 320. The
    // block must be one handed out by this region and not yet released.
    const std::uint32_t entry = pageMap[offsetOf(block) / pageSize];
    if ((entry & runFlag) != 0) {
        return bytesOf(entry & ~runFlag);
    }
    return sizeOfClass(slabs[entry - 1].sizeClass);
}

void* Region::resize(void* block, std::size_t newSize) {
    if (block == nullptr) {
        // A size of 0 still yields a block, of 16 bytes; resize never acts as a release.
        return newSize <= largestSlabbed ? allocateSmall(classOf(newSize))
                                         : allocatePages(pagesFor(newSize));
    }
    const std::size_t oldSize = blockSize(block);
    const std::uint32_t entry = pageMap[offsetOf(block) / pageSize];
    if (newSize <= oldSize) {
        if ((entry & runFlag) == 0) {
            return block;  // a slab's block stays where it is
        }
        const auto first = static_cast<std::uint32_t>(offsetOf(block) / pageSize);
        const std::uint32_t pages = entry & ~runFlag;
        if (newSize <= largestSlabbed) {
            // Moving a shrunken run into a slab frees its pages. If no slab block can be had, the
            // run is cut down in place instead, so shrinking never returns null.
            void* moved = allocateSmall(classOf(newSize));
            if (moved != nullptr) {
                std::memcpy(moved, block, newSize);
                release(block);
                return moved;
            }
        }
        // At least one page stays, even for size 0, because the block still lives there. Cutting
        // 10 pages to 9000 bytes keeps 3 and gives back 7.
        const std::uint32_t kept = std::max<std::uint32_t>(pagesFor(newSize), 1);
        if (kept < pages) {
            pageMap[first] = runFlag | kept;
            releasePages(first + kept, pages - kept);
        }
        return block;
    }
    void* moved = newSize <= largestSlabbed ? allocateSmall(classOf(newSize))
                                            : allocatePages(pagesFor(newSize));
    // The old block is untouched on failure. Both blocks are held during the copy, so growing
    // needs room under the cap for the new one on top of the old.
    if (moved == nullptr) {
        return nullptr;
    }
    std::memcpy(moved, block, oldSize);
    release(block);
    return moved;
}

void Region::release(void* block) {
    // The block must be the start of a live one from this region, not null, since its page's entry
    // alone decides how it is given back.
    const auto page = static_cast<std::uint32_t>(offsetOf(block) / pageSize);
    const std::uint32_t entry = pageMap[page];
    if ((entry & runFlag) != 0) {
        releasePages(page, entry & ~runFlag);
    } else {
        releaseSmall(entry, block);
    }
}

}  // namespace script
