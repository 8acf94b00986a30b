// A document's font selector: turns a CSS font description (families,
// style, weight, size, letter spacing) into a Font, caching fonts by their
// description and face lists by families, style and weight. System lookups
// go through the view's platform selector and cache, shared by every
// document of the view.
#pragma once

#include "platform/canvas/font/PlatformFontSelector.h"

namespace Quendril {

class FontImplCairo;

class FontSelector : public Collected {
public:
    FontSelector(PlatformFontSelector*, PlatformFontCache*);
    virtual ~FontSelector() = default;

    // The font for the description; never null. Families are lower-cased;
    // the view's default family always ends the face list (when no face at
    // all can be found the list may be empty, and text measures as spaces).
    FontImplCairo* loadFont(String* const* families, size_t count, uint8_t style, uint8_t weight,
        int kind, float size, float letterSpacing);
    // One system lookup, remembering families without a font.
    FontFace* faceForFamily(
        const std::string& family, bool isGeneric, uint8_t style, uint8_t weight);
    // Drops every cached font and face list whose key holds the family.
    void purgeFamily(const std::string& family);

    // The cache keys: "<families>@s:<size>@ls:<spacing>@s:<style>@w:<weight>@k:<kind>"
    // (sizes and spacing as a stream writes them, so 14.6 and 15.4 differ)
    // and "<families>@s:<style>@w:<weight>".
    static std::string fontKey(const std::string& families, float size, float letterSpacing,
        uint8_t style, uint8_t weight, int kind);
    static std::string faceListKey(const std::string& families, uint8_t style, uint8_t weight);
    // A family in UTF-8, ASCII letters lower-cased.
    static std::string foldFamily(String*);

    PlatformFontSelector* platformFontSelector() const { return m_platformFontSelector; }
    PlatformFontCache* platformFontCache() const { return m_platformFontCache; }

private:
    static void finalize(void* object, void*);
    FontFace* defaultFace(uint8_t style, uint8_t weight);

    PlatformFontSelector* m_platformFontSelector;
    PlatformFontCache* m_platformFontCache;
    GCStringMap<FontFaceList*> m_faceListCache;
    GCStringMap<FontImplCairo*> m_fontCache;
};

} // namespace Quendril
