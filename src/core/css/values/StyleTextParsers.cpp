// Text decoration, text-overflow, wrapping and overflow keywords, text and
// box shadows, and the SVG fill and stroke paints.
#include "core/css/values/StyleValueParsers.h"

#include "core/css/tokenizer/CSSValueTokenizer.h"
#include "core/css/values/CSSColorParser.h"
#include "core/css/values/CSSStyleValueList.h"
#include "core/css/values/CSSValueRecords.h"
#include "platform/text/String.h"

namespace Quendril {

namespace {

// The number of "currentcolor" among the named colours.
constexpr uint32_t kCurrentColorIndex = 149;

// Stores the pointer itself, so the pair and the caller share one list, and items appended later
// show up in both.
CSSStyleValuePair listPair(CSSStyleValueList* list)
{
    CSSStyleValuePair pair;
    pair.valueKind = CSSStyleValuePair::kValueList;
    pair.value = reinterpret_cast<uintptr_t>(list);
    return pair;
}

} // namespace

// Collects the words into a list in the order written and refuses a repeated one, as in "underline
// underline". The pair is assigned only at the end, so a refused value leaves it unchanged.
bool updateValueTextDecorationLine(CSSStyleValuePair& pair, Document*, const CSSValueTokenList& words)
{
    if (words.empty())
        return false;
    CSSStyleValueList* list = CSSStyleValueList::create(CSSStyleValueList::Space);
    // Indexed by the keyword number, which reaches 3 for line-through, hence four slots although
    // no word here gives 2.
    bool taken[4] = {};
    for (size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        uint32_t line;
        if (word == "none")
            line = 0;
        else if (word == "underline")
            line = 1;
        else if (word == "line-through")
            line = 3;
        else
            return false;
        if (taken[line])
            return false;
        taken[line] = true;
        CSSStyleValuePair item;
        item.valueKind = CSSStyleValuePair::kTextDecorationLine;
        item.setKeywordValue(line);
        list->append(item);
    }
    pair = listPair(list);
    return true;
}

bool updateValueTextDecorationColor(CSSStyleValuePair& pair, Document*, const CSSValueTokenList& words)
{
    if (words.size() != 1)
        return false;
    const std::string& word = words[0];
    // The kind is set before the word is recognised, so a false return can leave the pair changed
    // and callers must not use it then.
    pair.valueKind = CSSStyleValuePair::kColor;
    if (word == "currentcolor") {
        pair.valueKind = CSSStyleValuePair::kNamedColor;
        // currentcolor is kept as an index into the named colours instead of a fixed colour value,
        // so the pair still says which keyword was written.
        pair.setKeywordValue(kCurrentColorIndex);
        return true;
    }
    if (word == "transparent") {
        // transparent is the kColor payload with all bits zero.
        pair.value = 0;
        return true;
    }
    return updateValueColor(pair, word);
}

bool updateValueTextDecorationStyleFromTokens(CSSStyleValuePair& pair, Document*, const CSSValueTokenList& words)
{
    // The size is tested first because words[0] does not exist in an empty list.
    return words.size() == 1 && updateValueKeyword(pair, CSSStyleValuePair::kTextDecorationStyle, words[0]);
}

// One payload field holds either of the two keyword constants or a string packed by
// CSSTextOverflowValue, so readers must go through that type to tell them apart.
bool updateValueTextOverflow(CSSStyleValuePair& pair, Document*, const CSSValueTokenList& words)
{
    if (words.size() != 1)
        return false;
    const std::string& word = words[0];
    pair.valueKind = CSSStyleValuePair::kTextOverflow;
    if (word == "clip") {
        pair.value = CSSTextOverflowValue::clip;
        return true;
    }
    if (word == "ellipsis") {
        pair.value = CSSTextOverflowValue::ellipsis;
        return true;
    }
    // Needs two bytes so that a lone quote does not count as both the opening and the closing one.
    // The quotes must match and are not stored: a five-byte word keeps its three inner bytes.
    if (word.size() >= 2 && (word[0] == '"' || word[0] == '\'') && word.back() == word[0]) {
        pair.value = CSSTextOverflowValue::fromString(String::fromUTF8(word.data() + 1, word.size() - 2));
        return true;
    }
    // Clears the payload on failure, but the kind set above stays.
    pair.value = 0;
    return false;
}

bool updateValueWordWrap(CSSStyleValuePair& pair, const std::string& word)
{
    return updateValueKeyword(pair, CSSStyleValuePair::kOverflowWrap, word);
}

bool updateValueOverflowX(CSSStyleValuePair& pair, const std::string& word)
{
    return updateValueKeyword(pair, CSSStyleValuePair::kOverflow, word);
}

bool updateValueOverflowY(CSSStyleValuePair& pair, const std::string& word)
{
    // Both axes share one parser and one value kind, so a change to the horizontal one changes
    // this one too.
    return updateValueOverflowX(pair, word);
}

namespace {

// Besides answering, this fills item with the parsed length, which the loop in updateValueShadow
// then appends. Negative and unitless numbers are accepted.
bool isShadowLength(CSSStyleValuePair& item, const std::string& word)
{
    return updateValueLengthOrKeyword(item, word, kAllowNegative | kAllowUnitless);
}

} // namespace

// Builds a comma list with one space list per shadow, and inside each of those a nested list for
// its lengths. The words of "2px 2px red, 1px 1px" give two shadows: the first holds [2px 2px] and
// red, the second only [1px 1px]. Parts keep the order written, so "red 1px 1px" puts the colour
// first and readers must tell parts by kind, not by place.
bool updateValueShadow(CSSStyleValuePair& pair, const CSSValueTokenList& words, bool isBoxShadow)
{
    if (words.empty())
        return false;
    if (words.size() == 1) {
        if (words[0] != "none")
            return false;
        pair.valueKind = CSSStyleValuePair::kNone;
        return true;
    }
    // Six words are four lengths, a colour and inset; text shadows have at most three lengths and
    // a colour, so four.
    const size_t wordLimit = isBoxShadow ? 6 : 4;
    const size_t lengthLimit = isBoxShadow ? 4 : 3;
    CSSStyleValueList* shadows = CSSStyleValueList::create(CSSStyleValueList::CommaSpace);
    bool result = false;
    size_t i = 0;
    while (i < words.size()) {
        if (words[i] == ",") {
            ++i;
            // A comma promises another shadow, so the result is withdrawn until one is complete;
            // "1px 1px ," is refused.
            result = false;
            continue;
        }
        CSSStyleValueList* shadow = CSSStyleValueList::create(CSSStyleValueList::Space);
        bool sawLengths = false;
        bool sawColor = false;
        bool sawInset = false;
        size_t read = 0;
        while (i < words.size() && words[i] != "," && read < wordLimit) {
            const std::string& word = words[i];
            CSSStyleValuePair item;
            if (isShadowLength(item, word)) {
                // The lengths must form one run. A second run, as in "1px 1px red 1px", is refused
                // here, and so is a length beyond the limit, since the loop below stops there and
                // leaves it for the next pass.
                if (sawLengths)
                    return false;
                CSSStyleValueList* lengths = CSSStyleValueList::create(CSSStyleValueList::Space);
                // Starts again at the word just tested, because i has not moved yet, so the first
                // length is parsed twice but appended once.
                while (lengths->size() < lengthLimit && i < words.size() && isShadowLength(item, words[i])) {
                    lengths->append(item);
                    ++i;
                    ++read;
                }
                // A shadow needs at least its horizontal and vertical offsets.
                if (lengths->size() < 2)
                    return false;
                shadow->append(listPair(lengths));
                sawLengths = true;
                continue;
            }
            if (updateValueColor(item, word)) {
                if (sawColor)
                    return false;
                sawColor = true;
            } else {
                // What is neither a length nor a colour can only be inset, allowed once and only
                // for box shadows.
                if (word != "inset" || !isBoxShadow || sawInset)
                    return false;
                sawInset = true;
                // Two parsers have already been given this item and refused the word, so it is
                // reset before it is filled as a string.
                item = CSSStyleValuePair();
                item.valueKind = CSSStyleValuePair::kPlainString;
                item.value = reinterpret_cast<uintptr_t>(String::fromASCII("inset"));
            }
            shadow->append(item);
            ++i;
            ++read;
        }
        // A colour or inset alone, as in "red", does not make a shadow.
        if (!sawLengths)
            return false;
        shadows->append(listPair(shadow));
        result = true;
    }
    if (!result)
        return false;
    pair = listPair(shadows);
    return true;
}

bool updateValueTextShadow(CSSStyleValuePair& pair, const CSSValueTokenList& words)
{
    return updateValueShadow(pair, words, false);
}

bool updateValueBoxShadow(CSSStyleValuePair& pair, const CSSValueTokenList& words)
{
    return updateValueShadow(pair, words, true);
}

namespace {

// Shared by fill and stroke, so both accept the same values. none counts only as the sole word.
bool updateValuePaint(CSSStyleValuePair& pair, const CSSValueTokenList& words)
{
    if (words.empty())
        return false;
    if (words.size() == 1 && words[0] == "none") {
        pair.valueKind = CSSStyleValuePair::kNone;
        return true;
    }
    // A fallback colour after a url() is not kept.
    const std::string& word = words[0];
    // The url() form is tried before the colours, and the first parser to accept the word decides
    // the pair's kind.
    if (updateValueURL(word, pair))
        return true;
    return updateValueColor(pair, word);
}

} // namespace

bool updateValueFill(CSSStyleValuePair& pair, Document*, const CSSValueTokenList& words)
{
    return updateValuePaint(pair, words);
}

bool updateValueStroke(CSSStyleValuePair& pair, Document*, const CSSValueTokenList& words)
{
    return updateValuePaint(pair, words);
}

} // namespace Quendril
