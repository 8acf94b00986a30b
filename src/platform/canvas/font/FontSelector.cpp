/*
 * Resolves a font description in stages. loadFont folds the family names, looks for a finished
 * font under the full key, then for a face list under the key without size, spacing and kind, and
 * only then resolves the families one by one. A family goes to the view's shared cache and the
 * system lookup, and when these give no face, to the document's web font source; the default face
 * closes the list. Fonts and face lists belong to one selector, while system hits and misses are
 * shared through the platform cache.
 */
#include "platform/canvas/font/FontSelector.h"

#include "platform/canvas/font/FontImplCairo.h"
#include "platform/logging/Logging.h"
#include "platform/text/String.h"

#include <charconv>
#include <cmath>

namespace Quendril {

namespace {

// Style and weight become one letter each, counted from 'a': "arial" with style 0 and weight 4
// gives "arial@s:a@w:e". The shared face map and, through faceListKey, the face lists use this
// form.
std::string familyKey(const std::string& name, uint8_t style, uint8_t weight)
{
    std::string key = name;
    key += "@s:";
    key += static_cast<char>('a' + style);
    key += "@w:";
    key += static_cast<char>('a' + weight);
    return key;
}

} // namespace

FontSelector::FontSelector(PlatformFontSelector* platformSelector, PlatformFontCache* platformCache)
    : m_platformFontSelector(platformSelector)
    , m_platformFontCache(platformCache)
{
    m_faceListCache.max_load_factor(0.5f);
    m_fontCache.max_load_factor(0.5f);
    // The collector does not run C++ destructors by itself; the finalizer calls the destructor so
    // that what the members hold outside the collected heap is released.
    GC_register_finalizer_no_order(this, &FontSelector::finalize, nullptr, nullptr, nullptr);
}

void FontSelector::finalize(void* object, void*)
{
    static_cast<FontSelector*>(object)->~FontSelector();
}

std::string FontSelector::foldFamily(String* family)
{
    std::string name = family ? family->toUTF8String() : std::string();
    for (char& c : name) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return name;
}

std::string FontSelector::fontKey(const std::string& families, float size, float letterSpacing,
    uint8_t style, uint8_t weight, int kind)
{
    // Six significant digits, as a stream writes a number by default (and
    // in any locale): every style asks for its font, so no stream is made.
    auto appendNumber = [](std::string& key, float value) {
        char digits[32];
        std::to_chars_result written
            = std::to_chars(digits, digits + sizeof(digits), static_cast<double>(value), std::chars_format::general, 6);
        key.append(digits, written.ptr);
    };
    // For "arial" at size 14.6 with spacing 0, style 0, weight 4 and kind 0 the key is
    // "arial@s:14.6@ls:0@s:a@w:e@k:a".
    std::string key;
    key.reserve(families.size() + 40);
    key += families;
    key += "@s:";
    appendNumber(key, size);
    key += "@ls:";
    appendNumber(key, letterSpacing);
    key += "@s:";
    key += static_cast<char>('a' + style);
    key += "@w:";
    key += static_cast<char>('a' + weight);
    key += "@k:";
    key += static_cast<char>('a' + kind);
    return key;
}

std::string FontSelector::faceListKey(const std::string& families, uint8_t style, uint8_t weight)
{
    return familyKey(families, style, weight);
}

FontFace* FontSelector::faceForFamily(
    const std::string& family, bool isGeneric, uint8_t style, uint8_t weight)
{
    if (m_platformFontCache->familiesWithoutFont.count(family))
        return nullptr;
    std::string path = m_platformFontSelector->findFontFile(family, isGeneric, style, weight);
    if (path.empty()) {
        m_platformFontCache->familiesWithoutFont.insert(family);
        return nullptr;
    }
    return m_platformFontSelector->loadFontFace(path);
}

// The default family's face. Without one (a broken installation), any
// sans-serif face stands in; without that, the font has no default face.
FontFace* FontSelector::defaultFace(uint8_t style, uint8_t weight)
{
    const std::string& name = m_platformFontSelector->defaultFamily();
    std::string key = familyKey(name, style, weight);
    // A recorded null does not count here: loadFont may have stored it for the same key after a
    // failed family lookup, and the default face still has to be searched for.
    auto found = m_platformFontCache->faceByKey.find(key);
    if (found != m_platformFontCache->faceByKey.end() && found->second)
        return found->second;
    FontFace* face = nullptr;
    for (const std::string& family : { name, std::string("sans-serif") }) {
        std::string path
            = m_platformFontSelector->findFontFile(family, isGenericFamily(family), style, weight);
        face = path.empty() ? nullptr : m_platformFontSelector->loadFontFace(path);
        if (face)
            break;
        QUENDRIL_LOG_ERROR("no face for the default font family %s", family.c_str());
    }
    // The face is stored under the default family's key even when sans-serif supplied it, so later
    // calls skip the search. A failure is not stored, and the next call tries again.
    if (face)
        m_platformFontCache->faceByKey[key] = face;
    return face;
}

FontImplCairo* FontSelector::loadFont(String* const* families, size_t count, uint8_t style,
    uint8_t weight, int kind, float size, float letterSpacing)
{
    std::vector<std::string> names;
    std::string folded;
    for (size_t i = 0; i < count; ++i) {
        names.push_back(foldFamily(families[i]));
        folded += names.back();
    }
    std::string key = fontKey(folded, size, letterSpacing, style, weight, kind);
    auto cached = m_fontCache.find(key);
    if (cached != m_fontCache.end())
        return cached->second;

    auto* font = new FontImplCairo(this);
    font->style = style;
    font->weight = weight;
    font->size = clampedFontSize(size);
    font->letterSpacing = letterSpacing;
    std::string listKey = faceListKey(folded, style, weight);
    auto list = m_faceListCache.find(listKey);
    if (list != m_faceListCache.end()) {
        font->faces = list->second;
        // The font measures the space itself, so its faces, size and letter spacing must be set
        // first. Raw layout units are 1/64 px: a raw width of 256 becomes 4.
        font->spaceWidth = static_cast<float>(font->textWidth(*String::fromASCII(" ")).raw()) / 64;
        // Kept as the other new fonts are: the next style asking for this
        // size takes it (with the widths it has measured) instead of
        // making one more.
        m_fontCache[key] = font;
        return font;
    }

    auto* faces = new FontFaceList;
    font->faces = faces;
    for (const std::string& name : names) {
        std::string faceKey = familyKey(name, style, weight);
        // A recorded null is a hit as well: the system is not searched again, but the web font
        // source below still gets its turn.
        auto recorded = m_platformFontCache->faceByKey.find(faceKey);
        FontFace* face = nullptr;
        if (recorded != m_platformFontCache->faceByKey.end()) {
            face = recorded->second;
        } else {
            face = faceForFamily(name, isGenericFamily(name), style, weight);
            m_platformFontCache->faceByKey[faceKey] = face;
        }
        // A web face goes into this document's list only and is not written to faceByKey, which
        // the other documents of the view read.
        if (!face && m_webFontSource)
            face = webFontFace(name, style, weight, *faces);
        if (face)
            faces->items.push_back(face);
    }
    if (FontFace* face = defaultFace(style, weight))
        faces->items.push_back(face);
    m_faceListCache[listKey] = faces;
    font->spaceWidth = static_cast<float>(font->textWidth(*String::fromASCII(" ")).raw()) / 64;
    m_fontCache[key] = font;
    return font;
}

FontFace* FontSelector::webFontFace(const std::string& name, uint8_t style, uint8_t weight, FontFaceList& faces)
{
    WebFontSource::Match match = m_webFontSource->matchWebFont(name, style, weight);
    switch (match.kind) {
    case WebFontSource::Match::Local: {
        auto found = m_localFaceCache.find(match.localName);
        if (found != m_localFaceCache.end())
            return found->second;
        FontFace* face = faceForFamily(match.localName, isGenericFamily(name), style, weight);
        m_localFaceCache[match.localName] = face;
        return face;
    }
    case WebFontSource::Match::Downloaded:
        if (match.face)
            return match.face;
        // The index is the place the first loading font would take among the faces found so far.
        // With one face already listed it becomes 1, and later pending families leave it alone.
        if (match.pending && faces.firstPendingIndex == SIZE_MAX)
            faces.firstPendingIndex = faces.items.size();
        return nullptr;
    default:
        return nullptr;
    }
}

void FontSelector::purgeFamily(const std::string& family)
{
    // The match is a substring test on the key, so purging "arial" also drops entries for "arial
    // black", and an empty name drops everything. The name must be folded the way the keys are.
    // The view's shared faceByKey is left as it is, and fonts already handed out keep their faces.
    auto purge = [&family](auto& map) {
        for (auto entry = map.begin(); entry != map.end();) {
            if (entry->first.find(family) != std::string::npos)
                entry = map.erase(entry);
            else
                ++entry;
        }
    };
    purge(m_faceListCache);
    purge(m_fontCache);
    purge(m_localFaceCache);
}

} // namespace Quendril
