// A document's web fonts: the table of its @font-face rules (one entry per
// distinct family, style, weight and source) and the font resources made for
// their url() sources. The document's font selector asks it for families no
// system font answers; the first such use of a rule starts its download.
#pragma once

#include "platform/canvas/font/FontSelector.h"
#include "platform/memory/Collected.h"
#include "platform/memory/GCAllocator.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Quendril {

class CSSStyleDeclaration;
class Document;
class FontResource;
class ResourceURL;
class String;

struct FontFaceEntry {
    // 1 for a local() source, 0 for a downloaded one.
    uint8_t isLocal;
    uint8_t hasFontStyle;
    uint8_t hasFontWeight;
    // 0 normal, 1 italic, 2 oblique.
    int32_t fontStyle;
    // 1 to 9 for 100 to 900; 4 without a weight.
    uint8_t weightClass;
    String* family;
    // The FontResource of a url() source, the name String of a local() one.
    void* source;
};

class DocumentFontFaces : public Collected, public WebFontSource {
public:
    explicit DocumentFontFaces(Document*);

    // Adds the entry of one @font-face declaration (nothing without a
    // family name or sources); url() sources resolve against baseURL when
    // it is valid, else against the document URL.
    void registerFontFace(const CSSStyleDeclaration&, ResourceURL* baseURL);

    const std::vector<FontFaceEntry, GCAllocator<FontFaceEntry>>& entries() const { return m_entries; }
    const std::vector<FontResource*, GCAllocator<FontResource*>>& resources() const { return m_resources; }
    // Web fonts downloaded so far.
    uint64_t loadCount() const { return m_loadCount; }
    void didLoadWebFont() { ++m_loadCount; }
    // Raised whenever what a family resolves to may have changed: a new
    // entry, or a web font whose download ended (loaded or failed).
    uint64_t version() const { return m_version; }
    void fontsChanged() { ++m_version; }

    Match matchWebFont(const std::string& family, uint8_t style, uint8_t weight) override;

    // The weight class of a font-weight keyword number (0 normal, 1 bold,
    // 2 bolder, 3 lighter, 4 to 12 for 100 to 900).
    static uint8_t weightClass(uint32_t keyword);

private:
    // Starts the download unless it has started.
    void requestFont(FontResource*);

    Document* m_document;
    std::vector<FontFaceEntry, GCAllocator<FontFaceEntry>> m_entries;
    std::vector<FontResource*, GCAllocator<FontResource*>> m_resources;
    uint64_t m_loadCount { 0 };
    uint64_t m_version { 0 };
};

} // namespace Quendril
