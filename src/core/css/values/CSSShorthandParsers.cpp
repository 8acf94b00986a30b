// The word parsers of the composite shorthands: each reads the words of one
// shorthand value (or of one layer or list item) into the pairs of its
// longhands and reports false, storing nothing, when the value is invalid.
#include "core/css/values/CSSShorthandParsers.h"

#include "core/css/tokenizer/CSSValueTokenizer.h"
#include "core/css/values/CSSColorParser.h"
#include "core/css/values/CSSStyleValueList.h"
#include "core/css/values/CSSVariableSyntaxTreeBuilder.h"
#include "core/css/values/StyleValueParsers.h"
#include "platform/text/String.h"

#include <cstring>

namespace Quendril {

using KeyKind = CSSStyleValuePair::KeyKind;

namespace {

// The pair is rebuilt before the kind is set, so nothing from an earlier value or a failed attempt
// remains in its other fields.
void setInitial(CSSStyleValuePair& pair)
{
    pair = CSSStyleValuePair();
    pair.valueKind = CSSStyleValuePair::kInitial;
}

// Copies the half-open range [begin, end) and leaves the source list intact. The unit parsers take
// whole token lists, so the shorthands cut out their candidate words with this.
void wordsFrom(CSSValueTokenList& out, const CSSValueTokenList& words, size_t begin, size_t end)
{
    for (size_t i = begin; i < end; ++i)
        out.append(std::string(words[i]));
}

// Only ASCII letters change; the bytes of multi-byte UTF-8 characters pass through untouched,
// whatever the locale.
std::string lowered(const std::string& word)
{
    std::string out(word);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + ('a' - 'A'));
    }
    return out;
}

// The check works on a token list and wants a pair to write to, so the word is wrapped in a list
// of one and the probe pair is thrown away.
bool hasVariableReference(const std::string& word)
{
    CSSValueTokenList one;
    one.append(std::string(word));
    CSSStyleValuePair probe;
    return tokensHaveVariableReference(probe, one);
}

// Keeps the word as text under kVariableReference, because its value cannot be known while
// parsing.
void variableText(CSSStyleValuePair& pair, const std::string& word)
{
    pair = CSSStyleValuePair();
    pair.valueKind = CSSStyleValuePair::kVariableReference;
    pair.value = reinterpret_cast<uintptr_t>(String::fromUTF8(word));
}

bool isWhiteSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// A failed attempt may have written to its output: the parts that were not
// found go back to initial.
void resetNotFound(CSSStyleValuePair* parts, const bool* found, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        if (!found[i])
            setInitial(parts[i]);
    }
}

std::string trimmed(const std::string& text, size_t begin, size_t end)
{
    while (begin < end && isWhiteSpace(text[begin]))
        ++begin;
    while (end > begin && isWhiteSpace(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

} // namespace

// Cuts the text at commas that lie outside quotes and parentheses, and trims each item. "f(1,2),
// b" gives "f(1,2)" and "b". Empty items are kept, so "a," gives "a" and "", and it is up to the
// caller to refuse them; empty text gives no items at all.
void splitAtTopLevelCommas(const std::string& text, std::vector<std::string>& items)
{
    items.clear();
    if (text.empty())
        return;
    size_t depth = 0;
    char quote = 0;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (quote) {
            // Skipping the character after a backslash keeps an escaped quote from ending the
            // string.
            if (c == '\\' && i + 1 < text.size())
                ++i;
            else if (c == quote)
                quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '(') {
            ++depth;
        } else if (c == ')') {
            // The depth is unsigned, so a stray ")" must not lower it below zero; the wrap would
            // hide every later comma.
            if (depth)
                --depth;
        } else if (c == ',' && !depth) {
            items.push_back(trimmed(text, start, i));
            start = i + 1;
        }
    }
    // The text after the last comma has no comma to close it, so it is added here.
    items.push_back(trimmed(text, start, text.size()));
}

bool splitCSSValueList(const char* text, size_t length, std::vector<std::string>& items)
{
    splitAtTopLevelCommas(std::string(text, length), items);
    if (items.empty())
        return false;
    // One empty item, as in "a,,b" or "a,", makes the whole list invalid.
    for (const std::string& item : items) {
        if (item.empty())
            return false;
    }
    return true;
}

// Collects layer values into one comma-separated list. The first call wraps the existing value in
// a new list; later calls append to that list in place, so anyone else holding the same list
// pointer sees the new entry as well.
void appendToValueList(CSSStyleValuePair& pair, const CSSStyleValuePair& value)
{
    CSSStyleValueList* list;
    if (pair.valueKind != CSSStyleValuePair::kValueList) {
        // The old value becomes the first entry; append registers it with
        // the list like every later entry, so the objects it points to stay
        // alive through the list.
        CSSStyleValuePair first = pair;
        // Importance belongs to the whole declaration, so it moves from the entry to the pair that
        // holds the list.
        first.important = false;
        list = CSSStyleValueList::create(CSSStyleValueList::CommaSpace);
        list->append(first);
        bool important = pair.important;
        pair = CSSStyleValuePair();
        pair.important = important;
        pair.valueKind = CSSStyleValuePair::kValueList;
        pair.value = reinterpret_cast<uintptr_t>(list);
    } else {
        list = reinterpret_cast<CSSStyleValueList*>(pair.value);
    }
    // A layer's value can itself be a list, as parseBackgroundRepeatList produces. Its first
    // member is taken so that lists do not nest, and an empty list adds nothing.
    if (value.valueKind == CSSStyleValuePair::kValueList) {
        const CSSStyleValueList* members = reinterpret_cast<const CSSStyleValueList*>(value.value);
        if (members->size())
            list->append(members->at(0));
        return;
    }
    list->append(value);
}

// Reads one background layer from words[begin, end). At each step a pair of words is tried before
// a single word, and each longhand is filled at most once. When the result is false, the output
// pairs may already hold initial or partly read values, so the caller should use them only after
// true.
bool parseBackgroundLayers(const CSSValueTokenList& words, size_t begin, size_t end, CSSStyleValuePair out[10],
    bool isLastLayer)
{
    size_t count = end - begin;
    if (count < 1 || count > 11)
        return false;
    for (size_t i = 0; i < 10; ++i)
        setInitial(out[i]);
    bool found[10] = {};
    bool afterPosition = false;
    size_t i = begin;
    while (i < end) {
        // A size is accepted only directly after a position, separated by "/". The flag is cleared
        // by whatever follows, so a "/" elsewhere falls through to the word parsers. Since a
        // position is found at most once, the size needs no check for a second one.
        if (afterPosition && words[i] == "/") {
            afterPosition = false;
            if (++i == end)
                break;
            // Two words are tried first so that in "center / 50% auto" the second size word is not
            // left over for the other parsers.
            if (i + 1 < end) {
                CSSValueTokenList two;
                wordsFrom(two, words, i, i + 2);
                if (updateValueBackgroundSize(out[BackgroundSize], two, false)) {
                    found[BackgroundSize] = true;
                    i += 2;
                    continue;
                }
            }
            CSSValueTokenList one;
            wordsFrom(one, words, i, i + 1);
            if (!updateValueBackgroundSize(out[BackgroundSize], one, false))
                return false;
            found[BackgroundSize] = true;
            ++i;
            continue;
        }
        afterPosition = false;
        if (i + 1 < end) {
            CSSValueTokenList two;
            wordsFrom(two, words, i, i + 2);
            // Position comes before repeat, and both need two words that belong together. If the
            // pair fits neither, only its first word is consumed below and the second one gets a
            // new try in the next round.
            if (!found[BackgroundPositionX]
                && parseBackgroundPosition(two, KeyKind::BackgroundPosition, out[BackgroundPositionX],
                    out[BackgroundPositionY], false)) {
                found[BackgroundPositionX] = found[BackgroundPositionY] = true;
                afterPosition = true;
                i += 2;
                continue;
            }
            if (!found[BackgroundRepeatX]
                && parseBackgroundRepeatList(two, out[BackgroundRepeatX], out[BackgroundRepeatY], false)) {
                found[BackgroundRepeatX] = found[BackgroundRepeatY] = true;
                i += 2;
                continue;
            }
        }
        CSSValueTokenList one;
        wordsFrom(one, words, i, i + 1);
        const std::string& word = words[i];
        ++i;
        // The order of these attempts decides where an ambiguous word goes. Both box longhands use
        // the same parser, so the first box word becomes the origin and the second the clip; a
        // third matches nothing there.
        if (!found[BackgroundImage] && updateValueBackgroundImage(out[BackgroundImage], one, false)) {
            found[BackgroundImage] = true;
        } else if (!found[BackgroundPositionX]
            && parseBackgroundPosition(one, KeyKind::BackgroundPosition, out[BackgroundPositionX],
                out[BackgroundPositionY], false)) {
            found[BackgroundPositionX] = found[BackgroundPositionY] = true;
            afterPosition = true;
        } else if (!found[BackgroundRepeatX]
            && parseBackgroundRepeatList(one, out[BackgroundRepeatX], out[BackgroundRepeatY], false)) {
            found[BackgroundRepeatX] = found[BackgroundRepeatY] = true;
        } else if (!found[BackgroundAttachment]
            && updateValueBackgroundAttachment(out[BackgroundAttachment], one, false)) {
            found[BackgroundAttachment] = true;
        } else if (!found[BackgroundOrigin] && updateValueBackgroundBox(out[BackgroundOrigin], one, false)) {
            found[BackgroundOrigin] = true;
        } else if (!found[BackgroundClip] && updateValueBackgroundBox(out[BackgroundClip], one, false)) {
            found[BackgroundClip] = true;
        } else if (isLastLayer && !found[BackgroundColor] && updateValueColor(out[BackgroundColor], word)) {
            // A colour is accepted only in the last layer; in an earlier layer the same word ends
            // in the failure below.
            found[BackgroundColor] = true;
        } else {
            return false;
        }
    }
    // Attempts that failed above wrote into pairs that no later word filled, so those are set back
    // to initial.
    resetNotFound(out, found, 10);
    return true;
}

// Builds the text of one layer from its longhand texts. An empty result also means that the values
// cannot be written as one shorthand, which happens when "inherit" appears in some of them but not
// in all.
std::string serializeBackgroundLayer(const std::string& image, const std::string& position,
    const std::string& size, const std::string& repeat, const std::string& attachment, const std::string& origin,
    const std::string& clip, const std::string& color)
{
    const std::string* others[7] = { &image, &position, &size, &repeat, &attachment, &origin, &clip };
    auto all = [&](const char* keyword) {
        for (const std::string* text : others) {
            if (*text != keyword)
                return false;
        }
        return true;
    };
    // The colour is tested apart from the seven others, so "inherit" is returned only when all
    // eight agree, and the same holds for "initial".
    if (color == "inherit")
        return all("inherit") ? color : std::string();
    if (color == "initial" && all("initial"))
        return color;
    for (const std::string* text : others) {
        if (*text == "inherit")
            return std::string();
    }
    std::string out;
    // Tells whether a text is worth writing, and when it is, has already added the separating
    // blank to out. The caller must therefore append something after every true result.
    auto piece = [&](const std::string& text) {
        if (text.empty() || text == "initial")
            return false;
        if (!out.empty())
            out += ' ';
        return true;
    };
    if (piece(image))
        out += image;
    bool hasPosition = piece(position);
    if (hasPosition)
        out += position;
    if (piece(size)) {
        // A size can be read back only after a position, so a missing one is filled in: image
        // "url(a)" and size "50%" with no position give "url(a) 0% 0% / 50%".
        if (!hasPosition)
            out += "0% 0%";
        out += " / " + size;
    }
    for (const std::string* text : { &repeat, &attachment, &origin, &clip, &color }) {
        if (piece(*text))
            out += *text;
    }
    return out;
}

// Splits repeat styles into one list for each axis. Both lists get one entry per comma-separated
// group, so equal indexes belong to the same layer. The outputs already point to the lists before
// the words are checked, so after a false result they may be empty or incomplete.
bool parseBackgroundRepeatList(const CSSValueTokenList& words, CSSStyleValuePair& x, CSSStyleValuePair& y,
    bool commasAllowed)
{
    CSSStyleValueList* xs = CSSStyleValueList::create(CSSStyleValueList::CommaSpace);
    CSSStyleValueList* ys = CSSStyleValueList::create(CSSStyleValueList::CommaSpace);
    x = CSSStyleValuePair();
    y = CSSStyleValuePair();
    x.valueKind = y.valueKind = CSSStyleValuePair::kValueList;
    x.value = reinterpret_cast<uintptr_t>(xs);
    y.value = reinterpret_cast<uintptr_t>(ys);
    size_t n = words.size();
    if (!n)
        return false;
    size_t start = 0;
    // Running up to and including n lets the end of the words close the last group just as a comma
    // does.
    for (size_t i = 0; i <= n; ++i) {
        if (i < n && words[i] != ",")
            continue;
        // A comma at the start or the end would leave an empty group; one in the middle, from two
        // commas in a row, has a group size of 0 and is refused below.
        if (i < n && (!commasAllowed || !i || i + 1 == n))
            return false;
        CSSStyleValuePair px;
        CSSStyleValuePair py;
        size_t group = i - start;
        if (group == 1) {
            if (!splitRepeatKeyword(words[start], px, py))
                return false;
        } else if (group == 2) {
            // With two words the first is the horizontal style and the second the vertical one.
            // The combined keywords repeat-x and repeat-y are handled only in the one-word case.
            if (!updateValueBackgroundRepeat(px, words[start]) || !updateValueBackgroundRepeat(py, words[start + 1]))
                return false;
        } else {
            return false;
        }
        xs->append(px);
        ys->append(py);
        start = i + 1;
    }
    return true;
}

// A plain keyword applies to both axes. repeat-x stores 0 for x and 1 for y, and repeat-y the
// reverse.
bool splitRepeatKeyword(const std::string& word, CSSStyleValuePair& x, CSSStyleValuePair& y)
{
    if (updateValueBackgroundRepeat(x, word)) {
        y = x;
        return true;
    }
    // The failed attempt above may have written to x, so both pairs start afresh.
    x = CSSStyleValuePair();
    y = CSSStyleValuePair();
    x.valueKind = y.valueKind = CSSStyleValuePair::kRepeatStyle;
    if (word == "repeat-x") {
        x.setKeywordValue(0);
        y.setKeywordValue(1);
        return true;
    }
    if (word == "repeat-y") {
        x.setKeywordValue(1);
        y.setKeywordValue(0);
        return true;
    }
    return false;
}

// The comparison is exact, so the caller has to pass the word in lower case.
bool isBorderImageRepeatKeyword(const std::string& word)
{
    return word == "stretch" || word == "repeat" || word == "round" || word == "space";
}

// Walks the words once, taking the source, the slice with its optional width and outset, and the
// repeat as they come. In "url(a.png) 30 / 10px / 5px round" the slice run ends at the first "/",
// the width run at the second, and the outset run at "round", which is then read as the repeat.
// The pairs are set to initial first and may be partly filled when the result is false.
bool parseBorderImageShorthand(const CSSValueTokenList& words, CSSStyleValuePair& source, CSSStyleValuePair& slice,
    CSSStyleValuePair& width, CSSStyleValuePair& outset, CSSStyleValuePair& repeat)
{
    size_t n = words.size();
    if (n < 1 || n > 18)
        return false;
    for (CSSStyleValuePair* pair : { &source, &slice, &width, &outset, &repeat })
        setInitial(*pair);
    bool sourceFound = false;
    bool sliceFound = false;
    bool repeatFound = false;
    bool afterSlice = false;
    std::vector<std::string> lower(n);
    for (size_t i = 0; i < n; ++i)
        lower[i] = lowered(words[i]);
    // Words from i up to (not including) the first stop word.
    auto run = [&](size_t i, bool stopAtSlash, bool stopAtRepeat, size_t limit) {
        // Returns the index after the run, at most limit words from i. An index equal to i means
        // an empty run, which the width and outset branches treat as an error.
        size_t j = i;
        while (j < n && j - i < limit && !(stopAtSlash && lower[j] == "/")
            && !(stopAtRepeat && isBorderImageRepeatKeyword(lower[j])))
            ++j;
        return j;
    };
    size_t i = 0;
    while (i < n) {
        const std::string& word = lower[i];
        if (word == "/") {
            // A "/" is valid only directly after a slice, so the flag is dropped here and after
            // any other word.
            if (!afterSlice)
                return false;
            afterSlice = false;
            ++i;
            // The width may be left out, as in "30 / / 5px". When the next word is already the
            // second "/", this block is skipped and the outset is read.
            if (i < n && lower[i] != "/") {
                size_t end = run(i, true, true, n);
                CSSValueTokenList widthWords;
                wordsFrom(widthWords, words, i, end);
                if (end == i || !updateValueBorderImageWidth(width, widthWords))
                    return false;
                i = end;
                // Without a second "/" the value has no outset, and the main loop carries on with
                // what follows the width.
                if (i == n || lower[i] != "/")
                    continue;
            }
            // The value ended right after the "/", with neither a width nor an outset.
            if (i == n)
                return false;
            ++i; // the "/" before the outset
            size_t end = run(i, false, true, n);
            CSSValueTokenList outsetWords;
            wordsFrom(outsetWords, words, i, end);
            if (end == i || !updateValueBorderImageOutset(outset, outsetWords))
                return false;
            i = end;
            continue;
        }
        afterSlice = false;
        if (!sourceFound && updateValueBorderImageSource(source, word)) {
            sourceFound = true;
            ++i;
            continue;
        }
        // The source is ruled out above, so once slice and repeat are both known this word has no
        // place left.
        if (sliceFound && repeatFound)
            return false;
        size_t end;
        // A run holds two repeat keywords when they stand side by side. A slice run takes its
        // first word plus up to three more and stops before a "/" or a repeat keyword, so "30 30
        // fill / 2px" gives the three words before the "/".
        bool startsWithRepeat = isBorderImageRepeatKeyword(word);
        if (startsWithRepeat && i + 1 < n && isBorderImageRepeatKeyword(lower[i + 1]))
            end = i + 2;
        else
            end = i + 1 + (run(i + 1, true, !startsWithRepeat, 3) - (i + 1));
        CSSValueTokenList runWords;
        wordsFrom(runWords, words, i, end);
        if (startsWithRepeat && updateValueUnitBorderImageRepeat(repeat, runWords)) {
            repeatFound = true;
        } else if (updateValueBorderImageSlice(slice, runWords)) {
            sliceFound = true;
            afterSlice = true;
        } else {
            return false;
        }
        i = end;
    }
    // Failed attempts may have written to the source and the repeat, so both go back to initial
    // when not found. A failed slice, width or outset has already ended the parse.
    if (!sourceFound)
        setInitial(source);
    if (!repeatFound)
        setInitial(repeat);
    return true;
}

// Reads grow, then an optional shrink, then an optional basis. The defaults are stored first: "2"
// leaves shrink at 1 and basis at 0%, while "2 3 10px" replaces both.
bool parseFlexShorthand(const CSSValueTokenList& words, CSSStyleValuePair& grow, CSSStyleValuePair& shrink,
    CSSStyleValuePair& basis)
{
    if (words.empty())
        return false;
    setInitial(grow);
    shrink = CSSStyleValuePair();
    shrink.valueKind = CSSStyleValuePair::kNumber;
    shrink.setFloatValue(1);
    basis = CSSStyleValuePair();
    basis.valueKind = CSSStyleValuePair::kPercentage;
    basis.setFloatValue(0);
    // When the first word is no grow factor it has to be the basis, and grow is reset because the
    // attempt may have written to it.
    if (!updateValueFlexGrow(grow, words[0])) {
        setInitial(grow);
        return updateValueFlexBasis(basis, words[0]);
    }
    bool shrinkFound = false;
    for (size_t i = 1; i < words.size(); ++i) {
        if (!shrinkFound) {
            // The attempt writes to a separate pair so that a word that is no shrink factor leaves
            // the default of 1 intact.
            CSSStyleValuePair number;
            if (updateValueFlexShrink(number, words[i])) {
                shrink = number;
                shrinkFound = true;
                continue;
            }
        }
        // The first word taken as the basis ends the value.
        return updateValueFlexBasis(basis, words[i]);
    }
    return true;
}

// A direction in first place may be followed by a wrap word. If the first word is no direction,
// the direction is reset after the failed attempt and the word has to be a wrap.
bool parseFlexFlowShorthand(const CSSValueTokenList& words, CSSStyleValuePair& direction, CSSStyleValuePair& wrap)
{
    if (words.empty())
        return false;
    setInitial(direction);
    setInitial(wrap);
    if (updateValueFlexDirection(direction, words[0]))
        return words.size() == 1 || updateValueFlexWrap(wrap, words[1]);
    setInitial(direction);
    return updateValueFlexWrap(wrap, words[0]);
}

// Reads style and weight up to the size, which is required, then an optional "/" with the line
// height, then the family names, of which there must be at least one. "italic bold 12px / 1.5 Gill
// Sans , serif" fills all five pairs and gives the families "Gill Sans" and "serif".
bool parseFontShorthand(const CSSValueTokenList& words, CSSStyleValuePair& style, CSSStyleValuePair& weight,
    CSSStyleValuePair& size, CSSStyleValuePair& lineHeight, CSSStyleValuePair& family)
{
    for (CSSStyleValuePair* pair : { &style, &weight, &size, &lineHeight, &family })
        setInitial(*pair);
    size_t n = words.size();
    size_t i = 0;
    bool styleFound = false;
    bool weightFound = false;
    bool sizeFound = false;
    while (i < n && !sizeFound) {
        std::string word = lowered(words[i++]);
        // A word that both style and weight accept goes to the style first, and a second such word
        // then to the weight. The size comes last and ends the loop.
        if (!styleFound && updateValueFontStyle(style, word))
            styleFound = true;
        else if (!weightFound && updateValueFontWeight(weight, word))
            weightFound = true;
        else if (updateValueFontSize(size, word))
            sizeFound = true;
        else
            return false;
    }
    if (!sizeFound)
        return false;
    // The attempts above may have left something in a pair whose part never matched.
    if (!styleFound)
        setInitial(style);
    if (!weightFound)
        setInitial(weight);
    if (i < n && words[i] == "/") {
        if (++i == n || !updateValueLineHeight(lineHeight, lowered(words[i])))
            return false;
        ++i;
    }
    // Unquoted words up to the next "," make one name, joined by one blank
    // ("Times New Roman"); a quoted word is a name of its own.
    std::vector<std::string> names;
    std::string current;
    for (; i < n; ++i) {
        const std::string& word = words[i];
        if (word == ",") {
            if (!current.empty()) {
                names.push_back(current);
                current.clear();
            } else if (names.empty()) {
                names.push_back(word);
            }
            continue;
        }
        char first = word[0];
        // The quotes are stripped here, and the list kind chosen below for several names marks
        // them as quoted when written. More than two characters are required, so an empty pair of
        // quotes goes on to the family item check.
        if (word.size() > 2 && (first == '"' || first == '\'') && word.back() == first) {
            if (!current.empty()) {
                names.push_back(current);
                current.clear();
            }
            names.push_back(word.substr(1, word.size() - 2));
        } else if (isFontFamilyItem(word)) {
            current += current.empty() ? word : " " + word;
        } else {
            return false;
        }
    }
    // The last unquoted name has no comma after it to store it.
    if (!current.empty())
        names.push_back(current);
    if (names.empty())
        return false;
    auto name = [](const std::string& text) {
        CSSStyleValuePair pair;
        pair.valueKind = CSSStyleValuePair::kPlainString;
        pair.value = reinterpret_cast<uintptr_t>(String::fromUTF8(text));
        return pair;
    };
    // A single family is stored as a plain string; a list is built only for two or more.
    if (names.size() == 1) {
        family = name(names[0]);
        return true;
    }
    CSSStyleValueList* list = CSSStyleValueList::create(CSSStyleValueList::CommaSpaceQuoted);
    for (const std::string& text : names)
        list->append(name(text));
    family = CSSStyleValuePair();
    family.valueKind = CSSStyleValuePair::kValueList;
    family.value = reinterpret_cast<uintptr_t>(list);
    return true;
}

// Reads type, position and image in any order. The difficulty is "none", which can mean the image
// or the type, so while no image is known the word is only counted and then handed out after the
// loop.
bool parseListStyleShorthand(Document* document, const CSSValueTokenList& words, CSSStyleValuePair& type,
    CSSStyleValuePair& position, CSSStyleValuePair& image)
{
    setInitial(type);
    setInitial(position);
    setInitial(image);
    size_t n = words.size();
    // A lone "none" turns off both the marker type and the image, and the position gets an
    // explicit keyword instead of initial.
    if (n == 1 && words[0] == "none") {
        type.valueKind = CSSStyleValuePair::kNone;
        image.valueKind = CSSStyleValuePair::kNone;
        position.valueKind = CSSStyleValuePair::kListStylePosition;
        position.setKeywordValue(0);
        return true;
    }
    // One to three words, each part at most once; the parts not given stay
    // initial.
    if (n < 1 || n > 3)
        return false;
    bool positionFound = false;
    bool imageFound = false;
    bool typeFound = false;
    size_t nones = 0;
    for (size_t i = 0; i < n; ++i) {
        const std::string& word = words[i];
        if (!positionFound && updateValueListStylePosition(position, word))
            positionFound = true;
        else if (!imageFound && word == "none")
            ++nones;
        else if (!imageFound && updateValueListStyleImage(image, word))
            imageFound = true;
        else if (!typeFound && updateValueListStyleType(type, document, word))
            typeFound = true;
        else
            return false;
    }
    bool found[3] = { typeFound, positionFound, imageFound };
    // resetNotFound works on an array, so the three separate pairs are copied in and back out.
    CSSStyleValuePair parts[3] = { type, position, image };
    resetNotFound(parts, found, 3);
    type = parts[0];
    position = parts[1];
    image = parts[2];
    CSSStyleValuePair none;
    none.valueKind = CSSStyleValuePair::kNone;
    // The counted words go to the image first, then to the type. "none square" gives image none,
    // "url(a) none" never gets counted here, and "none none" sets both. In "none none none" one is
    // left over, so the result is false.
    if (nones && !imageFound) {
        image = none;
        imageFound = true;
        --nones;
    }
    if (nones && !typeFound) {
        type = none;
        --nones;
    }
    return !nones;
}

// One word serves both axes: it is parsed into y and then copied, so x keeps its old value when
// the word is invalid.
bool parseOverflowShorthand(const CSSValueTokenList& words, CSSStyleValuePair& x, CSSStyleValuePair& y)
{
    if (words.empty() || !updateValueOverflowY(y, words[0]))
        return false;
    x = y;
    return true;
}

// Assigns each word to the first part that is still open and accepts it, with the property name
// tried before times and timing function. "opacity 2s ease -1s" gives property, duration, timing
// function and delay in that order. A word that nothing takes makes the whole transition invalid.
bool parseSingleTransition(const CSSValueTokenList& words, CSSStyleValuePair& property, CSSStyleValuePair& duration,
    CSSStyleValuePair& timingFunction, CSSStyleValuePair& delay)
{
    if (words.empty())
        return false;
    for (CSSStyleValuePair* pair : { &property, &duration, &timingFunction, &delay })
        setInitial(*pair);
    bool propertyFound = false;
    bool durationFound = false;
    bool delayFound = false;
    bool timingFound = false;
    for (size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        if (!propertyFound && updateValueTransitionPropertyName(property, word)) {
            propertyFound = true;
            continue;
        }
        if (!delayFound) {
            // The first time is the duration, never negative; the second
            // the delay, which may be (the transition then starts partway).
            CSSStyleValuePair& time = durationFound ? delay : duration;
            if (updateValueTime(time, word, durationFound ? static_cast<uint32_t>(kAllowNegative) : 0u)) {
                (durationFound ? delayFound : durationFound) = true;
                continue;
            }
        }
        if (!timingFound) {
            if (updateValueTimingFunction(timingFunction, word)) {
                timingFound = true;
                continue;
            }
            // A word with a variable reference cannot be matched as a timing function yet, so its
            // text is kept for that part. This comes after the regular attempt and is possible
            // once.
            if (hasVariableReference(word)) {
                variableText(timingFunction, word);
                timingFound = true;
                continue;
            }
        }
        return false;
    }
    // The four parts are separate references and not one array, so they are reset here through
    // pointers and not by resetNotFound.
    CSSStyleValuePair* parts[4] = { &property, &duration, &timingFunction, &delay };
    bool found[4] = { propertyFound, durationFound, timingFound, delayFound };
    for (size_t i = 0; i < 4; ++i) {
        if (!found[i])
            setInitial(*parts[i]);
    }
    return true;
}

// Reads one animation into eight parts, each filled at most once. In "3s ease-in 1s slide" the
// first time is the duration and the second the delay. The name is tried last, so a word that is
// also a keyword goes to its keyword part first and can become the name only when that part is
// taken.
bool parseSingleAnimation(const CSSValueTokenList& words, CSSStyleValuePair parts[8])
{
    if (words.empty())
        return false;
    bool found[8] = {};
    for (size_t i = 0; i < 8; ++i)
        setInitial(parts[i]);
    for (size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        // Keywords are matched lower-cased; the name keeps its case.
        std::string lower = lowered(word);
        if (!found[AnimationDuration] && updateValueTime(parts[AnimationDuration], lower, 0)) {
            found[AnimationDuration] = true;
        } else if (found[AnimationDuration] && !found[AnimationDelay]
            && updateValueTime(parts[AnimationDelay], lower, kAllowNegative)) {
            found[AnimationDelay] = true;
        } else if (!found[AnimationTimingFunction]
            && updateValueAnimationTimingFunction(parts[AnimationTimingFunction], lower)) {
            found[AnimationTimingFunction] = true;
        } else if (!found[AnimationTimingFunction] && hasVariableReference(word)) {
            // The original word is stored, not the lower-cased one, since variable names are
            // case-sensitive.
            variableText(parts[AnimationTimingFunction], word);
            found[AnimationTimingFunction] = true;
        } else if (!found[AnimationIterationCount]
            && updateValueAnimationIterationCount(parts[AnimationIterationCount], lower)) {
            found[AnimationIterationCount] = true;
        } else if (!found[AnimationDirection] && updateValueAnimationDirection(parts[AnimationDirection], lower)) {
            found[AnimationDirection] = true;
        } else if (!found[AnimationPlayState] && updateValueAnimationPlayState(parts[AnimationPlayState], lower)) {
            found[AnimationPlayState] = true;
        } else if (!found[AnimationFillMode] && updateValueAnimationFillMode(parts[AnimationFillMode], lower)) {
            found[AnimationFillMode] = true;
        } else if (!found[AnimationName] && updateValueAnimationName(parts[AnimationName], word)) {
            found[AnimationName] = true;
        } else {
            return false;
        }
    }
    // Words were offered to several parts before one accepted them, so parts without a match are
    // cleared of what those attempts left behind.
    resetNotFound(parts, found, 8);
    return true;
}

} // namespace Quendril
