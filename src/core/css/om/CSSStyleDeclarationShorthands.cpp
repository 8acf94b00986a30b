// The shorthands of a declaration: a shorthand is never stored as a parsed
// pair of its own. Setting it stores its longhands, reading it builds its
// text from them and removing it removes them. A value holding var() cannot
// be split before substitution and is kept whole under the shorthand.
#include "core/css/om/CSSStyleDeclaration.h"
#include "core/css/tokenizer/CSSValueTokenizer.h"
#include "core/css/values/CSSShorthands.h"
#include "core/css/values/CSSVariableSyntaxTreeBuilder.h"
#include "core/css/values/StyleValueParsers.h"
#include "platform/logging/Logging.h"
#include "platform/text/String.h"

#include <cstring>

namespace Quendril {

using KeyKind = CSSStyleValuePair::KeyKind;

namespace {

constexpr const char* kShorthandFunction = "setPropertyInternalFor<Quendril::CSSStyleDeclaration::PropertyType::kShorthand>";

// Without separators the length passed is 0, so strlen is not run on a null pointer.
void wordsOf(CSSValueTokenList& words, const char* text, size_t length, const char* separators = nullptr)
{
    tokenizeCSSValue(words, text, length, separators, separators ? std::strlen(separators) : 0, false, false);
}

// Width, style and colour of a side value; a CSS-wide keyword serves as all
// three.
bool sideParts(const CSSValueTokenList& words, CSSStyleValuePair parts[3])
{
    if (parseGlobalKeyword(parts[0], words)) {
        parts[1] = parts[2] = parts[0];
        return true;
    }
    return parseBorderSideTokens(words, parts[0], parts[1], parts[2]);
}

// The row's removal table stores keys as bytes, so each entry has to be cast back to a KeyKind.
KeyKind keyAt(const uint8_t* numbers, uint32_t index)
{
    return static_cast<KeyKind>(numbers[index]);
}

} // namespace

// Picks the setter by the family of the row. The result tells only whether the key is a shorthand:
// the setters return nothing, so a value they reject still gives true, and only a key without a
// row gives false.
template<>
bool CSSStyleDeclaration::setPropertyInternalFor<CSSStyleDeclaration::PropertyType::kShorthand>(
    KeyKind key, const char* value, size_t length, bool important)
{
    const ShorthandRow* row = shorthandRow(key);
    if (!row) {
        logWithLocation(LogPriorityWarn, sourceBaseName(__FILE__), kShorthandFunction, __LINE__,
            "Keykind is not shorthand.");
        return false;
    }
    switch (row->family) {
    case ShorthandRow::Border:
        setBorder(value, length, important);
        return true;
    case ShorthandRow::Side:
        setSideShorthand(*row, key, value, length, important);
        return true;
    case ShorthandRow::FourSide:
        setFourSideShorthand(*row, key, value, length, important);
        return true;
    case ShorthandRow::TwoValue:
        setTwoValueShorthand(*row, key, value, length, important);
        return true;
    case ShorthandRow::BorderRadius:
        setBorderRadius(value, length, important);
        return true;
    case ShorthandRow::Mask:
        // Not supported: nothing is stored or removed.
        return true;
    default:
        setCompositeShorthand(*row, key, value, length, important);
        return true;
    }
}

// Only an inline declaration hands back a pair kept under the shorthand itself. For other
// declarations getShorthandValue goes straight on to the longhands.
bool CSSStyleDeclaration::hasInlineShorthandPair(KeyKind key) const
{
    return isInlineStyleDeclaration() && hasProperty(key);
}

// An absent longhand gives an empty string, which the callers building four-side texts take to
// mean that the side is missing.
std::string CSSStyleDeclaration::longhandText(KeyKind key)
{
    // This runs before the lookup, so the index reflects whatever state updateValue leaves m_pairs
    // in.
    updateValue(key, nullptr);
    int64_t index = indexOf(key);
    if (index < 0)
        return std::string();
    return CSSStyleValuePair::toString(m_pairs[index])->toUTF8String();
}

// Gives null for a key that is no shorthand, but the empty string for a shorthand that has no text
// to show, such as a four-side one with a side missing.
String* CSSStyleDeclaration::getShorthandValue(KeyKind key)
{
    const ShorthandRow* row = shorthandRow(key);
    if (!row) {
        logWithLocation(LogPriorityWarn, sourceBaseName(__FILE__),
            "getPropertyValueInternalFor<Quendril::CSSStyleDeclaration::PropertyType::kShorthand>", __LINE__,
            "UNIMPLEMENTED! ");
        return nullptr;
    }
    // A kept pair wins over the longhands, since a var() text cannot be rebuilt from them.
    if (hasInlineShorthandPair(key))
        return CSSStyleValuePair::toString(m_pairs[indexOf(key)]);
    std::string text;
    switch (row->family) {
    case ShorthandRow::Border:
        return borderText();
    case ShorthandRow::Side:
        // The three false flags say that the sides do not differ, which holds here because only
        // one side is being written. borderText passes real flags instead.
        text = serializeBorderSide(longhandText(row->longhand(0)), false, longhandText(row->longhand(1)), false,
            longhandText(row->longhand(2)), false);
        break;
    case ShorthandRow::FourSide: {
        std::string sides[4];
        for (uint32_t i = 0; i < 4; ++i) {
            sides[i] = longhandText(row->longhand(i));
            if (sides[i].empty())
                return String::emptyString;
        }
        text = foldFourSides(sides[0], sides[1], sides[2], sides[3]);
        break;
    }
    case ShorthandRow::TwoValue: {
        std::string first = longhandText(row->longhand(0));
        std::string second = longhandText(row->longhand(1));
        // Equal halves fold into one word: 4px and 4px read back as "4px", while 4px and 8px read
        // back as "4px 8px".
        text = first == second ? first : first + " " + second;
        break;
    }
    case ShorthandRow::BorderRadius:
        return borderRadiusText();
    case ShorthandRow::Mask:
        logWithLocation(LogPriorityWarn, sourceBaseName(__FILE__), "Mask", __LINE__, "Unsupported css property: mask");
        return String::emptyString;
    default:
        return compositeShorthandText(*row, key);
    }
    return String::fromUTF8(text);
}

// Does nothing for a key without a row or for the mask family. For the others the longhands go in
// the order of the row's removal table, which is separate from the order in which they are stored.
void CSSStyleDeclaration::removeShorthand(KeyKind key)
{
    const ShorthandRow* row = shorthandRow(key);
    if (!row || row->family == ShorthandRow::Mask)
        return;
    for (uint32_t i = 0; i < row->count; ++i)
        removeValuePair(keyAt(row->removeOrder, i));
    // border removes its four sides with their removers, which also drop
    // the sides' own pairs.
    if (row->family == ShorthandRow::Border) {
        removeValuePair(KeyKind::BorderTop);
        removeValuePair(KeyKind::BorderRight);
        removeValuePair(KeyKind::BorderBottom);
        removeValuePair(KeyKind::BorderLeft);
    }
    // The shorthand's own pair goes too; it may hold a var() text that would otherwise outlive the
    // longhands.
    removeValuePair(key);
}

// Shared first step of the setters. True means that words is filled and the caller must parse it.
// False means that the value is already dealt with, either by removal for an empty text or by
// keeping a var() text whole, so the caller must stop.
bool CSSStyleDeclaration::startShorthandValue(KeyKind key, const char* text, size_t length, bool important,
    CSSValueTokenList& words, const char* separators)
{
    if (!length) {
        removeShorthand(key);
        return false;
    }
    wordsOf(words, text, length, separators);
    // The probe only satisfies the check's signature here. The pair that gets stored is built
    // afresh from the full text.
    CSSStyleValuePair probe;
    if (tokensHaveVariableReference(probe, words)) {
        storeShorthandVariablePair(key, text, length, important);
        return false;
    }
    return true;
}

// Keeps the text as it was written, not the split words. The pair holds the String pointer as an
// integer, and valueKind marks it as a variable reference.
void CSSStyleDeclaration::storeShorthandVariablePair(KeyKind key, const char* text, size_t length, bool important)
{
    CSSStyleValuePair pair;
    pair.valueKind = CSSStyleValuePair::kVariableReference;
    pair.value = reinterpret_cast<uintptr_t>(String::fromUTF8(text, length));
    pair.important = important;
    setValuePair(key, pair);
}

// Expects one parsed pair per longhand, in the row's order. Callers parse the whole value first,
// so a rejected value never gets here and the earlier declarations survive it.
void CSSStyleDeclaration::storeLonghands(const ShorthandRow& row, KeyKind key, const CSSStyleValuePair* pairs,
    bool important)
{
    // Longhands now carry the value: a var() text kept under the shorthand
    // from an earlier value would otherwise still be read back.
    removeValuePair(key);
    // When either longhand has a physical or logical counterpart, both are removed first, so that
    // neither new pair is written over an old one.
    if (row.family == ShorthandRow::TwoValue && row.reinsert
        && (hasPhysicalLogicalCounterpart(row.longhand(0)) || hasPhysicalLogicalCounterpart(row.longhand(1))))
        removeShorthand(key);
    for (uint32_t i = 0; i < row.count; ++i) {
        KeyKind longhand = row.longhand(i);
        // Works on a copy because the input is const and the important flag belongs to this call.
        // A flag already set in the pairs is overwritten.
        CSSStyleValuePair pair = pairs[i];
        pair.important = important;
        // Four-side rows always allow reinsertion and side rows only when the row says so. Even
        // then a longhand is removed first only if needsReinsertion asks for it.
        bool reinsert = row.family == ShorthandRow::FourSide || (row.family == ShorthandRow::Side && row.reinsert);
        if (reinsert && needsReinsertion(longhand))
            removeValuePair(longhand);
        setValuePair(longhand, pair);
    }
}

// Takes one CSS-wide keyword for all sides, or one to four words in the order top, right, bottom,
// left. Any other count leaves the declaration as it was.
void CSSStyleDeclaration::setFourSideShorthand(const ShorthandRow& row, KeyKind key, const char* text, size_t length,
    bool important)
{
    CSSValueTokenList words;
    if (!startShorthandValue(key, text, length, important, words))
        return;
    CSSStyleValuePair sides[4];
    if (parseGlobalKeyword(sides[0], words)) {
        sides[1] = sides[2] = sides[3] = sides[0];
        storeLonghands(row, key, sides, important);
        return;
    }
    if (words.empty() || words.size() > 4)
        return;
    // Every word is parsed before anything is stored, so a bad third word cannot leave the first
    // two sides changed.
    CSSStyleValuePair values[4];
    for (size_t i = 0; i < words.size(); ++i) {
        if (!updateValueUnitFourSidedShorthandProperty(values[i], key, words[i]))
            return;
    }
    // Missing sides copy the opposite one, or the first if there is none. "1px 2px 3px" has count
    // 3, giving 1px, 2px, 3px and, for the left side, the 2px of sides[1]. "1px 2px" gives 1px,
    // 2px, 1px, 2px.
    size_t count = words.size();
    sides[0] = values[0];
    sides[1] = count > 1 ? values[1] : values[0];
    sides[2] = count > 2 ? values[2] : values[0];
    sides[3] = count > 3 ? values[3] : sides[1];
    storeLonghands(row, key, sides, important);
}

// The parts must keep the order width, style, colour, because storeLonghands matches them to the
// row's longhands by index.
void CSSStyleDeclaration::setSideShorthand(const ShorthandRow& row, KeyKind key, const char* text, size_t length,
    bool important)
{
    CSSValueTokenList words;
    CSSStyleValuePair parts[3];
    if (startShorthandValue(key, text, length, important, words) && sideParts(words, parts))
        storeLonghands(row, key, parts, important);
}

// Reads the important flag from width alone and applies it to all twelve longhands, so the caller
// must have set it there.
void CSSStyleDeclaration::setAllBorderSides(const CSSStyleValuePair& width, const CSSStyleValuePair& style,
    const CSSStyleValuePair& color)
{
    // The logical sides go first, so the physical ones stand alone.
    for (KeyKind logical : { KeyKind::BorderBlockStart, KeyKind::BorderBlockEnd, KeyKind::BorderInlineStart,
             KeyKind::BorderInlineEnd })
        removeShorthand(logical);
    CSSStyleValuePair parts[3] = { width, style, color };
    for (KeyKind side : { KeyKind::BorderTop, KeyKind::BorderRight, KeyKind::BorderBottom, KeyKind::BorderLeft })
        storeLonghands(*shorthandRow(side), side, parts, width.important);
}

// The sides are touched only after the whole value has parsed, so an invalid border leaves the old
// one in place.
void CSSStyleDeclaration::setBorder(const char* text, size_t length, bool important)
{
    CSSValueTokenList words;
    CSSStyleValuePair parts[3];
    if (!startShorthandValue(KeyKind::Border, text, length, important, words) || !sideParts(words, parts))
        return;
    // setAllBorderSides takes no flag of its own and reads it from the width pair, so this must
    // come before that call.
    for (CSSStyleValuePair& part : parts)
        part.important = important;
    removeValuePair(KeyKind::Border);
    setAllBorderSides(parts[0], parts[1], parts[2]);
}

// Folds the four sides of width, style and colour separately, then joins the three results. A
// group lacking even one side keeps an empty text, and sidesDiffer tells the serializer about
// groups whose sides are not all alike.
String* CSSStyleDeclaration::borderText()
{
    struct Family {
        KeyKind shorthand;
        std::string text;
        bool sidesDiffer;
    } families[3] = { { KeyKind::BorderWidth, {}, false }, { KeyKind::BorderStyle, {}, false },
        { KeyKind::BorderColor, {}, false } };
    for (Family& family : families) {
        const ShorthandRow& row = *shorthandRow(family.shorthand);
        std::string sides[4];
        bool complete = true;
        for (uint32_t i = 0; i < 4; ++i) {
            sides[i] = longhandText(row.longhand(i));
            complete = complete && !sides[i].empty();
        }
        if (complete)
            family.text = foldFourSides(sides[0], sides[1], sides[2], sides[3], &family.sidesDiffer);
    }
    return String::fromUTF8(serializeBorderSide(families[0].text, families[0].sidesDiffer, families[1].text,
        families[1].sidesDiffer, families[2].text, families[2].sidesDiffer));
}

// Accepts a CSS-wide keyword, one word for both longhands, or two words. The allowed length forms
// come from the row and may differ between one and two words; "normal" is taken only as a single
// word.
void CSSStyleDeclaration::setTwoValueShorthand(const ShorthandRow& row, KeyKind key, const char* text, size_t length,
    bool important)
{
    CSSValueTokenList words;
    if (!startShorthandValue(key, text, length, important, words))
        return;
    CSSStyleValuePair values[2];
    if (parseGlobalKeyword(values[0], words)) {
        values[1] = values[0];
    } else if (words.size() == 1) {
        if (row.acceptsNormal && words[0] == "normal")
            values[0].valueKind = CSSStyleValuePair::kNormal;
        else if (!updateValueLength(values[0], words[0], row.oneWordFlags))
            return;
        values[1] = values[0];
    } else if (words.size() == 2) {
        if (!updateValueLength(values[0], words[0], row.twoWordFlags)
            || !updateValueLength(values[1], words[1], row.twoWordFlags))
            return;
    } else {
        return;
    }
    storeLonghands(row, key, values, important);
}

// Splits the text at the slash, spreads each half over the four corners and parses each corner
// from its one or two radii. Nothing is stored unless all four corners parse.
void CSSStyleDeclaration::setBorderRadius(const char* text, size_t length, bool important)
{
    if (!length) {
        removeShorthand(KeyKind::BorderRadius);
        return;
    }
    CSSValueTokenList words;
    wordsOf(words, text, length, "/");
    // Nine words are the longest valid form: four radii, the slash and four more.
    if (words.empty() || words.size() > 9)
        return;
    CSSStyleValuePair probe;
    if (tokensHaveVariableReference(probe, words)) {
        storeShorthandVariablePair(KeyKind::BorderRadius, text, length, important);
        return;
    }
    // Horizontal radii before the slash, vertical ones after it.
    const std::string* radii[2][4];
    // The radii are pointers into words, so that list must stay unchanged until the corners are
    // built.
    size_t counts[2] = { 0, 0 };
    size_t axis = 0;
    for (size_t i = 0; i < words.size(); ++i) {
        if (words[i] == "/") {
            // Refuses a slash in first place and a second slash. With the check for an empty list
            // above, this ensures at least one horizontal radius.
            if (!i || axis)
                return;
            axis = 1;
            continue;
        }
        if (counts[axis] == 4)
            return;
        radii[axis][counts[axis]++] = &words[i];
    }
    // A slash must be followed by at least one vertical radius.
    if (axis && !counts[1])
        return;
    CSSStyleValuePair corners[4];
    for (uint32_t corner = 0; corner < 4; ++corner) {
        // Without a slash a corner gets one word, otherwise the horizontal radius and then the
        // vertical. "10px 20px / 5px" has counts 2 and 1, so the corners become 10px 5px, 20px
        // 5px, 10px 5px and 20px 5px.
        CSSValueTokenList cornerWords;
        for (size_t a = 0; a < 2; ++a) {
            size_t count = counts[a];
            if (!count)
                continue;
            // 1: 1111, 2: 1212, 3: 1232, 4: 1234.
            size_t index = corner;
            if (count == 1)
                index = 0;
            else if (count == 2)
                index = corner % 2;
            else if (count == 3 && corner == 3)
                index = 1;
            cornerWords.append(std::string(*radii[a][index]));
        }
        if (!updateValueBorderRadius(corners[corner], cornerWords))
            return;
    }
    storeLonghands(*shorthandRow(KeyKind::BorderRadius), KeyKind::BorderRadius, corners, important);
}

// A blank inside any corner's text means two radii, and then the slash form is needed for all four
// corners.
String* CSSStyleDeclaration::borderRadiusText()
{
    const ShorthandRow& row = *shorthandRow(KeyKind::BorderRadius);
    std::string texts[4];
    bool twoRadii = false;
    for (uint32_t i = 0; i < 4; ++i) {
        texts[i] = longhandText(row.longhand(i));
        twoRadii = twoRadii || texts[i].find(' ') != std::string::npos;
    }
    std::string text;
    if (!twoRadii) {
        appendFoldedFourSides(text, texts[0], texts[1], texts[2], texts[3]);
        return String::fromUTF8(text);
    }
    std::string horizontal[4];
    std::string vertical[4];
    for (uint32_t i = 0; i < 4; ++i) {
        // "10px 5px" splits into 10px and 5px. A corner with a single radius has no blank, so
        // substr takes the whole text and the same radius serves both axes.
        size_t blank = texts[i].find(' ');
        horizontal[i] = texts[i].substr(0, blank);
        vertical[i] = blank == std::string::npos ? texts[i] : texts[i].substr(blank + 1);
    }
    appendFoldedFourSides(text, horizontal[0], horizontal[1], horizontal[2], horizontal[3]);
    text += " / ";
    appendFoldedFourSides(text, vertical[0], vertical[1], vertical[2], vertical[3]);
    return String::fromUTF8(text);
}

} // namespace Quendril
