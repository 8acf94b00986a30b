#include "heap/FreshPages.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

using Kestrone::FreshPages;

constexpr size_t pageBytes = 4096;

void* plainFill(void* destination, int value, size_t length) { return memset(destination, value, length); }

bool isResident(const unsigned char* page)
{
    unsigned char residency = 0;
    EXPECT_EQ(mincore(const_cast<unsigned char*>(page), pageBytes, &residency), 0);
    return residency & 1;
}

struct Session {
    Session() { FreshPages::begin(); }
    ~Session() { FreshPages::end(); }
};

// A clear over a noted anonymous mapping zeroes every byte of the range and
// none outside it, and leaves the pages nothing had touched untouched: the
// partial pages at the range's ends too, when untouched.
TEST(FreshPages, ClearLeavesUntouchedPagesOfNotedMappings)
{
    Session session;
    if (!FreshPages::isActive())
        GTEST_SKIP() << "no page map";
    struct Case {
        const char* name;
        // Per page: 'x' written before the clear, '.' untouched.
        const char* pages;
        size_t begin; // bytes into the mapping
        size_t end;
    };
    static const Case cases[] = {
        { "whole pages", "x..x.x", 0, 6 * pageBytes },
        { "partial touched ends", "x....x", 100, 6 * pageBytes - 100 },
        { "partial untouched ends", ".xx...", 100, 6 * pageBytes - 100 },
        { "all untouched", "......", 8, 5 * pageBytes + 8 },
        { "all touched", "xxxxxx", pageBytes / 2, 5 * pageBytes },
        { "more pages than one page-map read", nullptr, 3, 70 * pageBytes - 3 },
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        size_t count = test.pages ? strlen(test.pages) : 70;
        std::string pages = test.pages ? test.pages : std::string(count, '.');
        if (!test.pages) {
            pages[0] = pages[63] = pages[64] = pages[69] = 'x';
        }
        size_t length = count * pageBytes;
        void* mapped = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        ASSERT_NE(mapped, MAP_FAILED);
        FreshPages::noteMapped(mapped, length, MAP_PRIVATE | MAP_ANONYMOUS);
        auto* memory = static_cast<unsigned char*>(mapped);
        for (size_t i = 0; i < count; i++) {
            if (pages[i] == 'x')
                memset(memory + i * pageBytes, 0x5a, pageBytes);
        }
        FreshPages::clear(memory + test.begin, test.end - test.begin, plainFill);
        for (size_t i = 0; i < count; i++) {
            EXPECT_EQ(isResident(memory + i * pageBytes), pages[i] == 'x') << "page " << i;
            for (size_t j = i * pageBytes; j < (i + 1) * pageBytes; j++) {
                bool cleared = j >= test.begin && j < test.end;
                unsigned char expected = pages[i] == 'x' && !cleared ? 0x5a : 0;
                if (memory[j] != expected) {
                    ADD_FAILURE() << "byte " << j << " is " << int(memory[j]);
                    break;
                }
            }
        }
        munmap(mapped, length);
        FreshPages::noteUnmapped(mapped, length);
    }
}

// The mappings noted while starting keep their notes after end(): a clear
// there still leaves the untouched pages alone (the collector clears its
// black-list tables in every collection), while memory mapped after end()
// is filled throughout, and begin() forgets the old notes.
TEST(FreshPages, NotesMadeWhileStartingOutlastTheStart)
{
    FreshPages::begin();
    if (!FreshPages::isActive())
        GTEST_SKIP() << "no page map";
    constexpr size_t length = 4 * pageBytes;
    auto map = [] {
        void* mapped = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        EXPECT_NE(mapped, MAP_FAILED);
        FreshPages::noteMapped(mapped, length, MAP_PRIVATE | MAP_ANONYMOUS);
        return static_cast<unsigned char*>(mapped);
    };
    unsigned char* early = map();
    FreshPages::end();
    EXPECT_FALSE(FreshPages::isActive());
    unsigned char* late = map();
    early[pageBytes] = 7;
    FreshPages::clear(early, length, plainFill);
    FreshPages::clear(late, length, plainFill);
    for (size_t i = 0; i < length / pageBytes; i++) {
        EXPECT_EQ(isResident(early + i * pageBytes), i == 1) << "page " << i;
        EXPECT_TRUE(isResident(late + i * pageBytes)) << "page " << i;
    }
    EXPECT_EQ(early[pageBytes], 0);
    // A fresh mapping laid over the noted one (how the collector gives
    // blocks back) reads as zero and keeps the note.
    ASSERT_NE(mmap(early, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0), MAP_FAILED);
    FreshPages::noteMapped(early, length, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED);
    FreshPages::clear(early, length, plainFill);
    EXPECT_FALSE(isResident(early + pageBytes));
    // Once unmapped, its place is no longer vouched for.
    munmap(early, length);
    FreshPages::noteUnmapped(early, length);
    unsigned char* again = static_cast<unsigned char*>(
        mmap(early, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0));
    ASSERT_EQ(again, early);
    FreshPages::clear(again, length, plainFill);
    EXPECT_TRUE(isResident(again + pageBytes));
    munmap(again, length);
    munmap(late, length);
    // A new start forgets what the last one noted.
    FreshPages::begin();
    unsigned char* noted = map();
    FreshPages::end();
    FreshPages::begin();
    FreshPages::clear(noted, length, plainFill);
    FreshPages::end();
    EXPECT_TRUE(isResident(noted + pageBytes));
    munmap(noted, length);
    FreshPages::noteUnmapped(noted, length);
}

// Memory the clear cannot vouch for is filled throughout: a mapping of a
// file (whose untouched pages read the file), a mapping not noted, one noted
// before begin() or after end(), and one unmapped since it was noted.
TEST(FreshPages, ClearFillsWhatIsNotFreshAnonymousMemory)
{
    char path[] = "/tmp/fresh-pages-XXXXXX";
    int file = mkstemp(path);
    ASSERT_GE(file, 0);
    unlink(path);
    constexpr size_t length = 4 * pageBytes;
    std::string contents(length, 'f');
    ASSERT_EQ(write(file, contents.data(), length), static_cast<ssize_t>(length));

    enum class Setup { File, NotNoted, NotedBeforeBegin, NotedAfterEnd, Unmapped };
    for (Setup setup : { Setup::File, Setup::NotNoted, Setup::NotedBeforeBegin, Setup::NotedAfterEnd, Setup::Unmapped }) {
        SCOPED_TRACE(static_cast<int>(setup));
        bool fromFile = setup == Setup::File;
        int flags = MAP_PRIVATE | (fromFile ? 0 : MAP_ANONYMOUS);
        void* mapped = mmap(nullptr, length, PROT_READ | PROT_WRITE, flags, fromFile ? file : -1, 0);
        ASSERT_NE(mapped, MAP_FAILED);
        if (setup == Setup::NotedBeforeBegin)
            FreshPages::noteMapped(mapped, length, flags);
        FreshPages::begin();
        if (setup == Setup::File || setup == Setup::Unmapped)
            FreshPages::noteMapped(mapped, length, flags);
        if (setup == Setup::Unmapped) {
            // Another mapping took the place of the noted one's first page.
            FreshPages::noteUnmapped(mapped, pageBytes);
        }
        if (setup == Setup::NotedAfterEnd) {
            FreshPages::end();
            FreshPages::noteMapped(mapped, length, flags);
            FreshPages::begin();
        }
        auto* memory = static_cast<unsigned char*>(mapped);
        FreshPages::clear(memory, length, plainFill);
        FreshPages::end();
        for (size_t i = 0; i < length / pageBytes; i++)
            EXPECT_TRUE(isResident(memory + i * pageBytes)) << "page " << i;
        for (size_t j = 0; j < length; j++) {
            if (memory[j]) {
                ADD_FAILURE() << "byte " << j << " is " << int(memory[j]);
                break;
            }
        }
        munmap(mapped, length);
    }
    close(file);
}

} // namespace
