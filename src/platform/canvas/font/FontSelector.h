// A document's font selector: turns a CSS font description (families,
// style, weight, size, letter spacing) into a Font, caching fonts by their
// description and face lists by families, style and weight. System lookups
// go through the view's platform selector and cache, shared by every
// document of the view.
#pragma once

#include "platform/canvas/font/PlatformFontSelector.h"

namespace Quendril {

class FontImplCairo;

// The faces of a document's @font-face rules, which the selector asks for a
// family that no system font answers.
class WebFontSource {
public:
    struct Match {
        enum Kind { None, Local, Downloaded } kind { None };
        // Local: the font name, lower-cased.
        std::string localName;
        // Downloaded: the face once it has arrived.
        FontFace* face { nullptr };
        // Downloaded: still loading (its download has been asked for).
        bool pending { false };
    };
    virtual ~WebFontSource() = default;
    // The best rule for the family (lower-cased UTF-8), style and weight.
    virtual Match matchWebFont(const std::string& family, uint8_t style, uint8_t weight) = 0;
};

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
    // The document's @font-face rules; null for none. The source must live
    // as long as the selector (the document holds both).
    void setWebFontSource(WebFontSource* source) { m_webFontSource = source; }
    PlatformFontCache* platformFontCache() const { return m_platformFontCache; }

private:
    static void finalize(void* object, void*);
    FontFace* defaultFace(uint8_t style, uint8_t weight);
    // The face of the family's best @font-face rule; records in faces where
    // a font still loading belongs.
    FontFace* webFontFace(const std::string& name, uint8_t style, uint8_t weight, FontFaceList& faces);

    PlatformFontSelector* m_platformFontSelector;
    PlatformFontCache* m_platformFontCache;
    GCStringMap<FontFaceList*> m_faceListCache;
    GCStringMap<FontImplCairo*> m_fontCache;
    // Faces of local() sources by their lower-cased name.
    GCStringMap<FontFace*> m_localFaceCache;
    WebFontSource* m_webFontSource { nullptr };
};

} // namespace Quendril
