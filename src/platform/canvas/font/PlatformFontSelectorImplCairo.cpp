/*
 * Asks fontconfig for font files and keeps one face per file path. A family search builds a
 * pattern, lets match substitute and rank it, and then decides whether the result really stands
 * for the family, because fontconfig answers with its nearest font even for a name it lacks. The
 * per-character search takes the nearest font without that family test. In both searches an empty
 * path means no font. The constructor and finalizer of the shared font cache live here too.
 */
#include "platform/canvas/font/PlatformFontSelectorImplCairo.h"

#include <fontconfig/fontconfig.h>

#include <atomic>

namespace Quendril {

namespace {

// Counts the fallback searches of all selectors in the process, including those that find nothing.
std::atomic<size_t> fallbackQueries { 0 };

std::string lowerASCII(const char* text)
{
    // A std::string must not be built from a null pointer, and a name stays null when the matched
    // pattern lacks it.
    std::string lowered(text ? text : "");
    for (char& c : lowered) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return lowered;
}

// The first file of fontconfig's best match for the pattern (substituted
// first); "" when there is none. Destroys nothing it was given.
FcPattern* match(FcPattern* pattern)
{
    // Both calls change the pattern in place, and findFontFile later reads the added families from
    // it. The returned pattern is a new one that the caller destroys.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    return FcFontMatch(nullptr, pattern, &result);
}

// Whether the substituted pattern binds the family strongly: the family asked
// for or a metric-compatible font the configuration declares to be the same
// family ("Liberation Mono" for "Courier New"). Fallbacks appended for a
// family the system lacks are bound weakly and do not count.
// The family asked for is compared by the caller, byte for byte, and skipped.
bool isStrongAlias(FcPattern* substituted, const std::string& family, const std::string& lowerMatched)
{
    for (int i = 0;; ++i) {
        FcValue value;
        FcValueBinding binding;
        // The loop ends here once i passes the last family. The value still belongs to the pattern
        // and must not be freed.
        if (FcPatternGetWithBinding(substituted, FC_FAMILY, i, &value, &binding) != FcResultMatch)
            return false;
        if (binding != FcValueBindingStrong || value.type != FcTypeString)
            continue;
        const char* name = reinterpret_cast<const char*>(value.u.s);
        // For "courier new", a strongly bound "Liberation Mono" equals the matched "liberation
        // mono" once lowered, so the font is accepted.
        if (family != name && lowerASCII(name) == lowerMatched)
            return true;
    }
}

std::string fileOf(FcPattern* matched)
{
    FcChar8* file = nullptr;
    if (FcPatternGetString(matched, FC_FILE, 0, &file) != FcResultMatch || !file)
        return std::string();
    // The string belongs to the matched pattern, so it is copied before the caller destroys that
    // pattern.
    return reinterpret_cast<const char*>(file);
}

} // namespace

PlatformFontCache::PlatformFontCache()
{
    faceByKey.max_load_factor(0.5f);
    GC_register_finalizer_no_order(this, &PlatformFontCache::finalize, nullptr, nullptr, nullptr);
}

void PlatformFontCache::finalize(void* object, void*)
{
    static_cast<PlatformFontCache*>(object)->~PlatformFontCache();
}

PlatformFontSelectorImplCairo::PlatformFontSelectorImplCairo(const std::string& defaultFamily)
    : m_defaultFamily(defaultFamily)
{
    m_faceByPath.max_load_factor(0.5f);
    FontFaceImplCairo::library();
    GC_register_finalizer_no_order(
        this, &PlatformFontSelectorImplCairo::finalize, nullptr, nullptr, nullptr);
}

void PlatformFontSelectorImplCairo::finalize(void* object, void*)
{
    static_cast<PlatformFontSelectorImplCairo*>(object)->~PlatformFontSelectorImplCairo();
}

int PlatformFontSelectorImplCairo::fontconfigSlant(uint8_t style)
{
    return style == 1 ? FC_SLANT_ITALIC : style == 2 ? FC_SLANT_OBLIQUE : FC_SLANT_ROMAN;
}

int PlatformFontSelectorImplCairo::fontconfigWeight(uint8_t weight)
{
    // Index 0 is weight 1: weight 4 gives 80 and weight 7 gives 200. Anything outside 1 to 9 gets
    // 100, the same as weight 5.
    static const int weights[] = { 0, 40, 50, 80, 100, 180, 200, 205, 215 };
    return weight >= 1 && weight <= 9 ? weights[weight - 1] : 100;
}

size_t PlatformFontSelectorImplCairo::fallbackQueryCount() { return fallbackQueries.load(); }

std::string PlatformFontSelectorImplCairo::findFontFile(
    const std::string& family, bool isGeneric, uint8_t style, uint8_t weight)
{
    FcPattern* pattern = FcPatternCreate();
    if (!pattern)
        return std::string();
    if (!FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()))
        || !FcPatternAddInteger(pattern, FC_SLANT, fontconfigSlant(style))
        || !FcPatternAddInteger(pattern, FC_WEIGHT, fontconfigWeight(weight))) {
        FcPatternDestroy(pattern);
        return std::string();
    }
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcPattern* matched = match(pattern);
    if (!matched) {
        FcPatternDestroy(pattern);
        return std::string();
    }
    FcChar8* matchedFamily = nullptr;
    FcChar8* matchedFullName = nullptr;
    FcPatternGetString(matched, FC_FAMILY, 0, &matchedFamily);
    if (FcPatternGetString(matched, FC_FULLNAME, 0, &matchedFullName) != FcResultMatch)
        matchedFullName = matchedFamily;
    std::string matchedName = lowerASCII(reinterpret_cast<const char*>(matchedFamily));
    // The generic and default families take whatever fontconfig gives. Any other name must come in
    // lower-cased and has to equal the matched family or full name, or be a strong alias;
    // otherwise the path is empty and loadFont moves on to its next source.
    bool accepted = isGeneric || family == m_defaultFamily || family == matchedName
        || family == lowerASCII(reinterpret_cast<const char*>(matchedFullName))
        || isStrongAlias(pattern, family, matchedName);
    std::string file = accepted ? fileOf(matched) : std::string();
    FcPatternDestroy(matched);
    FcPatternDestroy(pattern);
    return file;
}

FontFace* PlatformFontSelectorImplCairo::loadFontFace(const std::string& path)
{
    auto found = m_faceByPath.find(path);
    if (found != m_faceByPath.end())
        return found->second;
    // A file that does not open gives no face (and is asked again later).
    FontFaceImplCairo* face = FontFaceImplCairo::createFromFile(path);
    if (face)
        m_faceByPath.emplace(path, face);
    return face;
}

std::string PlatformFontSelectorImplCairo::findFallbackFontFile(
    char32_t c, uint8_t style, uint8_t weight)
{
    ++fallbackQueries;
    FcPattern* pattern = FcPatternCreate();
    if (!pattern)
        return std::string();
    if (!FcPatternAddInteger(pattern, FC_SLANT, fontconfigSlant(style))
        || !FcPatternAddInteger(pattern, FC_WEIGHT, fontconfigWeight(weight))) {
        FcPatternDestroy(pattern);
        return std::string();
    }
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    if (FcCharSet* characters = FcCharSetCreate()) {
        FcCharSetAddChar(characters, c);
        FcPatternAddCharSet(pattern, FC_CHARSET, characters);
        // The pattern holds its own reference to the set, so giving up this one leaves the pattern
        // intact.
        FcCharSetDestroy(characters);
    }
    if (!FcPatternAddString(
            pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(m_defaultFamily.c_str()))) {
        FcPatternDestroy(pattern);
        return std::string();
    }
    FcPattern* matched = match(pattern);
    if (!matched) {
        // Deleting the property removes the default family together with the families substitution
        // added, so the second match starts from character, slant and weight.
        FcPatternDel(pattern, FC_FAMILY);
        matched = match(pattern);
    }
    FcPatternDestroy(pattern);
    if (!matched)
        return std::string();
    std::string file = fileOf(matched);
    FcPatternDestroy(matched);
    return file;
}

void PlatformFontSelectorImplCairo::clearCache()
{
    // The faces themselves stay in the map, so pointers held by face lists remain valid.
    for (auto& entry : m_faceByPath)
        entry.second->clearCache();
}

} // namespace Quendril
