// Typed calls through the ICU binder. The few ICU types and constants the
// engines need are declared here with ICU's C ABI, so that nothing depends on
// ICU's development headers. A function is callable once its signature is
// declared below:
//     UChar32 lower = RuntimeICUBinder::call<RuntimeICUBinder::ICU::u_tolower>(c);
//
// Do not include ICU's own headers next to this one: they rename the ICU names
// with macros.
#pragma once

#include "runtime_icu_binder/RuntimeICUBinder.h"

#include <cstdint>
#include <utility>

namespace RuntimeICUBinder {

using UChar = char16_t;
using UChar32 = int32_t;
using UBool = int8_t;
// ICU's error codes: 0 is success, negative values are warnings, positive
// values errors.
using UErrorCode = int32_t;
// A status variable must hold this value before it is passed to ICU. Most ICU functions return at
// once when the status already holds an error, so one variable can go through a chain of calls and
// be checked at the end.
constexpr UErrorCode U_ZERO_ERROR = 0;
constexpr UErrorCode U_ILLEGAL_ARGUMENT_ERROR = 1;
// ICU's string functions report this when the result does not fit, and still return the full
// length needed. A caller can therefore ask with capacity 0, allocate, and call again, but must
// first set the status back to U_ZERO_ERROR or the second call does nothing.
constexpr UErrorCode U_BUFFER_OVERFLOW_ERROR = 15;
// The result filled the buffer exactly and left no room for the terminating zero. Five units into
// a capacity of 5 give this warning, a capacity of 6 gives a terminated string and a capacity of 4
// overflows. Use the returned length, not a search for the zero.
constexpr UErrorCode U_STRING_NOT_TERMINATED_WARNING = -124;
// Warnings count as success: -124 and 0 pass, 15 does not. Comparing a status with U_ZERO_ERROR
// instead would reject usable results.
inline bool U_SUCCESS(UErrorCode code) { return code <= U_ZERO_ERROR; }
inline bool U_FAILURE(UErrorCode code) { return code > U_ZERO_ERROR; }

// Enumerations passed as int.
using UProperty = int32_t;
using UCharDirection = int32_t;
using UBreakIteratorType = int32_t;
using UScriptCode = int32_t;
using UBlockCode = int32_t;
using UVersionInfo = uint8_t[4];

// UProperty.
constexpr UProperty UCHAR_DECOMPOSITION_TYPE = 0x1003;
// UDecompositionType.
constexpr int32_t U_DT_COMPAT = 2;
// Like U_DT_COMPAT, this is a value u_getIntPropertyValue answers for UCHAR_DECOMPOSITION_TYPE. It
// marks characters that are font variants of another one, such as the double-struck capital R.
constexpr int32_t U_DT_FONT = 5;
// UBreakIteratorType.
constexpr UBreakIteratorType UBRK_CHARACTER = 0;
constexpr UBreakIteratorType UBRK_WORD = 1;
constexpr UBreakIteratorType UBRK_LINE = 2;
constexpr UBreakIteratorType UBRK_SENTENCE = 3;
// ubrk_next returns this after the last boundary. Boundaries are offsets in UTF-16 units and so
// not negative, which keeps the end marker apart from them.
constexpr int32_t UBRK_DONE = -1;
// ures_getByKey and ures_getNextResource take a bundle to fill in as their last pointer before the
// status. Passing null makes them open a new one, passing an earlier result reuses it, and either
// way the bundle ends with ures_close.
struct UResourceBundle;
// Calendars: UCalendarType and UCalendarDisplayNameType.
struct UCalendar;
using UCalendarType = int32_t;
using UCalendarDisplayNameType = int32_t;
constexpr UCalendarType UCAL_TRADITIONAL = 0;
constexpr UCalendarDisplayNameType UCAL_STANDARD = 0;
// The value is 2 and not 1 because ICU numbers the short standard name in between. The two
// constants here both ask for long names.
constexpr UCalendarDisplayNameType UCAL_DST = 2;
// UCalendarDateFields: the zone's raw offset and its daylight offset, in
// milliseconds.
using UCalendarDateFields = int32_t;
// The whole offset from UTC is the sum of this field and UCAL_DST_OFFSET. A zone one hour ahead of
// UTC, in summer time, has 3,600,000 in each and is 7,200,000 ms ahead.
constexpr UCalendarDateFields UCAL_ZONE_OFFSET = 15;
constexpr UCalendarDateFields UCAL_DST_OFFSET = 16;

// UCharCategory, the general categories u_charType answers.
enum UCharCategory : int8_t {
    // The enum's underlying type is the int8_t that u_charType returns, so its result casts
    // without loss. The values stay below 32, so a set of categories fits a 32-bit mask: the
    // letters, 1 to 5, are the bits 0x3E.
    U_UNASSIGNED = 0,
    U_UPPERCASE_LETTER = 1,
    U_LOWERCASE_LETTER = 2,
    U_TITLECASE_LETTER = 3,
    U_MODIFIER_LETTER = 4,
    U_OTHER_LETTER = 5,
    U_NON_SPACING_MARK = 6,
    U_ENCLOSING_MARK = 7,
    U_COMBINING_SPACING_MARK = 8,
    U_DECIMAL_DIGIT_NUMBER = 9,
    U_LETTER_NUMBER = 10,
    U_OTHER_NUMBER = 11,
    U_SPACE_SEPARATOR = 12,
    U_LINE_SEPARATOR = 13,
    U_PARAGRAPH_SEPARATOR = 14,
    U_CONTROL_CHAR = 15,
    U_FORMAT_CHAR = 16,
    U_PRIVATE_USE_CHAR = 17,
    // A surrogate code unit gets this category when it is passed alone as a code point. UTF-16
    // pairs must be joined before the lookup, or both halves land here instead of in their
    // character's category.
    U_SURROGATE = 18,
    U_DASH_PUNCTUATION = 19,
    U_START_PUNCTUATION = 20,
    U_END_PUNCTUATION = 21,
    U_CONNECTOR_PUNCTUATION = 22,
    U_OTHER_PUNCTUATION = 23,
    U_MATH_SYMBOL = 24,
    U_CURRENCY_SYMBOL = 25,
    U_MODIFIER_SYMBOL = 26,
    U_OTHER_SYMBOL = 27,
    // Quotation marks that open or close have their own categories, apart from the other
    // punctuation at 19 to 23. A range test for punctuation needs 28 and 29 as well, since the
    // symbols at 24 to 27 lie between.
    U_INITIAL_PUNCTUATION = 28,
    U_FINAL_PUNCTUATION = 29,
};

// Opaque ICU handles.
struct UConverter;
// ubrk_setText keeps a pointer to the caller's text and does not copy it. The buffer must stay
// alive and unchanged while the iterator is used on it, and a pooled iterator needs its text set
// again before each use.
struct UBreakIterator;
// The detector also reads the caller's bytes in place after ucsdet_setText, so they must outlive
// the detection.
struct UCharsetDetector;
// Matches belong to the detector that returned them, so there is no close function for them. Read
// the name and confidence before the detector is closed or given other text.
struct UCharsetMatch;
// The instances the unorm2_get functions return are shared and owned by ICU. They come back as
// const pointers and must not be freed.
struct UNormalizer2;
struct UCollator;
// Bidirectional analysis: the paragraph object, embedding levels and the
// base directions (0 LTR, 1 RTL, 2 mixed, 3 neutral).
struct UBiDi;
using UBiDiLevel = uint8_t;
using UBiDiDirection = int32_t;
// This and the next value are not real levels but requests to ubidi_setPara to take the paragraph
// direction from the first strong character. Text without one, such as digits only, falls back to
// left-to-right here.
constexpr UBiDiLevel UBIDI_DEFAULT_LTR = 0xfe;
// The low bit carries the fallback direction: 0xff is odd and falls back to right-to-left, as odd
// embedding levels are, while 0xfe is even and falls back to left-to-right.
constexpr UBiDiLevel UBIDI_DEFAULT_RTL = 0xff;
// UCollationResult.
constexpr int32_t UCOL_LESS = -1;
// ucol_strcoll returns equality at the collator's current strength, so this does not mean the
// strings have the same code units.
constexpr int32_t UCOL_EQUAL = 0;
constexpr int32_t UCOL_GREATER = 1;
// UColAttribute and UColAttributeValue.
constexpr int32_t UCOL_ALTERNATE_HANDLING = 1;
// The attribute numbers are indexes ICU defines, with a gap between 5 and 7 here, so they cannot
// be looped over as a dense range. Each goes into ucol_setAttribute with one of the values further
// down.
constexpr int32_t UCOL_CASE_FIRST = 2;
constexpr int32_t UCOL_CASE_LEVEL = 3;
constexpr int32_t UCOL_NORMALIZATION_MODE = 4;
constexpr int32_t UCOL_STRENGTH = 5;
// With UCOL_ON, runs of digits compare by their number, so item2 sorts before item10. With
// UCOL_OFF the digit 1 sorts before 2 and the order turns round.
constexpr int32_t UCOL_NUMERIC_COLLATION = 7;
// As an attribute value this restores what the collator's locale chose. It shares the number -1
// with UCOL_LESS, but one is an input to ucol_setAttribute and the other a comparison result.
constexpr int32_t UCOL_DEFAULT = -1;
// The strength sets which differences count. At primary, a, A and á are equal; at secondary á
// differs from a; at tertiary A differs as well. To tell case apart but not accents, primary
// strength is combined with UCOL_CASE_LEVEL on.
constexpr int32_t UCOL_PRIMARY = 0;
constexpr int32_t UCOL_SECONDARY = 1;
constexpr int32_t UCOL_TERTIARY = 2;
constexpr int32_t UCOL_OFF = 16;
constexpr int32_t UCOL_ON = 17;
// A value for UCOL_ALTERNATE_HANDLING: spaces and punctuation are then ignored at the first three
// strengths, so "co-op" and "coop" compare equal.
constexpr int32_t UCOL_SHIFTED = 20;
// This and UCOL_UPPER_FIRST are values for UCOL_CASE_FIRST; UCOL_OFF leaves the case order to the
// normal tertiary rules.
constexpr int32_t UCOL_LOWER_FIRST = 24;
constexpr int32_t UCOL_UPPER_FIRST = 25;

// Enumerations, date and number formatting.
struct UEnumeration;
struct UDateFormat;
struct UDateTimePatternGenerator;
struct UNumberingSystem;
struct UNumberFormatter;
// A result object separate from the formatter, opened and closed on its own. unumf_formatDouble
// and unumf_formatDecimal write into it, and the text and the field positions are then read from
// the same result.
struct UFormattedNumber;
// The formatting call fills this iterator and ufieldpositer_next then walks it, writing a field's
// begin and end offsets through its two pointers. It returns the field's number, or a negative
// value when none is left.
struct UFieldPositionIterator;
struct UFieldPosition;
// Milliseconds since the epoch.
using UDate = double;
// UDateFormatStyle.
using UDateFormatStyle = int32_t;
constexpr UDateFormatStyle UDAT_FULL = 0;
constexpr UDateFormatStyle UDAT_LONG = 1;
constexpr UDateFormatStyle UDAT_MEDIUM = 2;
constexpr UDateFormatStyle UDAT_SHORT = 3;
// Leaves out one half of the format: udat_open with this as the time style and a real date style
// formats the date alone.
constexpr UDateFormatStyle UDAT_NONE = -1;
// Makes udat_open use its pattern argument; it is passed for both the time and the date style.
// With the other styles the pattern is not used.
constexpr UDateFormatStyle UDAT_PATTERN = -2;
// UDateTimePatternMatchOptions: keep the requested hour field length.
using UDateTimePatternMatchOptions = int32_t;
// The bit's position, 11, is ICU's index of the hour field, so the value is 2048. Without it the
// generator may change a requested two-digit hour to the width the locale prefers.
constexpr UDateTimePatternMatchOptions UDATPG_MATCH_HOUR_FIELD_LENGTH = 1 << 11;
// UDateTimePatternField and UDateTimePGDisplayWidth, for field display names.
using UDateTimePatternField = int32_t;
using UDateTimePGDisplayWidth = int32_t;
constexpr UDateTimePGDisplayWidth UDATPG_WIDE = 0;
constexpr UDateTimePGDisplayWidth UDATPG_ABBREVIATED = 1;
constexpr UDateTimePGDisplayWidth UDATPG_NARROW = 2;

// A resource lookup that fell back to the root locale (a warning).
constexpr UErrorCode U_USING_DEFAULT_WARNING = -127;

// Locale layout (ULayoutType).
using ULayoutType = int32_t;
constexpr ULayoutType ULOC_LAYOUT_LTR = 0;
constexpr ULayoutType ULOC_LAYOUT_RTL = 1;
constexpr ULayoutType ULOC_LAYOUT_TTB = 2;

// Calendar attributes, week days and zone enumerations.
using UCalendarAttribute = int32_t;
constexpr UCalendarAttribute UCAL_FIRST_DAY_OF_WEEK = 1;
// The first week of a year is the first one with at least this many days in that year. With weeks
// from Monday and a minimum of 4, a January 1 on a Friday brings only three days, so it still
// belongs to the old year's last week.
constexpr UCalendarAttribute UCAL_MINIMAL_DAYS_IN_FIRST_WEEK = 2;
using UCalendarDaysOfWeek = int32_t;
// ICU counts days from Sunday as 1 to Saturday as 7, while ISO 8601 counts Monday as 1 to Sunday
// as 7. The mapping (day + 5) % 7 + 1 converts: Sunday gives 6 % 7 + 1 = 7 and Monday gives 7 % 7
// + 1 = 1.
constexpr UCalendarDaysOfWeek UCAL_SUNDAY = 1;
constexpr UCalendarDaysOfWeek UCAL_SATURDAY = 7;
using UCalendarWeekdayType = int32_t;
constexpr UCalendarWeekdayType UCAL_WEEKDAY = 0;
constexpr UCalendarWeekdayType UCAL_WEEKEND = 1;
// The day starts as a weekday and the weekend begins during it; UCAL_WEEKEND_CEASE is the reverse.
// Code that looks only for UCAL_WEEKEND misses both kinds of partly free days.
constexpr UCalendarWeekdayType UCAL_WEEKEND_ONSET = 2;
constexpr UCalendarWeekdayType UCAL_WEEKEND_CEASE = 3;
using USystemTimeZoneType = int32_t;
// Limits ucal_openTimeZoneIDEnumeration to canonical zone names, so aliases of the same zone are
// not listed beside it.
constexpr USystemTimeZoneType UCAL_ZONE_TYPE_CANONICAL = 1;
constexpr UCalendarType UCAL_DEFAULT = UCAL_TRADITIONAL;

// Classic number formats (the unum API), used to round before plural
// selection.
struct UNumberFormat;
// Appears only as a pointer in unum_open, where it receives the place of a pattern error. It may
// be null when no details are wanted.
struct UParseError;
using UNumberFormatStyle = int32_t;
constexpr UNumberFormatStyle UNUM_DECIMAL = 1;
using UNumberFormatAttribute = int32_t;
constexpr UNumberFormatAttribute UNUM_MIN_INTEGER_DIGITS = 4;
constexpr UNumberFormatAttribute UNUM_MAX_FRACTION_DIGITS = 6;
// Visible fraction digits change the plural form. In English 1 selects "one", but with a minimum
// of one fraction digit it is written 1.0 and selects "other", so the format must match the one
// used for display.
constexpr UNumberFormatAttribute UNUM_MIN_FRACTION_DIGITS = 7;
constexpr UNumberFormatAttribute UNUM_ROUNDING_MODE = 11;
// Switches the format from counting fraction digits to counting significant ones. The minimum and
// maximum below are meant to be set together with it.
constexpr UNumberFormatAttribute UNUM_SIGNIFICANT_DIGITS_USED = 16;
constexpr UNumberFormatAttribute UNUM_MIN_SIGNIFICANT_DIGITS = 17;
constexpr UNumberFormatAttribute UNUM_MAX_SIGNIFICANT_DIGITS = 18;
// Ties go away from zero: with no fraction digits 2.5 becomes 3 and -2.5 becomes -3.
constexpr int32_t UNUM_ROUND_HALFUP = 6;

// Currency names (UCurrNameStyle).
using UCurrNameStyle = int32_t;
// For the US dollar in a Canadian English locale this gives US$, the long name is the words and
// the narrow symbol is a bare $, which other dollars share.
constexpr UCurrNameStyle UCURR_SYMBOL_NAME = 0;
constexpr UCurrNameStyle UCURR_LONG_NAME = 1;
constexpr UCurrNameStyle UCURR_NARROW_SYMBOL_NAME = 2;

// Locale display names and their contexts (UDisplayContext).
struct ULocaleDisplayNames;
using UDisplayContext = int32_t;
// The value divided by 256 tells which setting it belongs to: 0 is dialect handling, 1
// capitalisation, 2 length and 3 substitution. uldn_openForContext takes an array of these, so one
// value per setting is enough.
constexpr UDisplayContext UDISPCTX_STANDARD_NAMES = 0;
// With dialect names en-GB reads British English; with standard names it reads English (United
// Kingdom).
constexpr UDisplayContext UDISPCTX_DIALECT_NAMES = 1;
constexpr UDisplayContext UDISPCTX_CAPITALIZATION_NONE = 256;
constexpr UDisplayContext UDISPCTX_CAPITALIZATION_FOR_STANDALONE = 260;
constexpr UDisplayContext UDISPCTX_LENGTH_FULL = 512;
constexpr UDisplayContext UDISPCTX_LENGTH_SHORT = 513;
// A name ICU does not have is then reported as missing instead of being answered with the code
// itself, so the caller can choose its own fallback.
constexpr UDisplayContext UDISPCTX_NO_SUBSTITUTE = 769;

// Plural rules (UPluralType).
struct UPluralRules;
using UPluralType = int32_t;
constexpr UPluralType UPLURAL_TYPE_CARDINAL = 0;
// Cardinal and ordinal rules differ for the same number: in English 2 selects "other" as a
// cardinal (2 days) but "two" as an ordinal (2nd).
constexpr UPluralType UPLURAL_TYPE_ORDINAL = 1;

// Relative date-time formats: UDateRelativeDateTimeFormatterStyle and
// URelativeDateTimeUnit.
struct URelativeDateTimeFormatter;
// Holds one formatted result. The UFormattedValue that ureldatefmt_resultAsValue returns is a view
// owned by this object, so it must not be used after ureldatefmt_closeResult.
struct UFormattedRelativeDateTime;
using UDateRelativeDateTimeFormatterStyle = int32_t;
constexpr UDateRelativeDateTimeFormatterStyle UDAT_STYLE_LONG = 0;
constexpr UDateRelativeDateTimeFormatterStyle UDAT_STYLE_SHORT = 1;
constexpr UDateRelativeDateTimeFormatterStyle UDAT_STYLE_NARROW = 2;
using URelativeDateTimeUnit = int32_t;

// List formats: UListFormatterType and UListFormatterWidth.
struct UListFormatter;
struct UFormattedList;
using UListFormatterType = int32_t;
using UListFormatterWidth = int32_t;
// The field number of a list's elements, as opposed to the separators between them. It has a
// meaning only together with UFIELD_CATEGORY_LIST, since other categories number their fields
// anew.
constexpr int32_t ULISTFMT_ELEMENT_FIELD = 1;

// Formatted values and their constrained field positions.
struct UFormattedValue;
// Both filter and cursor: the constrain calls choose which fields are wanted, and each
// ufmtval_nextPosition moves it to the next match until that returns 0. Starting over on another
// value needs a fresh or reset object.
struct UConstrainedFieldPosition;
constexpr int32_t UFIELD_CATEGORY_NUMBER = 2;
constexpr int32_t UFIELD_CATEGORY_LIST = 3;

// International domain names (UTS #46): the options and the error bits a
// conversion reports in its UIDNAInfo.
struct UIDNA;
// ICU writes into this struct, so the order and widths of its members must match ICU's own. They
// add up to 16 bytes (2 + 1 + 1 + 4 + 4 + 4) with no padding.
struct UIDNAInfo {
    // ICU checks this size before it writes and rejects the call with an illegal-argument error if
    // it is too small. The initialiser fills it in, so zeroing the struct by hand would break the
    // conversion.
    int16_t size = sizeof(UIDNAInfo);
    UBool isTransitionalDifferent = 0;
    UBool reservedB3 = 0;
    // Faults in the name itself are reported as bits here while the UErrorCode can still be a
    // success. A caller has to look at both to know whether the conversion holds.
    uint32_t errors = 0;
    int32_t reservedI2 = 0;
    int32_t reservedI3 = 0;
};
constexpr uint32_t UIDNA_USE_STD3_RULES = 2;
constexpr uint32_t UIDNA_CHECK_BIDI = 4;
constexpr uint32_t UIDNA_CHECK_CONTEXTJ = 8;
// Keeps characters such as ß instead of mapping them to older equivalents: faß.de becomes
// xn--fa-hia.de, where the transitional form gives fass.de.
constexpr uint32_t UIDNA_NONTRANSITIONAL_TO_ASCII = 0x10;
constexpr uint32_t UIDNA_NONTRANSITIONAL_TO_UNICODE = 0x20;
// The error bits below reuse the numbers of the options above, for example 2, 4 and 8. Options go
// into uidna_openUTS46 and error bits come out of UIDNAInfo, so the two sets must not be mixed in
// one mask.
constexpr uint32_t UIDNA_ERROR_EMPTY_LABEL = 1;
constexpr uint32_t UIDNA_ERROR_LABEL_TOO_LONG = 2;
constexpr uint32_t UIDNA_ERROR_DOMAIN_NAME_TOO_LONG = 4;
constexpr uint32_t UIDNA_ERROR_LEADING_HYPHEN = 8;
constexpr uint32_t UIDNA_ERROR_TRAILING_HYPHEN = 0x10;
// Set for a label with hyphens in both its third and fourth places, such as ab--cd, the place the
// xn-- prefix uses.
constexpr uint32_t UIDNA_ERROR_HYPHEN_3_4 = 0x20;

// The C signature of each callable function.
template<ICU::Function> struct Signature;

// Each use specialises Signature with a plain function type; function() below adds the pointer.
// The primary template has no definition, so calling a function without a line here fails to
// compile. A wrong type is not noticed by the compiler and would make the call use the wrong ABI,
// so each line must match ICU's C declaration.
#define RUNTIME_ICU_SIGNATURE(name, ...)         \
    template<> struct Signature<ICU::name> {     \
        using Type = __VA_ARGS__;                \
    };

// Character properties and case mapping.
RUNTIME_ICU_SIGNATURE(u_tolower, UChar32(UChar32))
RUNTIME_ICU_SIGNATURE(u_toupper, UChar32(UChar32))
RUNTIME_ICU_SIGNATURE(u_totitle, UChar32(UChar32))
RUNTIME_ICU_SIGNATURE(u_charMirror, UChar32(UChar32))
RUNTIME_ICU_SIGNATURE(u_islower, UBool(UChar32))
RUNTIME_ICU_SIGNATURE(u_isupper, UBool(UChar32))
RUNTIME_ICU_SIGNATURE(u_isblank, UBool(UChar32))
RUNTIME_ICU_SIGNATURE(u_countChar32, int32_t(const UChar*, int32_t))
RUNTIME_ICU_SIGNATURE(u_strToLower,
    int32_t(UChar*, int32_t, const UChar*, int32_t, const char*, UErrorCode*))
RUNTIME_ICU_SIGNATURE(u_strToUpper,
    int32_t(UChar*, int32_t, const UChar*, int32_t, const char*, UErrorCode*))
RUNTIME_ICU_SIGNATURE(u_getIntPropertyValue, int32_t(UChar32, UProperty))
RUNTIME_ICU_SIGNATURE(u_getIntPropertyMaxValue, int32_t(UProperty))
RUNTIME_ICU_SIGNATURE(u_getIntPropertyMinValue, int32_t(UProperty))
RUNTIME_ICU_SIGNATURE(u_getCombiningClass, uint8_t(UChar32))
RUNTIME_ICU_SIGNATURE(u_charType, int8_t(UChar32))
RUNTIME_ICU_SIGNATURE(u_charDirection, UCharDirection(UChar32))
RUNTIME_ICU_SIGNATURE(u_getVersion, void(uint8_t*))
RUNTIME_ICU_SIGNATURE(ublock_getCode, UBlockCode(UChar32))
RUNTIME_ICU_SIGNATURE(uscript_getScript, UScriptCode(UChar32, UErrorCode*))
RUNTIME_ICU_SIGNATURE(uscript_hasScript, UBool(UChar32, UScriptCode))
RUNTIME_ICU_SIGNATURE(uscript_getShortName, const char*(UScriptCode))

// Bidirectional analysis.
RUNTIME_ICU_SIGNATURE(ubidi_open, UBiDi*())
RUNTIME_ICU_SIGNATURE(ubidi_close, void(UBiDi*))
RUNTIME_ICU_SIGNATURE(ubidi_setPara,
    void(UBiDi*, const UChar*, int32_t, UBiDiLevel, UBiDiLevel*, UErrorCode*))
RUNTIME_ICU_SIGNATURE(ubidi_countRuns, int32_t(UBiDi*, UErrorCode*))
RUNTIME_ICU_SIGNATURE(ubidi_getLogicalRun, void(const UBiDi*, int32_t, int32_t*, UBiDiLevel*))
RUNTIME_ICU_SIGNATURE(ubidi_getLevels, const UBiDiLevel*(UBiDi*, UErrorCode*))
RUNTIME_ICU_SIGNATURE(ubidi_getBaseDirection, UBiDiDirection(const UChar*, int32_t))

// Normalisation.
RUNTIME_ICU_SIGNATURE(unorm2_getNFCInstance, const UNormalizer2*(UErrorCode*))
RUNTIME_ICU_SIGNATURE(unorm2_getNFDInstance, const UNormalizer2*(UErrorCode*))
RUNTIME_ICU_SIGNATURE(unorm2_getNFKCInstance, const UNormalizer2*(UErrorCode*))
RUNTIME_ICU_SIGNATURE(unorm2_getNFKDInstance, const UNormalizer2*(UErrorCode*))
RUNTIME_ICU_SIGNATURE(unorm2_normalize,
    int32_t(const UNormalizer2*, const UChar*, int32_t, UChar*, int32_t, UErrorCode*))
RUNTIME_ICU_SIGNATURE(unorm2_composePair, UChar32(const UNormalizer2*, UChar32, UChar32))
RUNTIME_ICU_SIGNATURE(unorm2_getRawDecomposition,
    int32_t(const UNormalizer2*, UChar32, UChar*, int32_t, UErrorCode*))

// Locales.
RUNTIME_ICU_SIGNATURE(uloc_getDefault, const char*())
RUNTIME_ICU_SIGNATURE(uloc_getName, int32_t(const char*, char*, int32_t, UErrorCode*))
RUNTIME_ICU_SIGNATURE(uloc_canonicalize, int32_t(const char*, char*, int32_t, UErrorCode*))
RUNTIME_ICU_SIGNATURE(uloc_getBaseName, int32_t(const char*, char*, int32_t, UErrorCode*))
RUNTIME_ICU_SIGNATURE(uloc_getLanguage, int32_t(const char*, char*, int32_t, UErrorCode*))
RUNTIME_ICU_SIGNATURE(uloc_getScript, int32_t(const char*, char*, int32_t, UErrorCode*))
RUNTIME_ICU_SIGNATURE(uloc_getCountry, int32_t(const char*, char*, int32_t, UErrorCode*))
RUNTIME_ICU_SIGNATURE(uloc_getVariant, int32_t(const char*, char*, int32_t, UErrorCode*))
RUNTIME_ICU_SIGNATURE(uloc_addLikelySubtags, int32_t(const char*, char*, int32_t, UErrorCode*))
RUNTIME_ICU_SIGNATURE(uloc_minimizeSubtags, int32_t(const char*, char*, int32_t, UErrorCode*))
RUNTIME_ICU_SIGNATURE(uloc_forLanguageTag,
    int32_t(const char*, char*, int32_t, int32_t*, UErrorCode*))
RUNTIME_ICU_SIGNATURE(uloc_toLanguageTag, int32_t(const char*, char*, int32_t, UBool, UErrorCode*))
RUNTIME_ICU_SIGNATURE(uloc_toLegacyKey, const char*(const char*))
RUNTIME_ICU_SIGNATURE(uloc_toLegacyType, const char*(const char*, const char*))
RUNTIME_ICU_SIGNATURE(uloc_countAvailable, int32_t())
RUNTIME_ICU_SIGNATURE(uloc_getAvailable, const char*(int32_t))

// Converters and charset detection.
RUNTIME_ICU_SIGNATURE(ucnv_open, UConverter*(const char*, UErrorCode*))
RUNTIME_ICU_SIGNATURE(ucnv_close, void(UConverter*))
RUNTIME_ICU_SIGNATURE(ucnv_compareNames, int(const char*, const char*))
RUNTIME_ICU_SIGNATURE(ucnv_getName, const char*(const UConverter*, UErrorCode*))
RUNTIME_ICU_SIGNATURE(ucnv_getSubstChars, void(const UConverter*, char*, int8_t*, UErrorCode*))
RUNTIME_ICU_SIGNATURE(ucnv_setSubstChars, void(UConverter*, const char*, int8_t, UErrorCode*))
RUNTIME_ICU_SIGNATURE(ucnv_getDisplayName,
    int32_t(const UConverter*, const char*, UChar*, int32_t, UErrorCode*))
RUNTIME_ICU_SIGNATURE(ucnv_toUnicode,
    void(UConverter*, UChar**, const UChar*, const char**, const char*, int32_t*, UBool, UErrorCode*))
RUNTIME_ICU_SIGNATURE(ucnv_fromUnicode,
    void(UConverter*, char**, const char*, const UChar**, const UChar*, int32_t*, UBool, UErrorCode*))
// A to-Unicode error callback; its second argument (ICU's argument record) and
// fourth (the reason) pass through untouched.
using UConverterToUCallback = void (*)(const void*, void*, const char*, int32_t, int32_t, UErrorCode*);
// The call installs a callback with its context and hands back the previous pair through the last
// two pointers before the status. The stop callback below has the same type, so the pointer
// function() returns for it can be passed here without a cast.
RUNTIME_ICU_SIGNATURE(ucnv_setToUCallBack,
    void(UConverter*, UConverterToUCallback, const void*, UConverterToUCallback*, const void**, UErrorCode*))
RUNTIME_ICU_SIGNATURE(UCNV_TO_U_CALLBACK_STOP, void(const void*, void*, const char*, int32_t, int32_t, UErrorCode*))
// A from-Unicode error callback: context, ICU's argument record, the code
// units and code point at fault, the reason, the status.
using UConverterFromUCallback = void (*)(const void*, void*, const UChar*, int32_t, int32_t, int32_t, UErrorCode*);
// Unlike the other direction, this callback gets both the code units with their length and the
// code point, so it has one int32_t more. To continue after a fault, a callback must clear the
// status; the stop callback leaves it set and the conversion ends.
RUNTIME_ICU_SIGNATURE(ucnv_setFromUCallBack,
    void(UConverter*, UConverterFromUCallback, const void*, UConverterFromUCallback*, const void**, UErrorCode*))
RUNTIME_ICU_SIGNATURE(UCNV_FROM_U_CALLBACK_STOP,
    void(const void*, void*, const UChar*, int32_t, int32_t, int32_t, UErrorCode*))
RUNTIME_ICU_SIGNATURE(ucnv_reset, void(UConverter*))
RUNTIME_ICU_SIGNATURE(ucsdet_open, UCharsetDetector*(UErrorCode*))
RUNTIME_ICU_SIGNATURE(ucsdet_close, void(UCharsetDetector*))
RUNTIME_ICU_SIGNATURE(ucsdet_setText, void(UCharsetDetector*, const char*, int32_t, UErrorCode*))
RUNTIME_ICU_SIGNATURE(ucsdet_detect, const UCharsetMatch*(UCharsetDetector*, UErrorCode*))
RUNTIME_ICU_SIGNATURE(ucsdet_detectAll,
    const UCharsetMatch**(UCharsetDetector*, int32_t*, UErrorCode*))
RUNTIME_ICU_SIGNATURE(ucsdet_getName, const char*(const UCharsetMatch*, UErrorCode*))
RUNTIME_ICU_SIGNATURE(ucsdet_getConfidence, int32_t(const UCharsetMatch*, UErrorCode*))

// Break iterators.
RUNTIME_ICU_SIGNATURE(ubrk_open,
    UBreakIterator*(UBreakIteratorType, const char*, const UChar*, int32_t, UErrorCode*))
RUNTIME_ICU_SIGNATURE(ubrk_close, void(UBreakIterator*))
RUNTIME_ICU_SIGNATURE(ubrk_setText, void(UBreakIterator*, const UChar*, int32_t, UErrorCode*))
RUNTIME_ICU_SIGNATURE(ubrk_next, int32_t(UBreakIterator*))

// Calendars and time zones.
RUNTIME_ICU_SIGNATURE(ucal_getDefaultTimeZone, int32_t(UChar*, int32_t, UErrorCode*))
RUNTIME_ICU_SIGNATURE(ucol_countAvailable, int32_t())
RUNTIME_ICU_SIGNATURE(ucol_getAvailable, const char*(int32_t))
RUNTIME_ICU_SIGNATURE(ucol_open, UCollator*(const char*, UErrorCode*))
RUNTIME_ICU_SIGNATURE(ucol_strcoll, int32_t(const UCollator*, const UChar*, int32_t, const UChar*, int32_t))
RUNTIME_ICU_SIGNATURE(ucol_close, void(UCollator*))
RUNTIME_ICU_SIGNATURE(ucol_setAttribute, void(UCollator*, int32_t, int32_t, UErrorCode*))
RUNTIME_ICU_SIGNATURE(ures_openDirect, UResourceBundle*(const char*, const char*, UErrorCode*))
RUNTIME_ICU_SIGNATURE(ures_getByKey, UResourceBundle*(const UResourceBundle*, const char*, UResourceBundle*, UErrorCode*))
RUNTIME_ICU_SIGNATURE(ures_getNextResource, UResourceBundle*(UResourceBundle*, UResourceBundle*, UErrorCode*))
RUNTIME_ICU_SIGNATURE(ures_getKey, const char*(const UResourceBundle*))
RUNTIME_ICU_SIGNATURE(ures_hasNext, UBool(const UResourceBundle*))
RUNTIME_ICU_SIGNATURE(ures_close, void(UResourceBundle*))
RUNTIME_ICU_SIGNATURE(ucal_open, UCalendar*(const UChar*, int32_t, const char*, UCalendarType, UErrorCode*))
RUNTIME_ICU_SIGNATURE(ucal_close, void(UCalendar*))
RUNTIME_ICU_SIGNATURE(ucal_setMillis, void(UCalendar*, double, UErrorCode*))
RUNTIME_ICU_SIGNATURE(ucal_get, int32_t(const UCalendar*, UCalendarDateFields, UErrorCode*))
RUNTIME_ICU_SIGNATURE(ucal_getTimeZoneDisplayName,
    int32_t(const UCalendar*, UCalendarDisplayNameType, const char*, UChar*, int32_t, UErrorCode*))


// Collators, enumerations and numbering systems.
RUNTIME_ICU_SIGNATURE(ucol_getKeywordValuesForLocale, UEnumeration*(const char*, const char*, UBool, UErrorCode*))
RUNTIME_ICU_SIGNATURE(uenum_next, const char*(UEnumeration*, int32_t*, UErrorCode*))
RUNTIME_ICU_SIGNATURE(uenum_unext, const UChar*(UEnumeration*, int32_t*, UErrorCode*))
RUNTIME_ICU_SIGNATURE(uenum_close, void(UEnumeration*))
RUNTIME_ICU_SIGNATURE(unumsys_openAvailableNames, UEnumeration*(UErrorCode*))
RUNTIME_ICU_SIGNATURE(unumsys_openByName, UNumberingSystem*(const char*, UErrorCode*))
RUNTIME_ICU_SIGNATURE(unumsys_open, UNumberingSystem*(const char*, UErrorCode*))
RUNTIME_ICU_SIGNATURE(unumsys_isAlgorithmic, UBool(const UNumberingSystem*))
RUNTIME_ICU_SIGNATURE(unumsys_getName, const char*(const UNumberingSystem*))
RUNTIME_ICU_SIGNATURE(unumsys_close, void(UNumberingSystem*))

// Calendars and zones for date formatting.
RUNTIME_ICU_SIGNATURE(ucal_getKeywordValuesForLocale, UEnumeration*(const char*, const char*, UBool, UErrorCode*))
RUNTIME_ICU_SIGNATURE(ucal_openTimeZones, UEnumeration*(UErrorCode*))
RUNTIME_ICU_SIGNATURE(ucal_getCanonicalTimeZoneID,
    int32_t(const UChar*, int32_t, UChar*, int32_t, UBool*, UErrorCode*))
RUNTIME_ICU_SIGNATURE(ucal_getType, const char*(const UCalendar*, UErrorCode*))
RUNTIME_ICU_SIGNATURE(ucal_setGregorianChange, void(UCalendar*, UDate, UErrorCode*))

// Date formats and the date-time pattern generator.
RUNTIME_ICU_SIGNATURE(udat_open, UDateFormat*(UDateFormatStyle, UDateFormatStyle, const char*, const UChar*, int32_t,
    const UChar*, int32_t, UErrorCode*))
RUNTIME_ICU_SIGNATURE(udat_format, int32_t(const UDateFormat*, UDate, UChar*, int32_t, UFieldPosition*, UErrorCode*))
RUNTIME_ICU_SIGNATURE(udat_formatForFields,
    int32_t(const UDateFormat*, UDate, UChar*, int32_t, UFieldPositionIterator*, UErrorCode*))
RUNTIME_ICU_SIGNATURE(udat_getCalendar, const UCalendar*(const UDateFormat*))
RUNTIME_ICU_SIGNATURE(udat_toPattern, int32_t(const UDateFormat*, UBool, UChar*, int32_t, UErrorCode*))
RUNTIME_ICU_SIGNATURE(udat_close, void(UDateFormat*))
RUNTIME_ICU_SIGNATURE(udatpg_open, UDateTimePatternGenerator*(const char*, UErrorCode*))
RUNTIME_ICU_SIGNATURE(udatpg_getBestPattern,
    int32_t(UDateTimePatternGenerator*, const UChar*, int32_t, UChar*, int32_t, UErrorCode*))
RUNTIME_ICU_SIGNATURE(udatpg_getBestPatternWithOptions, int32_t(UDateTimePatternGenerator*, const UChar*, int32_t,
    UDateTimePatternMatchOptions, UChar*, int32_t, UErrorCode*))
RUNTIME_ICU_SIGNATURE(udatpg_getSkeleton,
    int32_t(UDateTimePatternGenerator*, const UChar*, int32_t, UChar*, int32_t, UErrorCode*))
RUNTIME_ICU_SIGNATURE(udatpg_close, void(UDateTimePatternGenerator*))

// Number formatters and field positions.
RUNTIME_ICU_SIGNATURE(unumf_openForSkeletonAndLocale,
    UNumberFormatter*(const UChar*, int32_t, const char*, UErrorCode*))
RUNTIME_ICU_SIGNATURE(unumf_openResult, UFormattedNumber*(UErrorCode*))
RUNTIME_ICU_SIGNATURE(unumf_formatDouble, void(const UNumberFormatter*, double, UFormattedNumber*, UErrorCode*))
RUNTIME_ICU_SIGNATURE(unumf_formatDecimal,
    void(const UNumberFormatter*, const char*, int32_t, UFormattedNumber*, UErrorCode*))
RUNTIME_ICU_SIGNATURE(unumf_resultToString, int32_t(const UFormattedNumber*, UChar*, int32_t, UErrorCode*))
RUNTIME_ICU_SIGNATURE(unumf_resultGetAllFieldPositions,
    void(const UFormattedNumber*, UFieldPositionIterator*, UErrorCode*))
RUNTIME_ICU_SIGNATURE(unumf_closeResult, void(UFormattedNumber*))
RUNTIME_ICU_SIGNATURE(unumf_close, void(UNumberFormatter*))
RUNTIME_ICU_SIGNATURE(ufieldpositer_open, UFieldPositionIterator*(UErrorCode*))
RUNTIME_ICU_SIGNATURE(ufieldpositer_next, int32_t(UFieldPositionIterator*, int32_t*, int32_t*))
RUNTIME_ICU_SIGNATURE(ufieldpositer_close, void(UFieldPositionIterator*))

// Locale information.
RUNTIME_ICU_SIGNATURE(uloc_getCharacterOrientation, ULayoutType(const char*, UErrorCode*))
RUNTIME_ICU_SIGNATURE(ucal_openTimeZoneIDEnumeration,
    UEnumeration*(USystemTimeZoneType, const char*, const int32_t*, UErrorCode*))
RUNTIME_ICU_SIGNATURE(ucal_getAttribute, int32_t(const UCalendar*, UCalendarAttribute))
RUNTIME_ICU_SIGNATURE(ucal_getDayOfWeekType, UCalendarWeekdayType(const UCalendar*, UCalendarDaysOfWeek, UErrorCode*))

// Plural rules over a classic number format.
RUNTIME_ICU_SIGNATURE(unum_open,
    UNumberFormat*(UNumberFormatStyle, const UChar*, int32_t, const char*, UParseError*, UErrorCode*))
RUNTIME_ICU_SIGNATURE(unum_setAttribute, void(UNumberFormat*, UNumberFormatAttribute, int32_t))
RUNTIME_ICU_SIGNATURE(unum_close, void(UNumberFormat*))
RUNTIME_ICU_SIGNATURE(uplrules_openForType, UPluralRules*(const char*, UPluralType, UErrorCode*))
RUNTIME_ICU_SIGNATURE(uplrules_selectWithFormat,
    int32_t(const UPluralRules*, double, const UNumberFormat*, UChar*, int32_t, UErrorCode*))
RUNTIME_ICU_SIGNATURE(uplrules_getKeywords, UEnumeration*(const UPluralRules*, UErrorCode*))
RUNTIME_ICU_SIGNATURE(uplrules_close, void(UPluralRules*))

// Display names.
RUNTIME_ICU_SIGNATURE(uldn_openForContext, ULocaleDisplayNames*(const char*, UDisplayContext*, int32_t, UErrorCode*))
RUNTIME_ICU_SIGNATURE(uldn_localeDisplayName,
    int32_t(const ULocaleDisplayNames*, const char*, UChar*, int32_t, UErrorCode*))
RUNTIME_ICU_SIGNATURE(uldn_regionDisplayName,
    int32_t(const ULocaleDisplayNames*, const char*, UChar*, int32_t, UErrorCode*))
RUNTIME_ICU_SIGNATURE(uldn_scriptDisplayName,
    int32_t(const ULocaleDisplayNames*, const char*, UChar*, int32_t, UErrorCode*))
RUNTIME_ICU_SIGNATURE(uldn_keyValueDisplayName,
    int32_t(const ULocaleDisplayNames*, const char*, const char*, UChar*, int32_t, UErrorCode*))
RUNTIME_ICU_SIGNATURE(uldn_close, void(ULocaleDisplayNames*))
RUNTIME_ICU_SIGNATURE(ucurr_getName,
    const UChar*(const UChar*, const char*, UCurrNameStyle, UBool*, int32_t*, UErrorCode*))
RUNTIME_ICU_SIGNATURE(udatpg_getFieldDisplayName,
    int32_t(const UDateTimePatternGenerator*, UDateTimePatternField, UDateTimePGDisplayWidth, UChar*, int32_t, UErrorCode*))

// Relative date-time formats.
RUNTIME_ICU_SIGNATURE(ureldatefmt_open, URelativeDateTimeFormatter*(const char*, UNumberFormat*,
    UDateRelativeDateTimeFormatterStyle, UDisplayContext, UErrorCode*))
RUNTIME_ICU_SIGNATURE(ureldatefmt_format,
    int32_t(const URelativeDateTimeFormatter*, double, URelativeDateTimeUnit, UChar*, int32_t, UErrorCode*))
RUNTIME_ICU_SIGNATURE(ureldatefmt_formatNumeric,
    int32_t(const URelativeDateTimeFormatter*, double, URelativeDateTimeUnit, UChar*, int32_t, UErrorCode*))
RUNTIME_ICU_SIGNATURE(ureldatefmt_openResult, UFormattedRelativeDateTime*(UErrorCode*))
RUNTIME_ICU_SIGNATURE(ureldatefmt_resultAsValue, const UFormattedValue*(const UFormattedRelativeDateTime*, UErrorCode*))
RUNTIME_ICU_SIGNATURE(ureldatefmt_formatNumericToResult, void(const URelativeDateTimeFormatter*, double,
    URelativeDateTimeUnit, UFormattedRelativeDateTime*, UErrorCode*))
RUNTIME_ICU_SIGNATURE(ureldatefmt_formatToResult, void(const URelativeDateTimeFormatter*, double,
    URelativeDateTimeUnit, UFormattedRelativeDateTime*, UErrorCode*))
RUNTIME_ICU_SIGNATURE(ureldatefmt_close, void(URelativeDateTimeFormatter*))
RUNTIME_ICU_SIGNATURE(ureldatefmt_closeResult, void(UFormattedRelativeDateTime*))

// List formats.
RUNTIME_ICU_SIGNATURE(ulistfmt_openForType,
    UListFormatter*(const char*, UListFormatterType, UListFormatterWidth, UErrorCode*))
RUNTIME_ICU_SIGNATURE(ulistfmt_format, int32_t(const UListFormatter*, const UChar* const*, const int32_t*, int32_t,
    UChar*, int32_t, UErrorCode*))
RUNTIME_ICU_SIGNATURE(ulistfmt_openResult, UFormattedList*(UErrorCode*))
RUNTIME_ICU_SIGNATURE(ulistfmt_resultAsValue, const UFormattedValue*(const UFormattedList*, UErrorCode*))
RUNTIME_ICU_SIGNATURE(ulistfmt_formatStringsToResult, void(const UListFormatter*, const UChar* const*,
    const int32_t*, int32_t, UFormattedList*, UErrorCode*))
RUNTIME_ICU_SIGNATURE(ulistfmt_closeResult, void(UFormattedList*))
RUNTIME_ICU_SIGNATURE(ulistfmt_close, void(UListFormatter*))

// Formatted values and constrained field positions.
RUNTIME_ICU_SIGNATURE(ufmtval_getString, const UChar*(const UFormattedValue*, int32_t*, UErrorCode*))
RUNTIME_ICU_SIGNATURE(ufmtval_nextPosition, UBool(const UFormattedValue*, UConstrainedFieldPosition*, UErrorCode*))
RUNTIME_ICU_SIGNATURE(ucfpos_open, UConstrainedFieldPosition*(UErrorCode*))
RUNTIME_ICU_SIGNATURE(ucfpos_close, void(UConstrainedFieldPosition*))
RUNTIME_ICU_SIGNATURE(ucfpos_constrainCategory, void(UConstrainedFieldPosition*, int32_t, UErrorCode*))
RUNTIME_ICU_SIGNATURE(ucfpos_constrainField, void(UConstrainedFieldPosition*, int32_t, int32_t, UErrorCode*))
RUNTIME_ICU_SIGNATURE(ucfpos_getIndexes, void(const UConstrainedFieldPosition*, int32_t*, int32_t*, UErrorCode*))
RUNTIME_ICU_SIGNATURE(ucfpos_getField, int32_t(const UConstrainedFieldPosition*, UErrorCode*))

RUNTIME_ICU_SIGNATURE(uidna_openUTS46, UIDNA*(uint32_t, UErrorCode*))
RUNTIME_ICU_SIGNATURE(uidna_nameToASCII,
    int32_t(const UIDNA*, const UChar*, int32_t, UChar*, int32_t, UIDNAInfo*, UErrorCode*))

#undef RUNTIME_ICU_SIGNATURE

// The process-wide binder's function of the given id, typed.
template<ICU::Function id>
inline typename Signature<id>::Type* function()
{
    // The binder is asked by id alone and knows nothing of the type, so the cast relies wholly on
    // the Signature for that id. The returned pointer can be kept to skip the lookup in a tight
    // loop.
    return reinterpret_cast<typename Signature<id>::Type*>(ICU::instance().function(id));
}

// Calls an ICU function through the process-wide binder. Resolution (on first
// use) runs under the binder's mutex; the call itself does not.
template<ICU::Function id, typename... Arguments>
inline auto call(Arguments&&... arguments)
{
    // The arguments convert to the signature's parameter types in this call, after template
    // deduction. A null pointer must therefore be written nullptr, since a forwarded 0 is an int
    // and does not convert to a pointer, and a braced list cannot be deduced.
    return function<id>()(std::forward<Arguments>(arguments)...);
}

} // namespace RuntimeICUBinder
