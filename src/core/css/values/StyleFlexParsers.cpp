// Flexible box keywords, flex-basis and the grow and shrink factors,
// border-spacing, and the one-word entry points of the gap shorthand and of
// the table element's border-collapse.
#include "core/css/values/StyleValueParsers.h"

#include "core/css/tokenizer/CSSValueScanner.h"
#include "core/css/tokenizer/CSSValueTokenizer.h"
#include "core/css/values/CSSLength.h"
#include "core/css/values/CSSStyleValueList.h"

namespace Quendril {

// The property constant picks the set of keywords the word is matched against; the result says
// whether it was one of them.
bool updateValueFlexDirection(CSSStyleValuePair& pair, const std::string& word)
{
    return updateValueKeyword(pair, CSSStyleValuePair::kFlexDirection, word);
}

bool updateValueFlexWrap(CSSStyleValuePair& pair, const std::string& word)
{
    return updateValueKeyword(pair, CSSStyleValuePair::kFlexWrap, word);
}

bool updateValueAlignItems(CSSStyleValuePair& pair, const std::string& word)
{
    return updateValueKeyword(pair, CSSStyleValuePair::kAlignItems, word);
}

bool updateValueFlexBasis(CSSStyleValuePair& pair, const std::string& word)
{
    // auto is a flex-basis keyword here, not kAuto.
    if (updateValueKeyword(pair, CSSStyleValuePair::kFlexBasis, word))
        return true;
    // The order of the two attempts matters: with kAllowAuto set, trying lengths first could claim
    // auto before the keyword lookup sees it. Negative lengths are not asked for, since
    // kAllowNegative is left out.
    return updateValueLength(pair, word, kAllowPercentage | kAllowAuto);
}

bool updateValueFlexGrow(CSSStyleValuePair& pair, const std::string& text)
{
    // Set before the text is parsed, so a false return can leave pair already marked kNumber; go
    // by the result, not by the kind.
    pair.valueKind = CSSStyleValuePair::kNumber;
    return updateValueNumber(pair, text, 0);
}

bool updateValueFlexShrink(CSSStyleValuePair& pair, const std::string& text)
{
    return updateValueFlexGrow(pair, text);
}

namespace {

// A finite, non-negative number with a length unit, or 0 alone, filling
// the word.
bool parsePlainLength(const std::string& word, CSSStyleValuePair& pair)
{
    CSSValueScanner scanner(word);
    bool hasUnit;
    if (!readNumberAndLengthUnit(scanner, pair, hasUnit))
        return false;
    float number = CSSLength::fromPayload(pair.value).number();
    // 5px and 0 pass, 5 fails for want of a unit, -1px for its sign, and 5px followed by more
    // bytes at atEnd(). pair has been written by then, even when the answer is false.
    return number >= 0 && (hasUnit || number == 0) && scanner.atEnd();
}

} // namespace

bool readNumberAndLengthUnit(CSSValueScanner& scanner, CSSStyleValuePair& length, bool& hasUnit)
{
    if (!parseNumber(scanner) || !isFiniteCSSNumber(scanner.number))
        return false;
    float number = scanner.number;
    CSSLength::Unit unit = CSSLength::Px;
    // No percent flag, so 10% stops before the % with hasUnit false. The cursor stays after what
    // was read, and the caller decides whether leftover bytes matter.
    hasUnit = scanner.readIdentifier(0);
    if (hasUnit) {
        if (!isLengthUnitName(scanner.word.data(), scanner.word.size()))
            return false;
        unit = CSSLength::unitFromText(scanner.word.data(), scanner.word.size());
    }
    length.valueKind = CSSStyleValuePair::kLength;
    length.value = CSSLength(unit, number).toPayload();
    return true;
}

bool updateValueBorderSpacing(CSSStyleValuePair& pair, Document*, const CSSValueTokenList& words)
{
    if (words.size() == 1)
        return parsePlainLength(words[0], pair);
    if (words.size() != 2)
        return false;
    // Both words are parsed into locals first, so pair stays untouched when the second one fails;
    // 2px 4px becomes a list of horizontal 2px, then vertical 4px.
    CSSStyleValuePair horizontal;
    CSSStyleValuePair vertical;
    if (!parsePlainLength(words[0], horizontal) || !parsePlainLength(words[1], vertical))
        return false;
    CSSStyleValueList* list = CSSStyleValueList::create(CSSStyleValueList::Space);
    list->append(horizontal);
    list->append(vertical);
    pair.valueKind = CSSStyleValuePair::kValueList;
    pair.value = reinterpret_cast<uintptr_t>(list);
    return true;
}

bool updateValueGapFromTokens(CSSStyleValuePair& pair, Document*, const CSSValueTokenList& words)
{
    // The size test must come first: it keeps words[0] from being read on an empty list, and it
    // refuses two-word gaps.
    return words.size() == 1 && updateValueGap(pair, words[0]);
}

bool updateValueBorderCollapseFromTokens(CSSStyleValuePair& pair, Document*, const CSSValueTokenList& words)
{
    return words.size() == 1 && updateValueKeyword(pair, CSSStyleValuePair::kBorderCollapse, words[0]);
}

} // namespace Quendril
