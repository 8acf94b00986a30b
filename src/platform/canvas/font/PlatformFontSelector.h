// What a web view keeps of system fonts: the platform selector (family to
// font file, file to face) and the platform cache that every document of the
// view shares (families without a font, faces by family key, per-block
// fallback faces).
#pragma once

#include "platform/canvas/font/Font.h"

#include "platform/memory/GCAllocator.h"

#include <gc/gc_allocator.h>
#include <tsl/robin_map.h>

#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace Quendril {

class PlatformFontSelector : public Collected {
public:
    virtual ~PlatformFontSelector() = default;
    // The file of the family's best match, or "" when there is none.
    virtual std::string findFontFile(
        const std::string&, bool /*isGeneric*/, uint8_t /*style*/, uint8_t /*weight*/)
    {
        return std::string();
    }
    // The face of a font file (one per file), or null.
    virtual FontFace* loadFontFace(const std::string&) { return nullptr; }
    // The file of a font that has the character, near the style and weight,
    // or "" (the per-character fallback).
    virtual std::string findFallbackFontFile(char32_t, uint8_t /*style*/, uint8_t /*weight*/)
    {
        return std::string();
    }
    // Closes every face (idle handling); they reopen on their next use.
    virtual void clearCache() { }
    // The view's default font family, which ends every font's face list.
    virtual const std::string& defaultFamily() const = 0;
};

struct FallbackFaceEntry {
    uint8_t weight;
    uint8_t style;
    FontFace* face;
    int32_t block;
};

template <typename Value>
using GCStringMap = tsl::robin_map<std::string, Value, std::hash<std::string>,
    std::equal_to<std::string>, GCAllocator<std::pair<std::string, Value>>>;

class PlatformFontCache : public Collected {
public:
    PlatformFontCache();
    virtual ~PlatformFontCache() = default;

    std::unordered_set<std::string> familiesWithoutFont;
    // Faces by family key (family@s:<style>@w:<weight>); null records a miss.
    GCStringMap<FontFace*> faceByKey;
    std::vector<FallbackFaceEntry, gc_allocator<FallbackFaceEntry>> fallbackFaces;
    // Characters the block's fallback face lacks, by weight, style and
    // character: the face a query found for each, or null when none has it.
    std::unordered_map<uint64_t, FontFace*, std::hash<uint64_t>, std::equal_to<uint64_t>,
        gc_allocator<std::pair<const uint64_t, FontFace*>>>
        fallbackByCharacter;

private:
    static void finalize(void* object, void*);
};

} // namespace Quendril
