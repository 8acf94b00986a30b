// The payload of an @font-face src value: its sources in order, each a url()
// or a local() name with an optional format hint.
#pragma once

#include <cstdint>

namespace Quendril {

class String;

class FontFaceSrcData {
public:
    enum Format : int32_t {
        NoFormat = 0,
        UnknownFormat = 1,
        SVG = 2,
        WOFF2 = 3,
        EmbeddedOpenType = 4,
        OpenType = 5,
        TrueType = 6,
        WOFF = 7,
    };
    enum SourceType : int32_t {
        Local = 0,
        URL = 1,
    };
    struct Source {
        int32_t format;
        int32_t type;
        String* text;
    };

    static FontFaceSrcData* create();
    void append(int32_t format, int32_t type, String* text);

    uint64_t size() const { return m_count; }
    const Source& at(uint64_t index) const { return m_sources[index]; }

    // "svg", "woff2", ...; null for the formats that write no hint.
    static const char* formatName(int32_t format);
    // url("...") format("...") / local("..."), joined by ", ".
    String* toString() const;
    // Same sources in the same order: text, type and format.
    bool equals(const FontFaceSrcData& other) const;

private:
    FontFaceSrcData() = default;
    Source* m_sources { nullptr };
    uint64_t m_count { 0 };
    uint64_t m_capacity { 0 };
};

} // namespace Quendril
