// The grid longhands: track lists (lengths, fr, min/max-content, minmax(),
// repeat()), line and placement texts, grid-gap and grid-template-areas.
#include "core/css/values/StyleValueParsers.h"

#include "core/css/tokenizer/CSSValueScanner.h"
#include "core/css/tokenizer/CSSValueTokenizer.h"
#include "core/css/values/CSSLength.h"
#include "core/css/values/CSSStyleValueList.h"
#include "core/css/values/StyleTextHelpers.h"
#include "core/style/GridStyleData.h"
#include "platform/text/String.h"

#include <algorithm>
#include <unordered_map>

namespace Quendril {

namespace {

// The prefix must hold at least the opening parenthesis, so that a match proves the word is not
// empty before back() is called.
bool isFunctionWord(const std::string& word, const char* prefix)
{
    return startsWithASCII(word, prefix) && word.back() == ')';
}

// Declared ahead because the parsers call one another: list, repeat(), inner tracks, list again.
// The inner call passes repeatsAllowed as false, which ends the recursion after one level.
bool parseGridTrackList(const CSSValueTokenList&, GridTrackSizeVector&, uint32_t flags, bool repeatsAllowed, bool flexAllowed);

// A numeric minmax() end: a length, fr (maximum only), or 0 without a unit
// or as 0%.
bool breadthFromUnit(const std::string& unit, float number, bool flexAllowed, GridTrackBreadth& out)
{
    if (unit == "fr") {
        // minmax(1fr, 100px) ends here: the minimum is read with flexAllowed false.
        if (!flexAllowed)
            return false;
        out = GridTrackBreadth::fromFlex(number);
        return true;
    }
    if (isLengthUnitName(unit.data(), unit.size())) {
        out = GridTrackBreadth(CSSLength(CSSLength::unitFromText(unit.data(), unit.size()), number).toLength());
        return true;
    }
    // Only zero gets through without a length unit: 0 and 0% become a fixed length of 0, while 5
    // and 10% are refused.
    if ((unit.empty() || unit == "%") && number == 0) {
        out = GridTrackBreadth(Length(0, Length::Fixed));
        return true;
    }
    return false;
}

// A minmax() end: a keyword (auto, min-content or max-content) or a
// numeric end.
bool readMinMaxEnd(CSSValueScanner& scanner, bool flexAllowed, GridTrackBreadth& out)
{
    // A lower-case letter can only begin a keyword, since a numeric end does not start with one,
    // so an unknown word fails at once.
    if (scanner.peek() >= 'a' && scanner.peek() <= 'z') {
        scanner.readIdentifier(CSSValueScanner::kIdentifierDash);
        if (scanner.word == "auto")
            out = GridTrackBreadth(Length());
        else if (scanner.word == "min-content")
            out = GridTrackBreadth::fromKind(GridTrackBreadth::MinContentKind);
        else if (scanner.word == "max-content")
            out = GridTrackBreadth::fromKind(GridTrackBreadth::MaxContentKind);
        else
            return false;
        return true;
    }
    if (!parseNumber(scanner) || !isFiniteCSSNumber(scanner.number))
        return false;
    float number = scanner.number;
    std::string unit;
    if (scanner.readIdentifier(CSSValueScanner::kIdentifierPercent))
        unit = scanner.word;
    return breadthFromUnit(unit, number, flexAllowed, out);
}

// Expects a word already known to begin with minmax( and to end with a parenthesis. For
// minmax(100px, 1fr) the name and the parenthesis are passed over, min becomes 100px and max a
// flex of 1.
bool parseGridTrackMinMax(const std::string& word, GridTrackBreadth& min, GridTrackBreadth& max)
{
    CSSValueScanner scanner(word);
    scanner.readIdentifier(0);
    if (scanner.peek() == '(')
        ++scanner.cursor;
    if (!readMinMaxEnd(scanner, false, min))
        return false;
    skipCSSWhiteSpace(scanner);
    if (scanner.peek() != ',')
        return false;
    ++scanner.cursor;
    skipCSSWhiteSpace(scanner);
    if (!readMinMaxEnd(scanner, true, max))
        return false;
    skipCSSWhiteSpace(scanner);
    return scanner.peek() == ')';
}

// The text inside a repeat() is split into words again and parsed as a list of its own.
// repeatsAllowed is false here, so a repeat() within a repeat() is refused.
bool parseInnerTracks(const std::string& text, GridTrackSizeVector& tracks, uint32_t flags, bool flexAllowed)
{
    CSSValueTokenList words;
    tokenizeCSSValue(words, text.data(), text.size(), nullptr, 0, false, false);
    return parseGridTrackList(words, tracks, flags, false, flexAllowed);
}

bool parseGridTrackRepeat(const std::string& word, GridTrackSizeVector& list)
{
    FunctionArgument function = parseFunctionArgument(word, "repeat");
    if (!function.ok)
        return false;
    std::string text = stripWhitespace(function.argument);
    if (text.empty())
        return false;
    GridTrackSizeVector tracks;
    // The first byte chooses the form: a for auto-fit and auto-fill, while anything else must be a
    // count.
    if (text[0] != 'a') {
        CSSValueScanner scanner(text);
        if (!parseNumber(scanner))
            return false;
        // Truncated toward zero; clamped before the conversion (a count
        // beyond 32 bits is undefined to convert) and capped, since layout
        // expands every repetition.
        float count = scanner.number;
        // Negated so that NaN fails as well. 2.7 passes and becomes 2, -0.5 becomes 0, and -1 is
        // refused.
        if (!(count > -1))
            return false;
        int32_t repeats = static_cast<int32_t>(std::min(count, static_cast<float>(kMaxGridRepeatCount)));
        skipCSSWhiteSpace(scanner);
        if (scanner.peek() != ',')
            return false;
        ++scanner.cursor;
        std::string rest(scanner.cursor, static_cast<size_t>(scanner.end - scanner.cursor));
        if (!parseInnerTracks(rest, tracks, kAllowNegative | kAllowPercentage | kAllowAuto, true))
            return false;
        list.push_back(new GridTrackSizeFixedRepeat(tracks, repeats));
        return true;
    }
    size_t comma = text.find(',');
    if (comma == std::string::npos)
        return false;
    std::string kind = text.substr(0, comma);
    int32_t fillMode;
    if (kind == "auto-fit")
        fillMode = GridTrackSizeAutoRepeat::AutoFit;
    else if (kind == "auto-fill")
        fillMode = GridTrackSizeAutoRepeat::AutoFill;
    else
        return false;
    // kAllowAuto is dropped and flex is off, so auto and 1fr are refused inside auto-fit and
    // auto-fill. minmax(100px, 1fr) still passes, because parseGridTrackMinMax allows a flex
    // maximum by itself.
    if (!parseInnerTracks(text.substr(comma + 1), tracks, kAllowNegative | kAllowPercentage, false))
        return false;
    list.push_back(new GridTrackSizeAutoRepeat(tracks, fillMode));
    return true;
}

bool parseGridTrackList(const CSSValueTokenList& words, GridTrackSizeVector& list, uint32_t flags, bool repeatsAllowed, bool flexAllowed)
{
    for (size_t i = 0; i < words.size(); ++i) {
        std::string word = stripWhitespace(words[i]);
        CSSStyleValuePair pair;
        // Lengths are tried first, with auto and percentages where flags allow them; the later
        // branches see only what this one turns down.
        if (updateValueLength(pair, word, flags)) {
            Length length;
            // A variable reference is accepted as a length value but gives no Length to build a
            // track from, so the list is refused.
            if (pair.valueKind == CSSStyleValuePair::kVariableReference || !CSSStyleValuePair::valueToLength(pair, length))
                return false;
            list.push_back(new GridTrackSizeLength(GridTrackBreadth(length)));
        } else if (word == "min-content") {
            list.push_back(new GridTrackSizeMinContent());
        } else if (word == "max-content") {
            list.push_back(new GridTrackSizeMaxContent());
        } else if (isFunctionWord(word, "minmax(")) {
            GridTrackBreadth min;
            GridTrackBreadth max;
            if (!parseGridTrackMinMax(word, min, max))
                return false;
            list.push_back(new GridTrackSizeMinMax(min, max));
        } else if (repeatsAllowed && isFunctionWord(word, "repeat(")) {
            if (!parseGridTrackRepeat(word, list))
                return false;
        } else if (flexAllowed) {
            // Bytes after the "fr" are not examined.
            CSSValueScanner scanner(word);
            // This is the last branch, so a word that matched nothing above must read as a number
            // followed by fr: 2fr gives factor 2.
            if (!parseNumber(scanner) || !isFiniteCSSNumber(scanner.number))
                return false;
            float factor = scanner.number;
            if (!scanner.readIdentifier(0) || scanner.word != "fr")
                return false;
            list.push_back(new GridTrackSizeLength(GridTrackBreadth::fromFlex(factor)));
        } else {
            return false;
        }
    }
    return true;
}

bool updateValueGridTemplate(CSSStyleValuePair& pair, const CSSValueTokenList& words)
{
    if (words.empty())
        return false;
    // none has this meaning only as the sole word; it is stored as a kind, with no track list
    // behind it.
    if (words.size() == 1 && words[0] == "none") {
        pair.valueKind = CSSStyleValuePair::kNone;
        return true;
    }
    GridTrackList* list = new GridTrackList();
    if (!parseGridTrackList(words, list->tracks, kAllowNegative | kAllowPercentage | kAllowAuto, true, true))
        return false;
    pair.valueKind = CSSStyleValuePair::kGridTrackList;
    pair.value = reinterpret_cast<uintptr_t>(list);
    return true;
}

bool beginsWithNameByte(CSSValueScanner& scanner)
{
    // Reading the identifier moves the cursor, so use this only as the last look at a scanner.
    return scanner.readIdentifier(0);
}

// A line is kept as its text, not as a number, so 2, span 2 and a name all share one form.
CSSStyleValuePair linePair(const std::string& text)
{
    CSSStyleValuePair pair;
    pair.valueKind = CSSStyleValuePair::kPlainString;
    pair.value = reinterpret_cast<uintptr_t>(String::fromUTF8(text));
    return pair;
}

// The words, each followed by a blank, cut at every "/" into trimmed parts.
std::vector<std::string> slashParts(const CSSValueTokenList& words)
{
    // Joining first makes the spacing around the slash irrelevant: 1/3 as one word and 1, /, 3 as
    // three both give the parts 1 and 3. The added blank keeps neighbouring words apart, so span 2
    // does not become span2.
    std::string joined;
    for (size_t i = 0; i < words.size(); ++i) {
        joined += words[i];
        joined += ' ';
    }
    std::vector<std::string> parts = splitString(joined, '/');
    for (std::string& part : parts)
        part = stripWhitespace(part);
    return parts;
}

// A part between slashes is checked word by word, as a grid line longhand
// is: taken as one word, anything after a leading number would pass.
bool isValidGridLinePart(const std::string& part)
{
    CSSValueTokenList words;
    tokenizeCSSValue(words, part.data(), part.size(), nullptr, 0, true, false);
    return isValidGridLine(words);
}

bool updateValueGridPlacement(CSSStyleValuePair& pair, const CSSValueTokenList& words, bool isColumn)
{
    if (words.empty())
        return false;
    std::vector<std::string> parts = slashParts(words);
    if (parts.size() > 2)
        return false;
    // Every part is checked before the list is created, so 2 / 1.5 is refused with nothing built.
    for (const std::string& part : parts) {
        if (!isValidGridLinePart(part))
            return false;
    }
    // One part: grid-row ends at auto, grid-column repeats it.
    CSSStyleValueList* list = CSSStyleValueList::create(CSSStyleValueList::SlashSpace);
    // 2 / span 3 gives the items 2 and span 3. The list holds two items in either case, start
    // before end.
    list->append(linePair(parts[0]));
    if (parts.size() == 2)
        list->append(linePair(parts[1]));
    else
        list->append(linePair(isColumn ? parts[0] : "auto"));
    pair.valueKind = CSSStyleValuePair::kValueList;
    pair.value = reinterpret_cast<uintptr_t>(list);
    return true;
}

} // namespace

bool updateValueGridTemplateColumns(CSSStyleValuePair& pair, Document*, const CSSValueTokenList& words)
{
    return updateValueGridTemplate(pair, words);
}

bool updateValueGridTemplateRows(CSSStyleValuePair& pair, Document*, const CSSValueTokenList& words)
{
    return updateValueGridTemplate(pair, words);
}

// Checks the form of one line, given as words: auto, span with a number or a name, a name, or a
// whole number with optional names after it. It only judges; the callers build the stored text
// themselves.
bool isValidGridLine(const CSSValueTokenList& words)
{
    if (words.empty())
        return false;
    if (words[0] == "auto")
        return true;
    bool hasFraction = false;
    // span 2 and span main pass, span 1.5 does not. parseNumber reports a fraction through
    // hasFraction rather than by failing, so it has to be tested separately.
    if (words[0] == "span" && words.size() >= 2) {
        std::string second = stripWhitespace(words[1]);
        CSSValueScanner scanner(second);
        if (parseNumber(scanner, hasFraction))
            return !hasFraction;
        return beginsWithNameByte(scanner);
    }
    std::string first = stripWhitespace(words[0]);
    CSSValueScanner scanner(first);
    skipCSSWhiteSpace(scanner);
    if (!parseNumber(scanner, hasFraction))
        return beginsWithNameByte(scanner);
    if (hasFraction)
        return false;
    // After a number only names may follow: 2 main passes, 2 3 does not.
    for (size_t i = 1; i < words.size(); ++i) {
        CSSValueScanner later(words[i]);
        skipCSSWhiteSpace(later);
        if (!beginsWithNameByte(later))
            return false;
    }
    return true;
}

bool updateValueGridLine(CSSStyleValuePair& pair, Document*, const CSSValueTokenList& words)
{
    if (words.empty() || !isValidGridLine(words))
        return false;
    std::string text;
    for (size_t i = 0; i < words.size(); ++i) {
        if (i)
            text += ' ';
        text += words[i];
    }
    pair = linePair(text);
    return true;
}

bool updateValueGridRow(CSSStyleValuePair& pair, Document*, const CSSValueTokenList& words)
{
    // The flag matters only for a value without a slash: main gives main / auto here and main /
    // main in updateValueGridColumn.
    return updateValueGridPlacement(pair, words, false);
}

bool updateValueGridColumn(CSSStyleValuePair& pair, Document*, const CSSValueTokenList& words)
{
    return updateValueGridPlacement(pair, words, true);
}

bool updateValueGridArea(CSSStyleValuePair& pair, Document*, const CSSValueTokenList& words)
{
    if (words.empty())
        return false;
    std::vector<std::string> parts = slashParts(words);
    if (parts.size() > 4)
        return false;
    for (const std::string& part : parts) {
        if (!isValidGridLinePart(part))
            return false;
    }
    // Parts not given stay auto: 1 / 2 becomes 1, 2, auto, auto, in the order row start, column
    // start, row end, column end.
    std::string items[4] = { "auto", "auto", "auto", "auto" };
    if (parts.size() == 1) {
        // main gives four times main, while 2 gives 2, auto, auto, auto. number itself is not
        // used, only whether the part reads as a whole number.
        float number;
        bool wholeNumber = parseWholeNumber(parts[0].data(), parts[0].size(), false, number);
        // A name stands for all four lines; a line number starts the row.
        for (size_t i = 0; i < 4; ++i)
            items[i] = parts[0];
        if (parts[0] == "auto" || wholeNumber)
            items[1] = items[2] = items[3] = "auto";
    } else {
        for (size_t i = 0; i < parts.size(); ++i)
            items[i] = parts[i];
    }
    CSSStyleValueList* list = CSSStyleValueList::create(CSSStyleValueList::SlashSpace);
    for (const std::string& item : items)
        list->append(linePair(item));
    pair.valueKind = CSSStyleValuePair::kValueList;
    pair.value = reinterpret_cast<uintptr_t>(list);
    return true;
}

bool updateValueGridGap(CSSStyleValuePair& pair, Document*, const CSSValueTokenList& words)
{
    if (words.empty() || words.size() > 2)
        return false;
    CSSStyleValueList* list = CSSStyleValueList::create(CSSStyleValueList::Space);
    for (size_t i = 0; i < words.size(); ++i) {
        // Bytes after the unit ("%" included) are not examined.
        CSSValueScanner scanner(words[i]);
        CSSStyleValuePair item;
        bool hasUnit;
        if (!readNumberAndLengthUnit(scanner, item, hasUnit))
            return false;
        list->append(item);
    }
    pair.valueKind = CSSStyleValuePair::kValueList;
    pair.value = reinterpret_cast<uintptr_t>(list);
    return true;
}

namespace {

// The cells written with one name: their count and bounding box.
struct AreaCells {
    uint64_t count { 0 };
    // The sides are grid lines counted from 1, and each end is one past the last cell: a lone cell
    // in column 2, row 1 has columns 2 to 3 and rows 1 to 2.
    GridAreaRect box { 0, 0, 0, 0 };
};

} // namespace

bool updateValueGridTemplateAreas(CSSStyleValuePair& pair, Document*, const CSSValueTokenList& words)
{
    if (words.empty())
        return false;
    if (words.size() == 1 && words[0] == "none") {
        pair.valueKind = CSSStyleValuePair::kNone;
        return true;
    }
    // Every cell has its own place, so a name's cells fill a rectangle
    // exactly when their count equals the area of their bounding box: one
    // pass over the cells, whatever the shapes.
    std::unordered_map<std::string, AreaCells> names;
    // The map has no dependable order; this keeps the names in order of first appearance, and the
    // areas are added in that order.
    std::vector<std::string> order;
    CSSValueTokenList cells;
    // Each word is one quoted row. Rows and columns count from 1 to match grid line numbers.
    for (uint64_t row = 1; row <= words.size(); ++row) {
        const std::string& word = words[row - 1];
        CSSValueScanner scanner(word);
        skipCSSWhiteSpace(scanner);
        char quote = scanner.peek();
        if (quote != '"' && quote != '\'')
            return false;
        const char* start = scanner.cursor + 1;
        const char* close = start;
        while (close < scanner.end && *close != quote)
            ++close;
        // An unclosed string and an empty one are both refused.
        if (close >= scanner.end || close == start)
            return false;
        // Reused for every row, so it must be emptied, or the cells of earlier rows would be
        // counted again.
        cells.clear();
        tokenizeCSSValue(cells, start, static_cast<size_t>(close - start), nullptr, 0, false, false);
        // A row of no cells (blanks only, or a "(" that holds the rest)
        // would be written as "", which is refused.
        if (cells.empty())
            return false;
        for (uint64_t column = 1; column <= cells.size(); ++column) {
            // emplace leaves an existing entry alone and returns it, so one lookup serves both a
            // new name, which gets a one-cell box, and a known one, whose box is widened.
            auto inserted = names.emplace(cells[column - 1], AreaCells());
            AreaCells& area = inserted.first->second;
            if (inserted.second) {
                order.push_back(cells[column - 1]);
                area.box = { column, column + 1, row, row + 1 };
            } else {
                area.box.colStart = std::min(area.box.colStart, column);
                area.box.colEnd = std::max(area.box.colEnd, column + 1);
                area.box.rowStart = std::min(area.box.rowStart, row);
                area.box.rowEnd = std::max(area.box.rowEnd, row + 1);
            }
            ++area.count;
        }
    }
    GridTemplateAreas* areas = new GridTemplateAreas();
    for (const std::string& name : order) {
        // order holds only names that were inserted above, so this lookup finds an entry and never
        // adds one.
        const AreaCells& area = names[name];
        // For the rows "a a" and "b b", a has count 2 and a box of columns 1 to 3, rows 1 to 2: 2
        // * 1 = 2, a rectangle. For "a a" and "a b" the count of a is 3 but its box is 2 * 2 = 4,
        // and the value is refused.
        uint64_t boxCells = (area.box.colEnd - area.box.colStart) * (area.box.rowEnd - area.box.rowStart);
        if (area.count != boxCells)
            return false;
        areas->addArea(String::fromUTF8(name), area.box);
    }
    pair.valueKind = CSSStyleValuePair::kGridTemplateAreas;
    pair.value = reinterpret_cast<uintptr_t>(areas);
    return true;
}

} // namespace Quendril
