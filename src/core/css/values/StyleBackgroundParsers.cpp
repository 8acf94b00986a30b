// The value parsers of the background, mask and border-image longhands, and
// the background-position reader that the shorthands and radial gradient
// centres share.
#include "core/css/tokenizer/CSSValueScanner.h"
#include "core/css/tokenizer/CSSValueTokenizer.h"
#include "core/css/values/CSSKeywords.h"
#include "core/css/values/CSSStyleValueList.h"
#include "core/css/values/CSSValueRecords.h"
#include "core/css/values/StyleValueParsers.h"
#include "platform/logging/Logging.h"
#include "platform/text/String.h"

#include <vector>

namespace Quendril {

using KeyKind = CSSStyleValuePair::KeyKind;
using ValueKind = CSSStyleValuePair::ValueKind;

namespace {

// A run of words [begin, end) of one layer.
struct Layer {
    size_t begin;
    size_t end;
    size_t size() const { return end - begin; }
};

// Cuts the words into layers at "," words. False for a "," when commas are
// not allowed, first, last or doubled (an empty layer).
bool cutLayers(const CSSValueTokenList& words, bool commasAllowed, std::vector<Layer>& layers)
{
    size_t begin = 0;
    // The loop runs one step past the last word, so that the end of the list closes the final
    // layer just as a comma would. For "a , b" the layers are [0, 1) and [2, 3).
    for (size_t i = 0; i <= words.size(); ++i) {
        if (i < words.size() && words[i] != ",")
            continue;
        if (i < words.size() && !commasAllowed)
            return false;
        // Nothing lies between two cuts. This also catches a trailing comma: for "a ," begin is 2
        // when i reaches the size 2. An empty word list fails here too.
        if (i == begin)
            return false;
        layers.push_back({ begin, i });
        begin = i + 1;
    }
    return true;
}

// Stores the list in the pair before it has any items. A parser that returns false later leaves a
// partly filled list behind, so a caller may use the pair only after true.
CSSStyleValueList* newList(CSSStyleValuePair& pair, CSSStyleValueList::Separator separator)
{
    CSSStyleValueList* list = CSSStyleValueList::create(separator);
    pair.valueKind = CSSStyleValuePair::kValueList;
    pair.value = reinterpret_cast<uintptr_t>(list);
    return list;
}

// Leaves the item untouched when the word is not a keyword of this kind, so callers can go on to
// try another reader on the same item.
bool keywordItem(CSSStyleValuePair& item, ValueKind kind, const std::string& word)
{
    const CSSKeyword* keyword = findCSSKeyword(kind, word.data(), word.size());
    if (!keyword)
        return false;
    item.valueKind = kind;
    item.setKeywordValue(keyword->value);
    return true;
}

// One keyword per layer.
bool keywordLayers(CSSStyleValuePair& pair, ValueKind kind, const CSSValueTokenList& words, bool commasAllowed)
{
    CSSStyleValueList* list = newList(pair, CSSStyleValueList::CommaSpace);
    std::vector<Layer> layers;
    if (words.empty() || !cutLayers(words, commasAllowed, layers))
        return false;
    for (const Layer& layer : layers) {
        CSSStyleValuePair item;
        // The size is tested first because only the first word of the layer is looked up; a second
        // word would otherwise be dropped unnoticed.
        if (layer.size() != 1 || !keywordItem(item, kind, words[layer.begin]))
            return false;
        list->append(item);
    }
    return true;
}

// A plain number that is not negative, filling the word.
bool plainNumber(CSSStyleValuePair& item, const std::string& word)
{
    float number;
    if (!parseWholeNumber(word.data(), word.size(), false, number))
        return false;
    item.valueKind = CSSStyleValuePair::kNumber;
    item.setFloatValue(number);
    return true;
}

// One to four words, each a plain number or a length read with flags.
bool numberOrLengthList(CSSStyleValuePair& pair, const CSSValueTokenList& words, uint32_t flags)
{
    if (words.empty() || words.size() > 4)
        return false;
    CSSStyleValueList* list = newList(pair, CSSStyleValueList::Space);
    for (size_t i = 0; i < words.size(); ++i) {
        CSSStyleValuePair item;
        // The plain number goes first, so "2" is stored as kNumber and the length reader sees only
        // words that are not bare numbers.
        if (!plainNumber(item, words[i]) && !updateValueLength(item, words[i], flags))
            return false;
        list->append(item);
    }
    return true;
}

} // namespace

bool updateValueBackgroundRepeat(CSSStyleValuePair& pair, const std::string& word)
{
    return keywordItem(pair, CSSStyleValuePair::kRepeatStyle, word);
}

namespace {

// Reads one word for one axis, whose two keyword values the caller passes in. A keyword of the
// other axis fails at once and is not tried as a length. The lookup goes to a local item, so a
// refused keyword does not reach the pair.
bool positionWord(CSSStyleValuePair& pair, const std::string& word, uint32_t keyword1, uint32_t keyword2)
{
    CSSStyleValuePair keyword;
    if (keywordItem(keyword, CSSStyleValuePair::kPositionKeyword, word)) {
        uint32_t value = keyword.keywordValue();
        // Value 5 is the centre, which suits both axes.
        if (value != keyword1 && value != keyword2 && value != 5)
            return false;
        pair = keyword;
        return true;
    }
    return updateValueLength(pair, word, kAllowNegative | kAllowPercentage);
}

} // namespace

bool updateValuePositionX(CSSStyleValuePair& pair, const std::string& word)
{
    // The horizontal keywords have the even values 4 and 2, the vertical ones the odd values 1 and
    // 3. The four-word form in parseBackgroundPosition relies on this parity.
    return positionWord(pair, word, 4, 2);
}

bool updateValuePositionY(CSSStyleValuePair& pair, const std::string& word)
{
    return positionWord(pair, word, 1, 3);
}

bool updateValueBackgroundAttachment(CSSStyleValuePair& pair, const CSSValueTokenList& words, bool commasAllowed)
{
    return keywordLayers(pair, CSSStyleValuePair::kBackgroundAttachment, words, commasAllowed);
}

bool updateValueBackgroundAttachment(CSSStyleValuePair& pair, const CSSValueTokenList& words)
{
    return updateValueBackgroundAttachment(pair, words, true);
}

bool updateValueBackgroundBox(CSSStyleValuePair& pair, const CSSValueTokenList& words, bool commasAllowed)
{
    return keywordLayers(pair, CSSStyleValuePair::kBox, words, commasAllowed);
}

bool updateValueBackgroundBox(CSSStyleValuePair& pair, const CSSValueTokenList& words)
{
    return updateValueBackgroundBox(pair, words, true);
}

bool updateValueBackgroundSize(CSSStyleValuePair& pair, const CSSValueTokenList& words, bool commasAllowed)
{
    CSSStyleValueList* list = newList(pair, CSSStyleValueList::CommaSpace);
    std::vector<Layer> layers;
    if (words.empty() || !cutLayers(words, commasAllowed, layers))
        return false;
    for (const Layer& layer : layers) {
        if (layer.size() > 2)
            return false;
        CSSStyleValuePair item;
        // A layer that is one keyword is stored as that keyword itself. Anything else becomes an
        // inner space-separated list, even for a single length, so code that reads the value must
        // expect both shapes. The keyword table is not consulted for a layer of two words.
        if (layer.size() == 1 && keywordItem(item, CSSStyleValuePair::kBackgroundSize, words[layer.begin])) {
            list->append(item);
            continue;
        }
        CSSStyleValueList* size = newList(item, CSSStyleValueList::Space);
        for (size_t i = layer.begin; i < layer.end; ++i) {
            CSSStyleValuePair length;
            if (!updateValueLength(length, words[i], kAllowPercentage | kAllowAuto))
                return false;
            size->append(length);
        }
        list->append(item);
    }
    return true;
}

bool updateValueBackgroundSize(CSSStyleValuePair& pair, const CSSValueTokenList& words)
{
    return updateValueBackgroundSize(pair, words, true);
}

// Does without cutLayers, as each image is exactly one word. afterImage tells whether the previous
// word was an image: a comma needs it set, an image needs it clear. That refuses a leading or
// doubled comma and two images in a row.
bool updateValueBackgroundImage(CSSStyleValuePair& pair, const CSSValueTokenList& words, bool commasAllowed)
{
    CSSStyleValueList* list = newList(pair, CSSStyleValueList::CommaSpace);
    bool afterImage = false;
    for (size_t i = 0; i < words.size(); ++i) {
        if (words[i] == ",") {
            if (!commasAllowed || !afterImage)
                return false;
            afterImage = false;
            continue;
        }
        CSSStyleValuePair image;
        if (afterImage || !updateValueImage(image, words[i]))
            return false;
        list->append(image);
        afterImage = true;
    }
    // Still false when there were no words or the last one was a comma, so both fail here.
    return afterImage;
}

bool updateValueBackgroundImage(CSSStyleValuePair& pair, const CSSValueTokenList& words)
{
    return updateValueBackgroundImage(pair, words, true);
}

// Shared by the background, mask and border-image sources. A gradient is tried only once the word
// has proved to be neither "none" nor a URL.
bool updateValueImage(CSSStyleValuePair& pair, const std::string& word)
{
    return updateValueNoneOrURL(pair, word) || updateValueGradient(pair, word);
}

bool updateValueNoneOrURL(CSSStyleValuePair& pair, const std::string& word)
{
    if (word == "none") {
        pair.valueKind = CSSStyleValuePair::kNone;
        return true;
    }
    return updateValueURL(word, pair);
}

bool updateValueBorderImageSource(CSSStyleValuePair& pair, const std::string& word)
{
    return updateValueImage(pair, word);
}

bool updateValueUnitBorderImageRepeat(CSSStyleValuePair& pair, const CSSValueTokenList& words)
{
    if (words.empty() || words.size() > 2)
        return false;
    CSSStyleValueList* list = newList(pair, CSSStyleValueList::Space);
    for (size_t i = 0; i < words.size(); ++i) {
        CSSStyleValuePair item;
        if (!keywordItem(item, CSSStyleValuePair::kBorderImageRepeat, words[i])) {
            // Only an unknown keyword is logged; a wrong number of words fails silently above.
            logWithLocation(LogPriorityWarn, "Style", "updateValueUnitBorderImageRepeat", __LINE__,
                "Unsupported css property: border-image-repeat with %s", words[i].c_str());
            return false;
        }
        list->append(item);
    }
    return true;
}

bool updateValueBorderImageSlice(CSSStyleValuePair& pair, const CSSValueTokenList& words)
{
    if (words.empty() || words.size() > 5)
        return false;
    size_t numbers = words.size();
    // "fill" is recognised only as the last word. "10 20% fill" leaves two numbers, a lone "fill"
    // leaves none and fails, and "fill 10" fails below because its first word is no number.
    bool fill = words[numbers - 1] == "fill";
    if (fill)
        --numbers;
    // Four numbers at most: a fifth is only allowed as "fill".
    if (!numbers || numbers > 4)
        return false;
    CSSStyleValueList* list = newList(pair, CSSStyleValueList::Space);
    for (size_t i = 0; i < numbers; ++i) {
        CSSStyleValuePair item;
        // The length reader is used here for percentages alone: a word it accepts with any other
        // kind, such as 10px, is refused by the kind test.
        if (!plainNumber(item, words[i])
            && !(updateValueLength(item, words[i], kAllowPercentage)
                && item.valueKind == CSSStyleValuePair::kPercentage))
            return false;
        list->append(item);
    }
    // The keyword follows the numbers as a string item, so the list may hold five entries, and
    // only its last can be "fill".
    if (fill) {
        CSSStyleValuePair item;
        item.valueKind = CSSStyleValuePair::kPlainString;
        item.value = reinterpret_cast<uintptr_t>(String::fromASCII("fill"));
        list->append(item);
    }
    return true;
}

bool updateValueBorderImageWidth(CSSStyleValuePair& pair, const CSSValueTokenList& words)
{
    // Widths may be percentages or "auto"; outsets pass no flags and so ask for neither.
    return numberOrLengthList(pair, words, kAllowPercentage | kAllowAuto);
}

bool updateValueBorderImageOutset(CSSStyleValuePair& pair, const CSSValueTokenList& words)
{
    return numberOrLengthList(pair, words, 0);
}

// Splits every layer into a horizontal and a vertical part. Each layer adds one entry to both
// lists, so they have equal length and entry i of each belongs to layer i. After false, x and y
// may hold lists that stop at the bad layer.
bool parseBackgroundPosition(const CSSValueTokenList& words, KeyKind shorthand, CSSStyleValuePair& x,
    CSSStyleValuePair& y, bool commasAllowed)
{
    (void)shorthand; // background-position and mask-position read alike.
    // Layers are written back with commas between them, so that the text
    // of a list of positions reads back as the same layers.
    CSSStyleValueList::Separator separator = commasAllowed ? CSSStyleValueList::CommaSpace : CSSStyleValueList::Space;
    CSSStyleValueList* xs = newList(x, separator);
    CSSStyleValueList* ys = newList(y, separator);
    std::vector<Layer> layers;
    if (words.empty() || !cutLayers(words, commasAllowed, layers))
        return false;
    CSSStyleValuePair center;
    center.valueKind = CSSStyleValuePair::kPositionKeyword;
    center.setKeywordValue(5);
    for (const Layer& layer : layers) {
        CSSStyleValuePair px;
        CSSStyleValuePair py;
        const std::string* word = &words[layer.begin];
        // One, two or four words make a position; three words, or more than four, are refused by
        // the default case.
        switch (layer.size()) {
        case 1:
            // The horizontal reading comes first, so a lone length or percentage is an x with y
            // centred: "30%" means 30% and centre. Only a vertical keyword gets as far as the
            // second test.
            if (updateValuePositionX(px, word[0]))
                py = center;
            else if (updateValuePositionY(py, word[0]))
                px = center;
            else
                return false;
            break;
        case 2:
            // The normal order is x, then y. Either call may already have written its pair when
            // the test fails, which does no harm: the swapped reading below sets both again or the
            // whole parse fails.
            if (!updateValuePositionX(px, word[0]) || !updateValuePositionY(py, word[1])) {
                // Two keywords may come in either order (top left).
                CSSStyleValuePair a;
                CSSStyleValuePair b;
                // Swapping is limited to two keywords, as a length fixes the order: "top 10px"
                // fails because its second word is not a keyword.
                bool keywords = keywordItem(a, CSSStyleValuePair::kPositionKeyword, word[0])
                    && keywordItem(b, CSSStyleValuePair::kPositionKeyword, word[1]);
                // Two keywords of the same axis fail in this order as well, since one of them
                // never suits the axis it is read for.
                if (!keywords || !updateValuePositionY(py, word[0]) || !updateValuePositionX(px, word[1]))
                    return false;
            }
            break;
        // Edge and offset alternate: words 0 and 2 are edges, words 1 and 3 their distances. The
        // centre is refused, as it is not an edge to measure from.
        case 4: {
            CSSStyleValuePair edges[2];
            CSSStyleValuePair offsets[2];
            for (size_t i = 0; i < 2; ++i) {
                if (!keywordItem(edges[i], CSSStyleValuePair::kPositionKeyword, word[2 * i])
                    || edges[i].keywordValue() == 5
                    || !updateValueLength(offsets[i], word[2 * i + 1], kAllowNegative | kAllowPercentage))
                    return false;
            }
            // Parity is enough to tell the axes apart because the odd value 5, the centre, was
            // refused in the loop above.
            auto horizontal = [](const CSSStyleValuePair& edge) { return edge.keywordValue() % 2 == 0; };
            if (horizontal(edges[0]) == horizontal(edges[1]))
                return false;
            // The index of the horizontal edge; 1 - h is then the vertical one. For "top 10px left
            // 20%" h is 1, so px takes left with 20% and py takes top with 10px.
            size_t h = horizontal(edges[0]) ? 0 : 1;
            px.valueKind = py.valueKind = CSSStyleValuePair::kValuePair;
            px.value = reinterpret_cast<uintptr_t>(CSSValuePairRecord::create(edges[h], offsets[h]));
            py.value = reinterpret_cast<uintptr_t>(CSSValuePairRecord::create(edges[1 - h], offsets[1 - h]));
            break;
        }
        default:
            return false;
        }
        xs->append(px);
        ys->append(py);
    }
    return true;
}

} // namespace Quendril

namespace Quendril {

bool updateValueMaskImageFromTokens(CSSStyleValuePair& pair, Document*, const CSSValueTokenList& words)
{
    // A mask image follows the same layer rules as a background image, with commas allowed.
    return updateValueBackgroundImage(pair, words, true);
}

bool updateValueMaskTypeFromTokens(CSSStyleValuePair& pair, Document*, const CSSValueTokenList& words)
{
    return words.size() == 1 && updateValueKeyword(pair, CSSStyleValuePair::kMaskType, words[0]);
}

} // namespace Quendril
