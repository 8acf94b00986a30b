// The composite shorthands of a declaration (background, the position and
// repeat pairs, border-image, flex, flex-flow, font, list-style, overflow,
// text-decoration, grid-template, transition, animation) and the list
// setters of the sticky group (d, font-family, src, the transition and
// animation longhands).
#include "core/css/om/CSSStyleDeclaration.h"
#include "core/css/tokenizer/CSSValueTokenizer.h"
#include "core/css/values/CSSShorthandParsers.h"
#include "core/css/values/CSSShorthands.h"
#include "core/css/values/CSSStyleValueList.h"
#include "core/css/values/CSSVariableSyntaxTreeBuilder.h"
#include "core/css/values/StyleValueParsers.h"
#include "platform/logging/Logging.h"
#include "platform/text/String.h"

#include <cstring>
#include <vector>

namespace Quendril {

using KeyKind = CSSStyleValuePair::KeyKind;

namespace {

// Characters in separators come out as words of their own, which is why callers can compare a word
// with "," or "/". Null separators pass a length of 0, so strlen is not run on a null pointer.
void wordsWith(CSSValueTokenList& words, const char* text, size_t length, const char* separators, bool keepCase)
{
    tokenizeCSSValue(words, text, length, separators, separators ? std::strlen(separators) : 0, keepCase, false);
}

// The probe pair is thrown away; callers need just the yes or no and build the stored pair
// themselves with variablePair.
bool holdsVariable(const CSSValueTokenList& words)
{
    CSSStyleValuePair probe;
    return tokensHaveVariableReference(probe, words);
}

// Keeps the full source text unparsed, since a value with var() can't be cut into longhands or
// list members before the variable is known. The pair carries no key yet; callers hand it to
// setValuePair together with one.
CSSStyleValuePair variablePair(const char* text, size_t length, bool important)
{
    CSSStyleValuePair pair;
    pair.valueKind = CSSStyleValuePair::kVariableReference;
    pair.value = reinterpret_cast<uintptr_t>(String::fromUTF8(text, length));
    pair.important = important;
    return pair;
}

// Covers initial and inherit alone; positionPairText uses it to avoid writing such a word once per
// axis.
bool isKeywordText(const std::string& text)
{
    return text == "initial" || text == "inherit";
}

// Null means the pair is a single value, so callers must test the result before asking for a size
// or a member.
CSSStyleValueList* asList(const CSSStyleValuePair& pair)
{
    return pair.valueKind == CSSStyleValuePair::kValueList ? reinterpret_cast<CSSStyleValueList*>(pair.value)
                                                           : nullptr;
}


// Appends a copy, so a word can be taken from a const list that is still being read.
CSSValueTokenList& append(CSSValueTokenList& list, const std::string& word)
{
    list.append(std::string(word));
    return list;
}

} // namespace

bool CSSStyleDeclaration::startCompositeValue(const ShorthandRow& row, KeyKind key, const char* text, size_t length,
    bool important, CSSValueTokenList& words, const char* separators)
{
    // False here means the value was already dealt with: an empty text removed the shorthand, or a
    // var() text was stored whole. Going on would store the value a second time.
    if (!startShorthandValue(key, text, length, important, words, separators))
        return false;
    // After this check the setters may read words[0] without a test of their own, as the flex
    // branch does.
    if (words.empty())
        return false;
    // One slot per longhand of the row, so row.count must stay at 12 or below. A shorthand with
    // more longhands needs a larger array.
    CSSStyleValuePair keyword[12];
    // The keyword is parsed once into slot 0 and copied: "flex: inherit" ends as inherit in flex's
    // three longhands. The false that follows tells the caller that the value is already stored.
    if (parseGlobalKeyword(keyword[0], words)) {
        for (uint32_t i = 1; i < row.count; ++i)
            keyword[i] = keyword[0];
        storeLonghands(row, key, keyword, important);
        return false;
    }
    return true;
}

// Most branches have the same shape: startCompositeValue settles the general cases, a parser fills
// parts, and storeLonghands runs only if the parser accepted the value. The slots of parts must
// follow the order of the row's longhands, as storeLonghands gets no other hint of which pair
// belongs to which property.
void CSSStyleDeclaration::setCompositeShorthand(const ShorthandRow& row, KeyKind key, const char* text,
    size_t length, bool important)
{
    CSSValueTokenList words;
    CSSStyleValuePair parts[10];
    switch (key) {
    case KeyKind::Background:
        setBackground(row, text, length, important);
        return;
    case KeyKind::BackgroundPosition:
    case KeyKind::MaskPosition:
        if (startCompositeValue(row, key, text, length, important, words, ",")
            && parseBackgroundPosition(words, key, parts[0], parts[1], true))
            storeLonghands(row, key, parts, important);
        return;
    case KeyKind::BackgroundRepeat:
    case KeyKind::MaskRepeat:
        if (startCompositeValue(row, key, text, length, important, words, ",")
            && parseBackgroundRepeatList(words, parts[0], parts[1], true))
            storeLonghands(row, key, parts, important);
        return;
    case KeyKind::BorderImage:
        if (startCompositeValue(row, key, text, length, important, words, "/")
            && parseBorderImageShorthand(words, parts[0], parts[1], parts[2], parts[3], parts[4]))
            storeLonghands(row, key, parts, important);
        return;
    case KeyKind::Flex:
        if (!startCompositeValue(row, key, text, length, important, words))
            return;
        // The two keywords stand for fixed triples: auto gives 1 1 auto and none gives 0 0 auto.
        // The basis is auto in both, so only the two factors depend on the word.
        if (words[0] == "auto" || words[0] == "none") {
            float factor = words[0] == "auto" ? 1 : 0;
            parts[0].valueKind = parts[1].valueKind = CSSStyleValuePair::kNumber;
            parts[0].setFloatValue(factor);
            parts[1].setFloatValue(factor);
            parts[2].valueKind = CSSStyleValuePair::kAuto;
        } else if (!parseFlexShorthand(words, parts[0], parts[1], parts[2])) {
            return;
        }
        storeLonghands(row, key, parts, important);
        return;
    case KeyKind::FlexFlow:
        if (startCompositeValue(row, key, text, length, important, words)
            && parseFlexFlowShorthand(words, parts[0], parts[1]))
            storeLonghands(row, key, parts, important);
        return;
    case KeyKind::Font: {
        if (!startCompositeValue(row, key, text, length, important, words, "/,"))
            return;
        // Family names keep their case.
        CSSValueTokenList cased;
        // The first cut in words has served the var() and keyword checks; the parser gets this
        // second cut of the same text, with the same separators, so that a family name reaches the
        // declaration as written.
        wordsWith(cased, text, length, "/,", true);
        // Stored as family, style, weight, size, line-height.
        if (parseFontShorthand(cased, parts[1], parts[2], parts[3], parts[4], parts[0]))
            storeLonghands(row, key, parts, important);
        return;
    }
    case KeyKind::ListStyle:
        if (startCompositeValue(row, key, text, length, important, words, ",")
            && parseListStyleShorthand(ownerDocument(), words, parts[0], parts[1], parts[2]))
            storeLonghands(row, key, parts, important);
        return;
    case KeyKind::Overflow:
        if (startCompositeValue(row, key, text, length, important, words)
            && parseOverflowShorthand(words, parts[0], parts[1]))
            storeLonghands(row, key, parts, important);
        return;
    case KeyKind::TextDecoration:
        // This branch doesn't use parts: setTextDecorationWords stores the longhands itself, word
        // by word. CSS-wide keywords don't reach it, since startCompositeValue has stored them.
        if (startCompositeValue(row, key, text, length, important, words))
            setTextDecorationWords(words, important);
        return;
    case KeyKind::GridTemplate:
        if (startCompositeValue(row, key, text, length, important, words, "/")
            && parseGridTemplate(words, parts))
            storeLonghands(row, key, parts, important);
        return;
    case KeyKind::Transition:
    case KeyKind::Animation:
        // Called without startCompositeValue, because the text must be cut into comma items before
        // its words are examined. setListShorthand does its own empty, var() and keyword steps.
        setListShorthand(row, key, text, length, important);
        return;
    default:
        return;
    }
}

// Parses layer by layer into values and stores once at the end, so a bad layer anywhere leaves the
// longhands as they were.
void CSSStyleDeclaration::setBackground(const ShorthandRow& row, const char* text, size_t length, bool important)
{
    CSSValueTokenList words;
    if (!startCompositeValue(row, KeyKind::Background, text, length, important, words, ",/"))
        return;
    // Layers are cut at ","; an empty layer makes the value invalid.
    std::vector<size_t> ends;
    // Each entry is the index one past a layer's last word. The words "a", ",", "b" give ends 1
    // and 3, so the layers are the ranges 0 to 1 and 2 to 3.
    for (size_t i = 0; i < words.size(); ++i) {
        if (words[i] == ",")
            ends.push_back(i);
    }
    ends.push_back(words.size());
    CSSStyleValuePair values[10];
    size_t begin = 0;
    for (size_t layer = 0; layer < ends.size(); ++layer) {
        size_t end = ends[layer];
        // Catches a comma at the start, at the end or next to another one. For "a," the ends are 1
        // and 2; the second layer begins at 2 and ends at 2, so the whole value is dropped.
        if (end == begin)
            return;
        CSSStyleValuePair parts[10];
        // The last argument tells the parser whether this is the final layer, which for a single
        // layer is true at once.
        if (!parseBackgroundLayers(words, begin, end, parts, layer + 1 == ends.size()))
            return;
        // A single layer keeps the pairs just as the parser made them, without the unwrapping and
        // appending that several layers need.
        if (ends.size() == 1) {
            for (size_t i = 0; i < 10; ++i)
                values[i] = parts[i];
            break;
        }
        // One entry per layer in the per-layer longhands; the colour only
        // comes with the last layer.
        for (size_t i = 0; i < 10; ++i) {
            // The colour is overwritten on each round instead of collected, so what remains is the
            // pair of the last layer. The other longhands start from the first layer's entry and
            // grow by one append per further layer.
            if (i == BackgroundColor)
                values[i] = parts[i];
            else if (!layer)
                values[i] = firstEntry(parts[i]);
            else
                appendToValueList(values[i], parts[i]);
        }
        begin = end + 1;
    }
    storeLonghands(row, KeyKind::Background, values, important);
}

// Used for the first of several layers: without the unwrapping, later layers would be appended
// beside a list nested in a list. A list that is empty or has two or more members is returned
// unchanged.
CSSStyleValuePair CSSStyleDeclaration::firstEntry(const CSSStyleValuePair& pair)
{
    const CSSStyleValueList* list = asList(pair);
    if (!list || list->size() != 1)
        return pair;
    return list->at(0);
}

// The reverse of setBackground: it cuts the longhand texts into layers again and joins the pieces
// of equal index. The longest list sets the number of layers.
String* CSSStyleDeclaration::backgroundText()
{
    std::string texts[7] = { longhandText(KeyKind::BackgroundImage), positionPairText(KeyKind::BackgroundPosition),
        longhandText(KeyKind::BackgroundSize), repeatPairText(KeyKind::BackgroundRepeat),
        longhandText(KeyKind::BackgroundAttachment), longhandText(KeyKind::BackgroundOrigin),
        longhandText(KeyKind::BackgroundClip) };
    std::string color = longhandText(KeyKind::BackgroundColor);
    // Commas inside url() and gradients do not cut layers.
    std::vector<std::string> items[7];
    size_t layers = 0;
    for (size_t i = 0; i < 7; ++i) {
        splitAtTopLevelCommas(texts[i], items[i]);
        layers = std::max(layers, items[i].size());
    }
    std::string out;
    for (size_t layer = 0; layer < layers; ++layer) {
        std::string part[7];
        // A shorter list gives an empty piece for the layers it lacks. With two images and one
        // size, layer 0 gets the size and layer 1 gets an empty string, which also keeps the index
        // in range.
        for (size_t i = 0; i < 7; ++i)
            part[i] = layer < items[i].size() ? items[i][layer] : std::string();
        if (layer)
            out += ", ";
        out += serializeBackgroundLayer(part[0], part[1], part[2], part[3], part[4], part[5], part[6],
            layer + 1 == layers ? color : std::string());
    }
    return String::fromUTF8(out);
}

std::string CSSStyleDeclaration::positionPairText(KeyKind key)
{
    const ShorthandRow& row = *shorthandRow(key);
    std::string x = longhandText(row.longhand(0));
    std::string y = longhandText(row.longhand(1));
    // Both axes are needed; with one of them absent there is no pair to write.
    if (x.empty() || y.empty())
        return std::string();
    std::vector<std::string> xs;
    std::vector<std::string> ys;
    splitAtTopLevelCommas(x, xs);
    splitAtTopLevelCommas(y, ys);
    // Items are paired by index, so the shorter list sets the count and the surplus of the longer
    // one is left out.
    size_t n = std::min(xs.size(), ys.size());
    std::string out;
    for (size_t i = 0; i < n; ++i) {
        // A keyword covers both axes and is written once: inherit with inherit gives "inherit",
        // not "inherit inherit". Other items are joined as x, a space, then y, such as "10px
        // 20px".
        if (!isKeywordText(xs[i]))
            out += xs[i] + " " + ys[i];
        else if (xs[i] == ys[i])
            out += xs[i];
        if (i + 1 < n)
            out += ", ";
    }
    return out;
}

std::string CSSStyleDeclaration::repeatPairText(KeyKind key)
{
    const ShorthandRow& row = *shorthandRow(key);
    std::vector<std::string> xs;
    std::vector<std::string> ys;
    splitAtTopLevelCommas(longhandText(row.longhand(0)), xs);
    splitAtTopLevelCommas(longhandText(row.longhand(1)), ys);
    size_t n = std::min(xs.size(), ys.size());
    std::string out;
    for (size_t i = 0; i < n; ++i) {
        // Equal axes shrink to one word, so repeat with repeat gives "repeat". The mixed pairs
        // have names of their own: repeat with no-repeat is repeat-x, the reverse is repeat-y.
        if (xs[i] == ys[i])
            out += xs[i];
        else if (xs[i] == "repeat" && ys[i] == "no-repeat")
            out += "repeat-x";
        else if (xs[i] == "no-repeat" && ys[i] == "repeat")
            out += "repeat-y";
        else
            break;
        if (i + 1 < n)
            out += ", ";
    }
    return out;
}

// Works in three steps: find the slash, sort the words before it into area strings and row sizes,
// and take the words after it as columns. For "a b" 40px "c d" / 1fr 2fr with the area names
// quoted, this gives two areas, the rows 40px and auto, and the columns 1fr and 2fr.
bool CSSStyleDeclaration::parseGridTemplate(const CSSValueTokenList& words, CSSStyleValuePair parts[3])
{
    CSSValueTokenList areas;
    CSSValueTokenList rows;
    CSSValueTokenList columns;
    // words.size() stands for "no slash". The row loop then runs to the end of the words and the
    // column loop doesn't run at all.
    size_t slash = words.size();
    for (size_t i = 0; i < words.size(); ++i) {
        if (words[i] != "/")
            continue;
        // Refuses a slash without anything before it, and a second slash. Since words is not empty
        // here, at least one word stands before the slash, so rows can't end up empty.
        if (!i || slash != words.size())
            return false;
        slash = i;
    }
    auto isString = [](const std::string& word) {
        return !word.empty() && (word[0] == '"' || word[0] == '\'') && (word.back() == '"' || word.back() == '\'');
    };
    bool lastWasString = false;
    for (size_t i = 0; i < slash; ++i) {
        bool string = isString(words[i]);
        if (string) {
            // Every area row has a size, auto when none is written.
            if (lastWasString)
                append(rows, "auto");
            append(areas, words[i]);
        } else {
            append(rows, words[i]);
        }
        lastWasString = string;
    }
    // The loop adds a missing size only on meeting the next string, so a final string without a
    // size is completed here.
    if (lastWasString)
        append(rows, "auto");
    // Without strings the rows may be of any number. With strings the counts must agree: one
    // string followed by 40px 50px gives one area and two rows, and is refused.
    if (areas.empty())
        append(areas, "none");
    else if (areas.size() != rows.size())
        return false;
    for (size_t i = slash + 1; i < words.size(); ++i)
        append(columns, words[i]);
    if (columns.empty())
        append(columns, "none");
    Document* document = ownerDocument();
    // The three parsers run in turn and stop at the first refusal. parts may be half filled by
    // then, which does no harm because the caller stores it only on true.
    return updateValueGridTemplateAreas(parts[0], document, areas)
        && updateValueGridTemplateRows(parts[1], document, rows)
        && updateValueGridTemplateColumns(parts[2], document, columns);
}

// Tries each word as a style, then a colour, then a line, and stores at once what fits. Each kind
// is accepted one time: in "underline red overline" the last word finds the line already taken,
// counts as unknown, and all three longhands are removed.
void CSSStyleDeclaration::setTextDecorationWords(const CSSValueTokenList& words, bool important)
{
    // Drops a pair kept under the shorthand itself, such as an earlier var() text, which would
    // otherwise stand beside the new longhands.
    removeValuePair(KeyKind::TextDecoration);
    bool styleFound = false;
    bool colorFound = false;
    bool lineFound = false;
    Document* document = ownerDocument();
    size_t i = 0;
    while (i < words.size()) {
        CSSValueTokenList one;
        append(one, words[i]);
        CSSStyleValuePair pair;
        if (!styleFound && updateValueTextDecorationStyleFromTokens(pair, document, one)) {
            pair.important = important;
            setValuePair(KeyKind::TextDecorationStyle, pair);
            styleFound = true;
            ++i;
            continue;
        }
        // Starts from a fresh pair, so nothing the previous attempt may have left in it can be
        // stored with the next one.
        pair = CSSStyleValuePair();
        if (!colorFound && updateValueTextDecorationColor(pair, document, one)) {
            pair.important = important;
            setValuePair(KeyKind::TextDecorationColor, pair);
            colorFound = true;
            ++i;
            continue;
        }
        pair = CSSStyleValuePair();
        if (!lineFound && updateValueTextDecorationLine(pair, document, one)) {
            // A run of distinct line keywords makes one value.
            CSSValueTokenList run;
            append(run, words[i++]);
            // Extends the run while the longer list still parses. For "underline overline red" the
            // run stops when red is added; pair still holds the two line words, and i stays at red
            // so that the outer loop tries it again.
            while (i < words.size()) {
                append(run, words[i]);
                CSSStyleValuePair longer;
                if (!updateValueTextDecorationLine(longer, document, run))
                    break;
                pair = longer;
                ++i;
            }
            pair.important = important;
            setValuePair(KeyKind::TextDecorationLine, pair);
            lineFound = true;
            continue;
        }
        // An unknown word removes the three longhands, also those this
        // value stored.
        removeValuePair(KeyKind::TextDecorationLine);
        removeValuePair(KeyKind::TextDecorationStyle);
        removeValuePair(KeyKind::TextDecorationColor);
        return;
    }
}

// Turns a list of items into one list per longhand. "opacity 1s, color 2s" gives the property list
// opacity, color and the duration list 1s, 2s; member n of each list comes from item n.
void CSSStyleDeclaration::setListShorthand(const ShorthandRow& row, KeyKind key, const char* text, size_t length,
    bool important)
{
    if (!length) {
        removeShorthand(key);
        return;
    }
    std::vector<std::string> items;
    if (!splitCSSValueList(text, length, items))
        return;
    bool transition = key == KeyKind::Transition;
    CSSStyleValueList* lists[8];
    CSSStyleValuePair values[8];
    // The pairs point to their lists before these have members; the appends below fill the same
    // objects. The arrays hold eight entries, which bounds row.count.
    for (uint32_t i = 0; i < row.count; ++i) {
        lists[i] = CSSStyleValueList::create(CSSStyleValueList::CommaSpace);
        values[i].valueKind = CSSStyleValuePair::kValueList;
        values[i].value = reinterpret_cast<uintptr_t>(lists[i]);
    }
    for (const std::string& item : items) {
        CSSValueTokenList words;
        // Animation names keep their case.
        wordsWith(words, item.data(), item.size(), nullptr, !transition);
        // One var() in any item decides for the whole value: the complete text is stored under the
        // shorthand, and the members collected from earlier items are not used.
        if (holdsVariable(words)) {
            setValuePair(key, variablePair(text, length, important));
            return;
        }
        CSSStyleValuePair parts[8];
        CSSStyleValuePair keyword;
        // A CSS-wide keyword counts only when it is the entire value. In a list of several items
        // it goes to the item parser like any other word.
        if (items.size() == 1 && parseGlobalKeyword(keyword, words)) {
            for (uint32_t i = 0; i < row.count; ++i)
                parts[i] = keyword;
        } else if (transition) {
            // Stored as property, duration, timing function, delay.
            if (!parseSingleTransition(words, parts[0], parts[1], parts[2], parts[3]))
                return;
        } else if (!parseSingleAnimation(words, parts)) {
            return;
        }
        // Runs once per accepted item for all longhands, which keeps the lists equal in length. As
        // storing waits until after the loop, a refused item leaves the longhands unchanged.
        for (uint32_t i = 0; i < row.count; ++i)
            lists[i]->append(parts[i]);
    }
    storeLonghands(row, key, values, important);
}

String* CSSStyleDeclaration::listShorthandText(const ShorthandRow& row, uint32_t count)
{
    CSSStyleValuePair pairs[8];
    size_t sizes[8] = {};
    size_t groups = 0;
    for (uint32_t i = 0; i < count; ++i) {
        KeyKind longhand = row.longhand(i);
        // Must come before indexOf: a computed declaration may add the pair during this call, and
        // an index taken earlier could miss it or point elsewhere.
        updateValue(longhand, nullptr);
        int64_t index = indexOf(longhand);
        if (index < 0)
            continue;
        pairs[i] = m_pairs[index];
        const CSSStyleValueList* list = asList(pairs[i]);
        // A value that isn't a list counts as one group. An absent longhand keeps size 0 from the
        // initialisation and is then written as initial in each group.
        sizes[i] = list ? list->size() : 1;
        groups = std::max(groups, sizes[i]);
    }
    std::string out;
    for (size_t group = 0; group < groups; ++group) {
        if (group)
            out += ", ";
        for (uint32_t i = 0; i < count; ++i) {
            if (i)
                out += ' ';
            const CSSStyleValueList* list = asList(pairs[i]);
            // Fills up short lists so each group has the same number of words. With two properties
            // but one duration of 1s, the first group has 1s and the second has initial in that
            // place.
            if (group >= sizes[i])
                out += "initial";
            else
                out += CSSStyleValuePair::toString(list ? list->at(group) : pairs[i])->toUTF8String();
        }
    }
    return String::fromUTF8(out);
}

String* CSSStyleDeclaration::compositeShorthandText(const ShorthandRow& row, KeyKind key)
{
    switch (key) {
    case KeyKind::Background:
        return backgroundText();
    case KeyKind::BackgroundPosition:
    case KeyKind::MaskPosition:
        return String::fromUTF8(positionPairText(key));
    case KeyKind::BackgroundRepeat:
    case KeyKind::MaskRepeat:
        return String::fromUTF8(repeatPairText(key));
    case KeyKind::Flex:
    case KeyKind::FlexFlow:
    case KeyKind::GridTemplate: {
        // All pieces, also the empty ones; grid-template reads rows,
        // columns, areas.
        static const uint8_t gridOrder[3] = { 1, 2, 0 };
        std::string texts[3];
        bool any = false;
        for (uint32_t i = 0; i < row.count; ++i) {
            texts[i] = longhandText(row.longhand(key == KeyKind::GridTemplate ? gridOrder[i] : i));
            any = any || !texts[i].empty();
        }
        // Without this check, absent longhands would still be joined and the result would be bare
        // separators instead of an empty text.
        if (!any)
            return String::emptyString;
        const char* separator = key == KeyKind::GridTemplate ? " / " : " ";
        std::string out = texts[0];
        for (uint32_t i = 1; i < row.count; ++i)
            out += separator + texts[i];
        return String::fromUTF8(out);
    }
    case KeyKind::Font:
        return fontText();
    case KeyKind::ListStyle:
        return listStyleText();
    case KeyKind::Overflow: {
        std::string x = longhandText(KeyKind::OverflowX);
        return String::fromUTF8(x == longhandText(KeyKind::OverflowY) ? x : std::string("auto"));
    }
    case KeyKind::TextDecoration: {
        std::string out;
        // All three are brought up to date before the walk, because the walk reads m_pairs
        // directly and would miss a computed value that had not been filled in.
        for (KeyKind longhand :
            { KeyKind::TextDecorationLine, KeyKind::TextDecorationStyle, KeyKind::TextDecorationColor })
            updateValue(longhand, nullptr);
        // In the order the longhands stand in the declaration.
        for (uint64_t i = 0; i < m_count; ++i) {
            KeyKind longhand = m_pairs[i].key();
            if (longhand == KeyKind::TextDecorationLine || longhand == KeyKind::TextDecorationStyle
                || longhand == KeyKind::TextDecorationColor) {
                if (!out.empty())
                    out += ' ';
                out += CSSStyleValuePair::toString(m_pairs[i])->toUTF8String();
            }
        }
        return String::fromUTF8(out);
    }
    case KeyKind::Transition:
        // A rule keeps a var() value under transition too.
        if (hasProperty(KeyKind::Transition))
            return CSSStyleValuePair::toString(m_pairs[indexOf(KeyKind::Transition)]);
        return listShorthandText(row, row.count);
    case KeyKind::Animation:
        // animation-fill-mode is not written.
        return listShorthandText(row, row.count - 1);
    case KeyKind::BorderImage:
        logWithLocation(LogPriorityWarn, sourceBaseName(__FILE__), "BorderImage", __LINE__, "UNIMPLEMENTED! ");
        return String::emptyString;
    default:
        return String::emptyString;
    }
}

String* CSSStyleDeclaration::fontText()
{
    std::string style = longhandText(KeyKind::FontStyle);
    std::string weight = longhandText(KeyKind::FontWeight);
    std::string size = longhandText(KeyKind::FontSize);
    std::string lineHeight = longhandText(KeyKind::LineHeight);
    const std::string* all[4] = { &style, &weight, &size, &lineHeight };
    bool allInitial = true;
    bool anyInitial = false;
    // One absent longhand makes the whole text empty, since the shorthand can't express a part
    // that isn't set.
    for (const std::string* text : all) {
        if (text->empty())
            return String::emptyString;
        allInitial = allInitial && *text == "initial";
        anyInitial = anyInitial || *text == "initial";
    }
    // From here to the next returns the CSS-wide keywords are settled: four equal ones give that
    // keyword, while a mix with ordinary values or with each other gives an empty text. Past them,
    // the four texts are ordinary values.
    if (allInitial)
        return String::initialString;
    bool firstThreeInherit = style == "inherit" && weight == "inherit" && size == "inherit";
    if (lineHeight == "inherit")
        return firstThreeInherit ? String::inheritString : String::emptyString;
    if (anyInitial || style == "inherit" || weight == "inherit" || size == "inherit")
        return String::emptyString;
    // The family is not written.
    std::string out;
    // Parts equal to normal are left out. Style italic, weight normal, size 16px and line height
    // 1.5 give "italic 16px/1.5"; with normal throughout only the size is left.
    if (style != "normal")
        out = style;
    if (weight != "normal")
        out += (out.empty() ? "" : " ") + weight;
    if (!out.empty())
        out += ' ';
    out += size;
    if (lineHeight != "normal")
        out += "/" + lineHeight;
    return String::fromUTF8(out);
}

String* CSSStyleDeclaration::listStyleText()
{
    KeyKind keys[3] = { KeyKind::ListStylePosition, KeyKind::ListStyleImage, KeyKind::ListStyleType };
    std::string texts[3];
    uint8_t kinds[3];
    for (size_t i = 0; i < 3; ++i) {
        texts[i] = longhandText(keys[i]);
        if (texts[i].empty())
            return String::emptyString;
        // getCSSValuePair requires the pair to exist; the empty-text return just above guards this
        // call.
        kinds[i] = getCSSValuePair(keys[i]).valueKind;
    }
    auto isKeyword = [](uint8_t kind) {
        return kind == CSSStyleValuePair::kInitial || kind == CSSStyleValuePair::kInherit
            || kind == CSSStyleValuePair::kUnset;
    };
    // Three CSS-wide keywords can be written only if they are the same one; initial, initial and
    // inherit give an empty text.
    if (isKeyword(kinds[0]) && isKeyword(kinds[1]) && isKeyword(kinds[2]))
        return kinds[0] == kinds[1] && kinds[1] == kinds[2] ? String::fromUTF8(texts[0]) : String::emptyString;
    // Position, image, type; a part left initial is not written, so the
    // text reads back as the same value.
    std::string out;
    // For position inside, image initial and type square the image is skipped and the result is
    // "inside square".
    for (size_t i = 0; i < 3; ++i) {
        if (kinds[i] == CSSStyleValuePair::kInitial)
            continue;
        out += (out.empty() ? "" : " ") + texts[i];
    }
    return String::fromUTF8(out);
}

template<>
bool CSSStyleDeclaration::setPropertyInternalFor<CSSStyleDeclaration::PropertyType::kSticky>(
    KeyKind key, const char* text, size_t length, bool important)
{
    uint32_t number = static_cast<uint32_t>(key);
    if (number < CSSStyleValuePair::firstSticky || number > CSSStyleValuePair::lastSticky) {
        logWithLocation(LogPriorityWarn, sourceBaseName(__FILE__),
            "setPropertyInternalFor<Quendril::CSSStyleDeclaration::PropertyType::kSticky>", __LINE__,
            "Keykind is not shorthand.");
        return false;
    }
    // An empty text is a removal, handled here once so that the setters below start with at least
    // one character.
    if (!length) {
        removeValuePair(key);
        return true;
    }
    switch (key) {
    case KeyKind::D:
        setD(text, length, important);
        return true;
    case KeyKind::FontFamily: {
        std::vector<std::string> items;
        if (!splitCSSValueList(text, length, items))
            return true;
        CSSValueTokenList list;
        // Each comma item becomes one word, inner spaces included, so a family such as Times New
        // Roman stays a single name for the parser.
        for (const std::string& item : items)
            append(list, item);
        CSSStyleValuePair pair;
        if (holdsVariable(list))
            pair = variablePair(text, length, important);
        else if (!parseGlobalKeyword(pair, list) && !updateValueFontFamily(pair, list))
            return true;
        pair.important = important;
        setValuePair(key, pair);
        return true;
    }
    case KeyKind::Src: {
        CSSValueTokenList words;
        wordsWith(words, text, length, ",", true);
        CSSStyleValuePair pair;
        // The source parser has the first try, and the var() check follows only if it refuses. A
        // text that fits neither leaves the stored pair alone.
        if (updateValueFontFaceSrc(pair, words)) {
            pair.important = important;
            setValuePair(key, pair);
        } else if (holdsVariable(words)) {
            setValuePair(key, variablePair(text, length, important));
        }
        return true;
    }
    default:
        setListLonghand(key, text, length, important);
        return true;
    }
}

// The item parsers share one signature, so the key only selects a function and the loop below
// serves all these longhands. A new list longhand needs its own case, or the default return drops
// its value.
void CSSStyleDeclaration::setListLonghand(KeyKind key, const char* text, size_t length, bool important)
{
    using ItemParser = bool (*)(CSSStyleValuePair&, const CSSValueTokenList&);
    ItemParser parser;
    switch (key) {
    case KeyKind::TransitionDelay:
        parser = updateValueTransitionDelayFromTokens;
        break;
    case KeyKind::TransitionDuration:
        parser = updateValueTransitionDurationFromTokens;
        break;
    case KeyKind::TransitionProperty:
        parser = updateValueTransitionPropertyFromTokens;
        break;
    case KeyKind::TransitionTimingFunction:
        parser = updateValueTransitionTimingFunctionFromTokens;
        break;
    case KeyKind::AnimationName:
        parser = updateValueAnimationNameFromTokens;
        break;
    case KeyKind::AnimationDuration:
        parser = updateValueAnimationDurationFromTokens;
        break;
    case KeyKind::AnimationTimingFunction:
        parser = updateValueSingleTimingFunction;
        break;
    case KeyKind::AnimationDelay:
        parser = updateValueAnimationDelayFromTokens;
        break;
    case KeyKind::AnimationIterationCount:
        parser = updateValueAnimationIterationCountFromTokens;
        break;
    case KeyKind::AnimationDirection:
        parser = updateValueAnimationDirectionFromTokens;
        break;
    case KeyKind::AnimationPlayState:
        parser = updateValueAnimationPlayStateFromTokens;
        break;
    case KeyKind::AnimationFillMode:
        parser = updateValueAnimationFillModeFromTokens;
        break;
    default:
        return;
    }
    std::vector<std::string> items;
    if (!splitCSSValueList(text, length, items))
        return;
    // A range test on the enum: it holds as long as the transition longhands stay together, with
    // the delay first and the timing function last.
    bool isTransition = key >= KeyKind::TransitionDelay && key <= KeyKind::TransitionTimingFunction;
    CSSStyleValueList* list = CSSStyleValueList::create(CSSStyleValueList::CommaSpace);
    for (const std::string& item : items) {
        CSSValueTokenList words;
        wordsWith(words, item.data(), item.size(), nullptr, key == KeyKind::AnimationName);
        if (isTransition && holdsVariable(words)) {
            setValuePair(key, variablePair(text, length, important));
            return;
        }
        CSSStyleValuePair member;
        // A single refused item ends the call before anything is stored. As in setListShorthand, a
        // CSS-wide keyword is looked for only when it is the sole item.
        if (!(items.size() == 1 && parseGlobalKeyword(member, words)) && !parser(member, words))
            return;
        // Importance belongs to the pair that holds the list, not to its members.
        member.important = false;
        list->append(member);
    }
    CSSStyleValuePair pair;
    // Even a single item is stored as a list of one, the same form setListShorthand gives these
    // longhands, so listShorthandText can read both alike.
    pair.valueKind = CSSStyleValuePair::kValueList;
    pair.value = reinterpret_cast<uintptr_t>(list);
    pair.important = important;
    setValuePair(key, pair);
}

// Scans the text by hand for path, an opening parenthesis, one quoted string and the closing
// parenthesis, with white space allowed between them. Anything else returns without a change to
// the stored value.
void CSSStyleDeclaration::setD(const char* text, size_t length, bool important)
{
    std::string value(text, length);
    CSSStyleValuePair pair;
    pair.important = important;
    if (value == "inherit") {
        pair.valueKind = CSSStyleValuePair::kInherit;
        setValuePair(KeyKind::D, pair);
        return;
    }
    // The plain search is a quick filter; the words decide whether there really is a variable
    // reference. If not, the text goes on to the path scan.
    if (value.find("var(") != std::string::npos) {
        CSSValueTokenList words;
        wordsWith(words, text, length, ",", false);
        if (holdsVariable(words)) {
            setValuePair(KeyKind::D, variablePair(text, length, important));
            return;
        }
    }
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; };
    size_t i = 0;
    size_t n = value.size();
    while (i < n && space(value[i]))
        ++i;
    size_t nameStart = i;
    while (i < n
        && ((value[i] >= 'a' && value[i] <= 'z') || (value[i] >= '0' && value[i] <= '9') || value[i] == '-'
            || value[i] == '_'))
        ++i;
    std::string name = value.substr(nameStart, i - nameStart);
    while (i < n && space(value[i]))
        ++i;
    if (name != "path" || i == n || value[i] != '(')
        return;
    size_t open = i;
    size_t depth = 0;
    size_t close = n;
    // Starts on the opening parenthesis, so depth is 1 after the first step and the parenthesis
    // that brings it back to 0 is the matching one. Quotes are not considered, so parentheses
    // inside the string count too.
    for (size_t j = open; j < n; ++j) {
        if (value[j] == '(') {
            ++depth;
        } else if (value[j] == ')' && !--depth) {
            close = j;
            break;
        }
    }
    // close still at n means the parenthesis was never closed.
    if (close == n)
        return;
    for (size_t j = close + 1; j < n; ++j) {
        if (!space(value[j]))
            return;
    }
    size_t k = open + 1;
    while (k < close && space(value[k]))
        ++k;
    // Accepts a quote written with a backslash before it, as in path(\"M0 0\"). The backslash
    // before the closing quote is taken off further down.
    if (k < close && value[k] == '\\')
        ++k;
    if (k == close || (value[k] != '"' && value[k] != '\''))
        return;
    char quote = value[k];
    size_t stringStart = k + 1;
    // Looks for the same kind of quote that opened the string. It must lie before the closing
    // parenthesis, and only white space may follow it there.
    size_t stringEnd = value.find(quote, stringStart);
    if (stringEnd == std::string::npos || stringEnd >= close)
        return;
    for (size_t j = stringEnd + 1; j < close; ++j) {
        if (!space(value[j]))
            return;
    }
    size_t end = stringEnd;
    // In the escaped form the string found is M0 0 plus a backslash, and this leaves M0 0. The
    // test against stringStart keeps an empty string from reading the opening quote.
    if (end > stringStart && value[end - 1] == '\\')
        --end;
    pair.valueKind = CSSStyleValuePair::kPath;
    // Stores the text between the quotes as it stands; the path commands in it are not checked
    // here.
    pair.value = reinterpret_cast<uintptr_t>(String::fromUTF8(value.substr(stringStart, end - stringStart)));
    setValuePair(KeyKind::D, pair);
}

} // namespace Quendril
