/*
 * Adapts ICU's answers to the types and conventions HarfBuzz expects. icuUnicodeFuncs builds the
 * functions object once and registers the callbacks defined before it, which HarfBuzz then calls
 * for the characters it shapes. compose and decompose receive ICU's NFC normalizer as user data
 * and answer no when it is null. The version and script conversion serve the callbacks and outside
 * callers alike, next to plain property queries that bypass HarfBuzz.
 */
#include "platform/canvas/font/HarfBuzzUnicodeFunctions.h"

#include "runtime_icu_binder/ICUSignatures.h"

#include <hb.h>

namespace Quendril {

using RuntimeICUBinder::call;
using RuntimeICUBinder::ICU;
using RuntimeICUBinder::UChar;
using RuntimeICUBinder::UChar32;
using RuntimeICUBinder::UErrorCode;
using RuntimeICUBinder::UNormalizer2;
using RuntimeICUBinder::UProperty;
using RuntimeICUBinder::UScriptCode;

namespace {

// These are ICU's own UProperty numbers, passed through the binder as they are, so they must keep
// ICU's values.
constexpr UProperty kBidiClass = 0x1000;
constexpr UProperty kBlock = 0x1001;
constexpr UProperty kGeneralCategory = 0x1005;
constexpr UProperty kGraphemeClusterBreak = 0x1012;

int majorVersion = -1;

hb_unicode_combining_class_t combiningClass(hb_unicode_funcs_t*, hb_codepoint_t c, void*)
{
    return static_cast<hb_unicode_combining_class_t>(
        call<ICU::u_getCombiningClass>(static_cast<UChar32>(c)) & 0xff);
}

hb_unicode_general_category_t generalCategory(hb_unicode_funcs_t*, hb_codepoint_t c, void*)
{
    // HarfBuzz's categories by ICU's UCharCategory value 0 ... 29.
    static const hb_unicode_general_category_t categories[] = {
        HB_UNICODE_GENERAL_CATEGORY_UNASSIGNED,
        HB_UNICODE_GENERAL_CATEGORY_UPPERCASE_LETTER,
        HB_UNICODE_GENERAL_CATEGORY_LOWERCASE_LETTER,
        HB_UNICODE_GENERAL_CATEGORY_TITLECASE_LETTER,
        HB_UNICODE_GENERAL_CATEGORY_MODIFIER_LETTER,
        HB_UNICODE_GENERAL_CATEGORY_OTHER_LETTER,
        HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK,
        HB_UNICODE_GENERAL_CATEGORY_ENCLOSING_MARK,
        HB_UNICODE_GENERAL_CATEGORY_SPACING_MARK,
        HB_UNICODE_GENERAL_CATEGORY_DECIMAL_NUMBER,
        HB_UNICODE_GENERAL_CATEGORY_LETTER_NUMBER,
        HB_UNICODE_GENERAL_CATEGORY_OTHER_NUMBER,
        HB_UNICODE_GENERAL_CATEGORY_SPACE_SEPARATOR,
        HB_UNICODE_GENERAL_CATEGORY_LINE_SEPARATOR,
        HB_UNICODE_GENERAL_CATEGORY_PARAGRAPH_SEPARATOR,
        HB_UNICODE_GENERAL_CATEGORY_CONTROL,
        HB_UNICODE_GENERAL_CATEGORY_FORMAT,
        HB_UNICODE_GENERAL_CATEGORY_PRIVATE_USE,
        HB_UNICODE_GENERAL_CATEGORY_SURROGATE,
        HB_UNICODE_GENERAL_CATEGORY_DASH_PUNCTUATION,
        HB_UNICODE_GENERAL_CATEGORY_OPEN_PUNCTUATION,
        HB_UNICODE_GENERAL_CATEGORY_CLOSE_PUNCTUATION,
        HB_UNICODE_GENERAL_CATEGORY_CONNECT_PUNCTUATION,
        HB_UNICODE_GENERAL_CATEGORY_OTHER_PUNCTUATION,
        HB_UNICODE_GENERAL_CATEGORY_MATH_SYMBOL,
        HB_UNICODE_GENERAL_CATEGORY_CURRENCY_SYMBOL,
        HB_UNICODE_GENERAL_CATEGORY_MODIFIER_SYMBOL,
        HB_UNICODE_GENERAL_CATEGORY_OTHER_SYMBOL,
        HB_UNICODE_GENERAL_CATEGORY_INITIAL_PUNCTUATION,
        HB_UNICODE_GENERAL_CATEGORY_FINAL_PUNCTUATION,
    };
    // The table is indexed by ICU's number, so its order must follow ICU's and not HarfBuzz's: the
    // digit 7 has category 9 and gets DECIMAL_NUMBER. A value outside the table counts as
    // unassigned.
    int32_t category = call<ICU::u_getIntPropertyValue>(static_cast<UChar32>(c), kGeneralCategory);
    if (category < 0
        || category >= static_cast<int32_t>(sizeof(categories) / sizeof(categories[0])))
        return HB_UNICODE_GENERAL_CATEGORY_UNASSIGNED;
    return categories[category];
}

hb_codepoint_t mirroring(hb_unicode_funcs_t*, hb_codepoint_t c, void*)
{
    // ICU returns the character itself when it has no mirror image, while '(' gives ')'.
    return static_cast<hb_codepoint_t>(call<ICU::u_charMirror>(static_cast<UChar32>(c)));
}

hb_script_t script(hb_unicode_funcs_t*, hb_codepoint_t c, void*)
{
    UErrorCode status = RuntimeICUBinder::U_ZERO_ERROR;
    UScriptCode code = call<ICU::uscript_getScript>(static_cast<UChar32>(c), &status);
    if (RuntimeICUBinder::U_FAILURE(status))
        return HB_SCRIPT_UNKNOWN;
    return static_cast<hb_script_t>(hbScriptFromICUScript(code));
}

// The UTF-16 units as code points: one or two, or 0 for anything else.
int codePoints(const UChar* units, int32_t length, hb_codepoint_t out[2])
{
    int count = 0;
    for (int32_t i = 0; i < length; ++count) {
        hb_codepoint_t c = units[i++];
        // A high surrogate followed by a low one makes one code point: D834 DD1E gives 0x10000 +
        // (0x34 << 10) + 0x11E = 0x1D11E. A lone surrogate is kept as it is.
        if (c >= 0xd800 && c < 0xdc00 && i < length && units[i] >= 0xdc00 && units[i] < 0xe000)
            c = 0x10000 + ((c - 0xd800) << 10) + (units[i++] - 0xdc00);
        // The count goes on past two although only two are stored, which lets decompose tell a
        // longer result from a pair.
        if (count < 2)
            out[count] = c;
    }
    return count;
}

hb_bool_t compose(
    hb_unicode_funcs_t*, hb_codepoint_t a, hb_codepoint_t b, hb_codepoint_t* ab, void* normalizer)
{
    if (!normalizer)
        return false;
    UChar32 composed = call<ICU::unorm2_composePair>(static_cast<const UNormalizer2*>(normalizer),
        static_cast<UChar32>(a), static_cast<UChar32>(b));
    // ICU answers a negative value when the pair has no composite; A with U+030A gives U+00C5. The
    // output is written only on success.
    if (composed < 0)
        return false;
    *ab = static_cast<hb_codepoint_t>(composed);
    return true;
}

hb_bool_t decompose(
    hb_unicode_funcs_t*, hb_codepoint_t ab, hb_codepoint_t* a, hb_codepoint_t* b, void* normalizer)
{
    if (!normalizer)
        return false;
    UChar units[4];
    UErrorCode status = RuntimeICUBinder::U_ZERO_ERROR;
    // The raw decomposition is a single step: U+1EA4 gives U+00C2 and U+0301, and U+00C2 can be
    // asked for in turn. Four units hold two surrogate pairs; a longer result sets an error
    // status, and a negative length means the character does not decompose.
    int32_t length = call<ICU::unorm2_getRawDecomposition>(
        static_cast<const UNormalizer2*>(normalizer), static_cast<UChar32>(ab), units, 4, &status);
    if (RuntimeICUBinder::U_FAILURE(status) || length < 0)
        return false;
    hb_codepoint_t parts[2] = { 0, 0 };
    int count = codePoints(units, length, parts);
    if (count == 1) {
        *a = parts[0];
        *b = 0;
        // A character may map to one other, as U+212B does to U+00C5. Mapping to itself would be
        // no decomposition, so that answers false.
        return *a != ab;
    }
    if (count == 2) {
        *a = parts[0];
        *b = parts[1];
        return true;
    }
    // A raw decomposition is at most a pair; anything else is none.
    return false;
}

} // namespace

int icuMajorVersion()
{
    if (majorVersion == -1) {
        uint8_t version[4] = { 0, 0, 0, 0 };
        call<ICU::u_getVersion>(version);
        majorVersion = version[0];
    }
    return majorVersion;
}

uint32_t hbScriptFromICUScript(int32_t icuScript)
{
    if (icuScript == -1)
        return HB_SCRIPT_INVALID;
    // ICU and HarfBuzz number scripts differently, so the four-letter short name, such as Latn,
    // carries the script across.
    const char* name = call<ICU::uscript_getShortName>(icuScript);
    return name ? hb_script_from_string(name, -1) : HB_SCRIPT_UNKNOWN;
}

hb_unicode_funcs_t* icuUnicodeFuncs()
{
    static hb_unicode_funcs_t* funcs = [] {
        void* normalizer = nullptr;
        // unorm2_getNFCInstance exists from ICU 49 on. With an older ICU the normalizer stays
        // null, and compose and decompose report no pairs.
        if (icuMajorVersion() > 48) {
            UErrorCode status = RuntimeICUBinder::U_ZERO_ERROR;
            normalizer = const_cast<UNormalizer2*>(call<ICU::unorm2_getNFCInstance>(&status));
        }
        hb_unicode_funcs_t* made = hb_unicode_funcs_create(nullptr);
        hb_unicode_funcs_set_combining_class_func(made, combiningClass, nullptr, nullptr);
        hb_unicode_funcs_set_general_category_func(made, generalCategory, nullptr, nullptr);
        hb_unicode_funcs_set_mirroring_func(made, mirroring, nullptr, nullptr);
        hb_unicode_funcs_set_script_func(made, script, nullptr, nullptr);
        // The normalizer belongs to ICU, so no destroy callback goes with it.
        hb_unicode_funcs_set_compose_func(made, compose, normalizer, nullptr);
        hb_unicode_funcs_set_decompose_func(made, decompose, normalizer, nullptr);
        // HarfBuzz ignores setters on an immutable object, so every callback must be set before
        // this call.
        hb_unicode_funcs_make_immutable(made);
        return made;
    }();
    return funcs;
}

int32_t unicodeBlock(char32_t c)
{
    return call<ICU::u_getIntPropertyValue>(static_cast<UChar32>(c), kBlock);
}

int32_t unicodeBidiClass(char32_t c)
{
    return call<ICU::u_getIntPropertyValue>(static_cast<UChar32>(c), kBidiClass);
}

int32_t unicodeGraphemeClusterBreak(char32_t c)
{
    return call<ICU::u_getIntPropertyValue>(static_cast<UChar32>(c), kGraphemeClusterBreak);
}

bool isEmojiBlock(int32_t block)
{
    // The cases are ICU block codes, not code points. The block decides for all its characters, so
    // a letter such as U+2102 in Letterlike Symbols counts too.
    switch (block) {
    case 44:
    case 55:
    case 115:
    case 205:
    case 206:
    case 207:
    case 261:
        return true;
    default:
        return false;
    }
}

bool isEmojiCharacter(char32_t c) { return isEmojiBlock(unicodeBlock(c)); }

} // namespace Quendril
