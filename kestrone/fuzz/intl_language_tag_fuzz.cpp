// Canonicalizes the input as a language tag. No input may crash the parser,
// and a canonical tag canonicalizes to itself.
#include "KestroneFuzzSupport.h"

#include "runtime/String.h"
#include "runtime/intl/IntlLanguageTag.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace Kestrone;
    VexaFuzz::kestroneContext();
    std::string tag(reinterpret_cast<const char*>(data), size);
    LanguageTagParts parts = Intl::canonicalizeTag(tag);
    if (!parts.canonicalTag)
        return 0;
    std::string canonical = parts.canonicalTag->toUTF8StdString();
    if (Intl::canonicalTagText(canonical) != canonical)
        abort();
    return 0;
}
