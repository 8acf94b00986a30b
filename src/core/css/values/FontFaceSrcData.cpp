/*
 * Grows an ordered array of font sources inside collected memory, compares two such arrays and
 * writes one back as CSS text. Entries are only added at the end, and both the text and the
 * equality test follow that order.
 */
#include "core/css/values/FontFaceSrcData.h"

#include "core/css/values/CSSHeapPointerList.h"
#include "core/css/values/StyleTextHelpers.h"
#include "platform/logging/Assertions.h"
#include "platform/logging/Logging.h"
#include "platform/text/String.h"

#include <gc.h>

#include <cstring>
#include <new>
#include <string>

namespace Quendril {

FontFaceSrcData* FontFaceSrcData::create()
{
    void* memory = GC_MALLOC(sizeof(FontFaceSrcData));
    RELEASE_ASSERT(memory);
    return new (memory) FontFaceSrcData();
}

void FontFaceSrcData::append(int32_t format, int32_t type, String* text)
{
    void* sources = m_sources;
    // The reserve call works on an untyped pointer, so its result has to be stored back before the
    // new entry is written through m_sources.
    cssReserveOneMore(sources, m_count, m_capacity, sizeof(Source), true);
    m_sources = static_cast<Source*>(sources);
    m_sources[m_count++] = { format, type, text };
}

const char* FontFaceSrcData::formatName(int32_t format)
{
    static const char* const names[] = { nullptr, nullptr, "svg", "woff2", "embedded-opentype", "opentype",
        "truetype", "woff" };
    // The table is indexed by Format and must follow the enum's order: 3 gives "woff2", 7 gives
    // "woff".
    return format >= 0 && format <= WOFF ? names[format] : nullptr;
}

String* FontFaceSrcData::toString() const
{
    std::string text;
    for (uint64_t i = 0; i < m_count; ++i) {
        const Source& source = m_sources[i];
        if (i)
            text += ", ";
        text += source.type == URL ? "url(" : "local(";
        appendQuotedCSSString(text, source.text ? source.text->toUTF8String() : std::string());
        text += ')';
        // NoFormat and UnknownFormat write no hint; a value past WOFF is logged and its source
        // still stays in the text, without a hint.
        if (source.format > UnknownFormat) {
            const char* name = formatName(source.format);
            if (!name) {
                QUENDRIL_LOG_WARN("font-face source format %d has no name", source.format);
                continue;
            }
            text += " format(\"";
            text += name;
            text += "\")";
        }
    }
    return String::fromUTF8(text);
}

bool FontFaceSrcData::equals(const FontFaceSrcData& other) const
{
    if (m_count != other.m_count)
        return false;
    for (uint64_t i = 0; i < m_count; ++i) {
        const Source& a = m_sources[i];
        const Source& b = other.m_sources[i];
        if (a.format != b.format || a.type != b.type)
            return false;
        // The pointer test lets two null texts match; a null text never equals a non-null one.
        if (a.text != b.text && (!a.text || !b.text || !a.text->equals(b.text)))
            return false;
    }
    return true;
}

} // namespace Quendril
