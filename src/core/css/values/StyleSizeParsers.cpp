// object-position and clip. The six box sizes are read in StyleValueParsers.
#include "core/css/values/StyleValueParsers.h"

#include "core/css/tokenizer/CSSValueScanner.h"
#include "core/css/tokenizer/CSSValueTokenizer.h"
#include "core/css/values/CSSLength.h"
#include "core/css/values/CSSStyleValueList.h"
#include "core/css/values/CSSValueRecords.h"
#include "core/css/values/StyleTextHelpers.h"
#include "core/dom/Document.h"

#include <gc.h>

#include <cmath>
#include <new>

namespace Quendril {

// Translates the document's own mode constants into the parser's enum, so size parsing does not
// depend on the Document class's values.
DocumentCompatibilityMode compatibilityModeOf(Document* document)
{
    if (!document)
        return DocumentCompatibilityMode::NoQuirks;
    switch (document->compatibilityMode()) {
    case Document::QuirksMode:
        return DocumentCompatibilityMode::Quirks;
    case Document::LimitedQuirksMode:
        return DocumentCompatibilityMode::LimitedQuirks;
    // The default label also takes a mode the two cases do not name, so a mode added to Document
    // parses as NoQuirks until it gets its own case.
    default:
        return DocumentCompatibilityMode::NoQuirks;
    }
}

namespace {

// These numbers are stored in the value pairs, and positionValueToLength switches on the bare
// values 1 to 5, so both places must change together. Zero is kept for "not a keyword", which lets
// callers test a keyword as a boolean.
enum PositionKeyword : uint32_t {
    kNoKeyword = 0,
    kTop = 1,
    kRight = 2,
    kBottom = 3,
    kLeft = 4,
    kCenter = 5,
};

// The comparison is exact and case-sensitive, so words must arrive in lower case. A length or an
// unknown word gives kNoKeyword.
uint32_t positionKeyword(const std::string& word)
{
    if (word == "top")
        return kTop;
    if (word == "right")
        return kRight;
    if (word == "bottom")
        return kBottom;
    if (word == "left")
        return kLeft;
    if (word == "center")
        return kCenter;
    return kNoKeyword;
}

// center is neither a horizontal nor a vertical edge, because its axis depends on the word beside
// it.
bool isHorizontalEdge(uint32_t keyword)
{
    return keyword == kLeft || keyword == kRight;
}

bool isVerticalEdge(uint32_t keyword)
{
    return keyword == kTop || keyword == kBottom;
}

CSSStyleValuePair keywordPair(uint32_t keyword)
{
    CSSStyleValuePair pair;
    pair.valueKind = CSSStyleValuePair::kPositionKeyword;
    pair.setKeywordValue(keyword);
    return pair;
}

// One word after reading. The pair holds the value for keywords and lengths alike; keyword stays
// kNoKeyword for a length, and present tells a word that was read from an unused slot.
struct PositionItem {
    bool present { false };
    uint32_t keyword { kNoKeyword };
    CSSStyleValuePair pair;
};

// Reads position words, refusing a second keyword of one axis anywhere.
struct PositionWordReader {
    bool sawHorizontal { false };
    bool sawVertical { false };

    // Fills item from one word, trying the keywords before a length or percentage. The flags last
    // across calls on one reader, so "left right" fails at its second word; lengths leave the
    // flags alone.
    bool read(const std::string& word, PositionItem& item)
    {
        uint32_t keyword = positionKeyword(word);
        if (keyword) {
            // center lands on the vertical flag here, but the test below keeps it from reading or
            // setting that flag, so it can stand beside an edge of either axis.
            bool& seen = isHorizontalEdge(keyword) ? sawHorizontal : sawVertical;
            if (keyword != kCenter) {
                if (seen)
                    return false;
                seen = true;
            }
            item.keyword = keyword;
            item.pair = keywordPair(keyword);
        } else if (!updateValueLength(item.pair, word, kAllowNegative | kAllowPercentage)) {
            return false;
        }
        item.present = true;
        return true;
    }
};

// Three or four items: edges with their offsets and at most one center.
bool resolveEdgeOffsets(PositionItem* items, size_t count, CSSStyleValuePair& horizontal, CSSStyleValuePair& vertical)
{
    bool haveHorizontal = false;
    bool haveVertical = false;
    bool center = false;
    // Unread slots have present false, so the walk ends at the first of them even though the
    // caller passes the full array size.
    for (size_t i = 0; i < count && items[i].present; ++i) {
        uint32_t keyword = items[i].keyword;
        // An offset is consumed together with the edge before it, so a length met here has no edge
        // to belong to, as in "center 10px".
        if (!keyword)
            return false;
        if (keyword == kCenter) {
            if (center)
                return false;
            center = true;
            continue;
        }
        CSSStyleValuePair value = items[i].pair;
        // An edge followed by a length becomes one (keyword, offset) record, and the extra
        // increment skips the length. "right 10px bottom 20px" gives (right, 10px) for the
        // horizontal value and (bottom, 20px) for the vertical one.
        if (i + 1 < count && items[i + 1].present && !items[i + 1].keyword) {
            value.valueKind = CSSStyleValuePair::kValuePair;
            value.value = reinterpret_cast<uintptr_t>(CSSValuePairRecord::create(items[i].pair, items[i + 1].pair));
            ++i;
        }
        bool& have = isHorizontalEdge(keyword) ? haveHorizontal : haveVertical;
        if (have)
            return false;
        have = true;
        (isHorizontalEdge(keyword) ? horizontal : vertical) = value;
    }
    // center can be placed only once the edges are known, since it takes the axis they left open:
    // "left 10px center" centers vertically, "center bottom 10px" horizontally. With both axes
    // taken there is no room for it. The caller makes sure that at least one edge is among the
    // items.
    if (center) {
        if (!haveHorizontal)
            horizontal = keywordPair(kCenter);
        else if (!haveVertical)
            vertical = keywordPair(kCenter);
        else
            return false;
        haveHorizontal = haveVertical = true;
    }
    return haveHorizontal && haveVertical;
}

// A single word sets one axis and the other is centered: "top" gives center and top, while "left",
// "center" or "10px" goes to the horizontal value.
void placeSingle(const PositionItem& item, CSSStyleValuePair& horizontal, CSSStyleValuePair& vertical)
{
    if (isVerticalEdge(item.keyword)) {
        horizontal = keywordPair(kCenter);
        vertical = item.pair;
    } else {
        horizontal = item.pair;
        vertical = keywordPair(kCenter);
    }
}

} // namespace

// Tries the form with edge offsets first when there are more than two words, then the two-word
// forms. The results are always horizontal before vertical, whatever order the words had.
bool parseObjectPosition(const CSSValueTokenList& words, CSSStyleValuePair& horizontal, CSSStyleValuePair& vertical)
{
    size_t count = words.size();
    if (!count || count > 4)
        return false;
    PositionWordReader reader;
    PositionItem items[4];
    if (!reader.read(words[0], items[0]))
        return false;
    if (count == 1) {
        placeSingle(items[0], horizontal, vertical);
        return true;
    }
    if (!reader.read(words[1], items[1]))
        return false;
    const PositionItem& first = items[0];
    const PositionItem& second = items[1];

    bool thirdIsKeyword = count > 2 && positionKeyword(words[2]);
    // This is the keyword standing directly before the first length: left in "left 10px top", top
    // in "left top 10px". That length would be its offset, and center takes none, so center rules
    // the longer form out.
    uint32_t starter = second.keyword ? second.keyword : first.keyword;
    if (first.keyword && (!!second.keyword != thirdIsKeyword) && starter != kCenter && count > 2) {
        PositionWordReader saved = reader;
        if (reader.read(words[2], items[2])) {
            // A fourth word is read only as the offset of an edge in third place, as 20px in
            // "right 10px bottom 20px".
            if (items[2].keyword && items[2].keyword != kCenter && count > 3 && !positionKeyword(words[3])) {
                if (!reader.read(words[3], items[3]))
                    return false;
            }
            return resolveEdgeOffsets(items, 4, horizontal, vertical);
        }
        reader = saved;
        items[2] = PositionItem();
    }

    // The two-word forms; later words are not read.
    if (reader.sawVertical && !second.keyword) {
        placeSingle(first, horizontal, vertical);
        return true;
    }
    if (isHorizontalEdge(first.keyword)) {
        if (isHorizontalEdge(second.keyword))
            return false;
        horizontal = first.pair;
        vertical = second.pair;
        return true;
    }
    // A vertical edge written first swaps the two values: "top left" gives left as horizontal and
    // top as vertical.
    if (isVerticalEdge(first.keyword)) {
        if (!second.keyword || isVerticalEdge(second.keyword))
            return false;
        horizontal = second.pair;
        vertical = first.pair;
        return true;
    }
    // A leading center yields the horizontal axis only to left or right: "center left" becomes
    // left and center, "center 10px" stays in order.
    if (first.keyword == kCenter) {
        if (isHorizontalEdge(second.keyword)) {
            horizontal = second.pair;
            vertical = first.pair;
        } else {
            horizontal = first.pair;
            vertical = second.pair;
        }
        return true;
    }
    // After a leading length the order is fixed, horizontal then vertical: "10px top" is accepted,
    // "10px left" is not.
    if (isHorizontalEdge(second.keyword))
        return false;
    horizontal = first.pair;
    vertical = second.pair;
    return true;
}

bool updateValueObjectPosition(CSSStyleValuePair& pair, Document*, const CSSValueTokenList& words)
{
    // Parsing into locals leaves the caller's pair untouched when the words are refused.
    CSSStyleValuePair horizontal;
    CSSStyleValuePair vertical;
    if (!parseObjectPosition(words, horizontal, vertical))
        return false;
    CSSStyleValueList* list = CSSStyleValueList::create(CSSStyleValueList::Space);
    list->append(horizontal);
    list->append(vertical);
    pair.valueKind = CSSStyleValuePair::kValueList;
    pair.value = reinterpret_cast<uintptr_t>(list);
    return true;
}

namespace {

// The largest whole number of pixels a layout size holds (33554431), as
// the nearest float not above it.
constexpr float kMaxLayoutPixels = 33554430.0f;

// Reads one edge as a number with an optional length unit, px when there is none. The pieces come
// from a plain split, so surrounding white space is trimmed first.
bool readClipEdge(const std::string& part, Length& out)
{
    std::string text = stripWhitespace(part);
    CSSValueScanner scanner(text);
    skipCSSWhiteSpace(scanner);
    if (!parseNumber(scanner))
        return false;
    float number = scanner.number;
    bool hasUnit = scanner.readIdentifier(0);
    if (hasUnit && !isLengthUnitName(scanner.word.data(), scanner.word.size()))
        return false;
    // Whole and unsigned, within what layout can hold (a huge edge would
    // otherwise overflow the conversion).
    if (!(number > 0))
        number = 0;
    // Cuts to the limit, then drops the fraction: 10.7px becomes 10px. The negated test above also
    // turns a NaN into 0.
    number = std::floor(std::fmin(number, kMaxLayoutPixels));
    CSSLength::Unit unit = hasUnit ? CSSLength::unitFromText(scanner.word.data(), scanner.word.size()) : CSSLength::Px;
    out = CSSLength(unit, number).toLength();
    return true;
}

} // namespace

bool updateValueClip(CSSStyleValuePair& pair, Document*, const CSSValueTokenList& words)
{
    if (words.size() != 1)
        return false;
    const std::string& word = words[0];
    if (word == "auto") {
        pair.valueKind = CSSStyleValuePair::kAuto;
        return true;
    }
    // The first ")" must be the last byte, which refuses nested functions and guarantees at least
    // six bytes, so the length computed for inner cannot wrap around.
    if (word.compare(0, 5, "rect(") || word.find(')') != word.size() - 1)
        return false;
    // Removes the five bytes of "rect(" and the closing one.
    std::string inner = word.substr(5, word.size() - 6);
    std::vector<std::string> parts = splitString(inner, ',');
    // Commas are tried first, then the older form with spaces. splitString keeps empty pieces, so
    // the second form matches edges separated by single spaces.
    if (parts.size() != 4) {
        parts = splitString(inner, ' ');
        if (parts.size() != 4)
            return false;
    }
    Length edges[4];
    for (size_t i = 0; i < 4; ++i) {
        if (!readClipEdge(parts[i], edges[i]))
            return false;
    }
    // The record lives in collected memory, so nothing here frees it. The pair is written only
    // after all four edges were read.
    void* memory = GC_MALLOC(sizeof(ClipRectValue));
    if (!memory)
        return false;
    auto* rect = new (memory) ClipRectValue { edges[0], edges[1], edges[2], edges[3] };
    pair.valueKind = CSSStyleValuePair::kClipRect;
    pair.value = reinterpret_cast<uintptr_t>(rect);
    return true;
}

} // namespace Quendril
