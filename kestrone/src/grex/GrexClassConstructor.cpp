/*
 * Builds a character class from characters, ranges, strings, other classes and complements.
 * Members are appended to the lists of m_class in arrival order, with case forms where folding is
 * asked for, and m_unsorted records that the lists need sorting and merging. For a set operation,
 * combineWith first sorts m_class, then merges the strings in order and combines the code points
 * as bitmaps, so its operand must be sorted as well. takeClass sorts once more, fills the Latin-1
 * table and hands the finished class over, leaving an empty one behind.
 */
#include "grex/GrexClassConstructor.h"

#include <algorithm>
#include <cstring>

namespace RUZ {
namespace Grex {

namespace {

constexpr uint32_t asciiEnd = 0x80;
constexpr uint32_t maximumCodePoint = 0x10FFFF;
// Code points from U+0080 on are combined in windows of 2048 bits: 32 words, or 256 bytes of stack
// per map.
constexpr uint32_t windowSize = 2048;
constexpr size_t windowWords = windowSize / 64;

// A run across U+FFFF sets both bits: 0xFF00-0x10010 gives HasBmp and HasNonBmp.
uint8_t widthOf(uint32_t first, uint32_t last)
{
    return (first <= 0xFFFF ? HasBmp : 0) | (last > 0xFFFF ? HasNonBmp : 0);
}

// The row must be of kind Set; for other kinds value is no index.
const uint32_t* caseFoldSet(const CaseFoldRange& row, CaseFoldMode mode)
{
    return mode == CaseFoldMode::Legacy ? legacyCaseFoldSets[row.value] : unicodeCaseFoldSets[row.value];
}

// Sorted, merged runs to singles (length one) and ranges.
void splitRuns(const std::vector<ClassRange>& runs, std::vector<uint32_t>& singles, std::vector<ClassRange>& ranges)
{
    singles.clear();
    ranges.clear();
    for (const ClassRange& run : runs) {
        if (run.first == run.last)
            singles.push_back(run.first);
        else
            ranges.push_back(run);
    }
}

// Puts singles and ranges into one list of runs, sorts it by first code point and merges it in
// place, with kept as the index of the last merged run. The ASCII and non-ASCII halves come in
// separately, so no run is joined across U+0080.
void normalizeHalf(std::vector<uint32_t>& singles, std::vector<ClassRange>& ranges)
{
    // Without this return, resize(kept + 1) would make a run {0, 0} out of nothing and add U+0000.
    if (singles.empty() && ranges.empty())
        return;
    std::vector<ClassRange> runs;
    runs.reserve(singles.size() + ranges.size());
    runs.insert(runs.end(), ranges.begin(), ranges.end());
    for (uint32_t single : singles)
        runs.push_back({ single, single });
    std::sort(runs.begin(), runs.end(), [](const ClassRange& a, const ClassRange& b) { return a.first < b.first; });
    size_t kept = 0;
    for (size_t i = 1; i < runs.size(); i++) {
        // The + 1 also joins runs that only touch: 0x41-0x45 and 0x46-0x50 become 0x41-0x50. The
        // max keeps the farther end when one run lies inside another.
        if (runs[i].first <= runs[kept].last + 1)
            runs[kept].last = std::max(runs[kept].last, runs[i].last);
        else
            runs[++kept] = runs[i];
    }
    runs.resize(kept + 1);
    splitRuns(runs, singles, ranges);
}

// Appends the gaps of sorted singles and ranges over [from, to] as runs.
void appendGaps(const std::vector<uint32_t>& singles, const std::vector<ClassRange>& ranges, uint32_t from,
    uint32_t to, std::vector<ClassRange>& gaps)
{
    // The first position not yet accounted for. Over 0-0x7F, the range 0x30-0x39 leaves the gaps
    // 0-0x2F and 0x3A-0x7F.
    uint32_t cursor = from;
    bool done = false;
    size_t s = 0, r = 0;
    while (!done && (s < singles.size() || r < ranges.size())) {
        ClassRange next;
        // The member with the lower start comes next. Braced initializers are evaluated left to
        // right, so both fields read the same single before s moves on.
        if (r == ranges.size() || (s < singles.size() && singles[s] < ranges[r].first))
            next = { singles[s], singles[s++] };
        else
            next = ranges[r++];
        if (next.first > cursor)
            gaps.push_back({ cursor, next.first - 1 });
        // A member that reaches `to` leaves no gap after it; without done, the push below could
        // append the reversed run {to + 1, to}.
        if (next.last >= to)
            done = true;
        else
            cursor = std::max(cursor, next.last + 1);
    }
    if (!done)
        gaps.push_back({ cursor, to });
}

void setBits(uint64_t* map, uint32_t from, uint32_t to)
{
    for (uint32_t bit = from; bit <= to;) {
        uint32_t word = bit / 64;
        uint32_t offset = bit % 64;
        uint32_t count = std::min<uint32_t>(64 - offset, to - bit + 1);
        // Shifting by 64 is undefined, hence the separate case for a full word. Bits 60 to 70 take
        // two rounds: four bits at offset 60, then seven at offset 0.
        uint64_t mask = count == 64 ? ~0ull : ((1ull << count) - 1) << offset;
        map[word] |= mask;
        bit += count;
    }
}

// The runs of set bits of a map whose bit 0 stands for `base`.
void appendRuns(const uint64_t* map, size_t words, uint32_t base, std::vector<ClassRange>& runs)
{
    uint32_t bits = uint32_t(words * 64);
    uint32_t bit = 0;
    while (bit < bits) {
        // The shift drops the bits already passed. A rest of zero must skip to the next word,
        // since __builtin_ctzll is undefined for 0.
        uint64_t word = map[bit / 64] >> (bit % 64);
        if (!word) {
            bit = (bit / 64 + 1) * 64;
            continue;
        }
        bit += uint32_t(__builtin_ctzll(word));
        uint32_t start = bit;
        // A run may cross words but ends with the map, so one that continues in the next window
        // comes out in two pieces.
        while (bit < bits && (map[bit / 64] >> (bit % 64)) & 1)
            bit++;
        runs.push_back({ base + start, base + bit - 1 });
    }
}

// Bit i must stand for the same code point in both maps. None acts as a union.
void combineMaps(uint64_t* into, const uint64_t* operand, size_t words, ClassSetOperation operation)
{
    for (size_t i = 0; i < words; i++) {
        switch (operation) {
        case ClassSetOperation::None:
        case ClassSetOperation::Union:
            into[i] |= operand[i];
            break;
        case ClassSetOperation::Intersection:
            into[i] &= operand[i];
            break;
        case ClassSetOperation::Subtraction:
            into[i] &= ~operand[i];
            break;
        }
    }
}

// Reads sorted singles and ranges window by window.
struct ListCursor {
    const std::vector<uint32_t>& singles;
    const std::vector<ClassRange>& ranges;
    size_t single = 0;
    size_t range = 0;

    // Passes members that lie wholly below position; a range reaching across it stays and is
    // clipped by fill. The indexes never go back, so positions must not decrease.
    void skipBelow(uint32_t position)
    {
        while (single < singles.size() && singles[single] < position)
            single++;
        while (range < ranges.size() && ranges[range].last < position)
            range++;
    }
    bool atEnd() const { return single == singles.size() && range == ranges.size(); }
    // The first position at or above `position` that holds a member.
    uint32_t nextMember(uint32_t position) const
    {
        // Stands for an exhausted list. It lies above every code point, so std::min picks the
        // other candidate.
        uint32_t next = 0xFFFFFFFF;
        if (single < singles.size())
            next = singles[single];
        if (range < ranges.size())
            next = std::min(next, std::max(ranges[range].first, position));
        return next;
    }
    // Unless base is 0, skipBelow(base) must come first: a single below base would wrap around in
    // the subtraction and setBits would write outside the map.
    void fill(uint64_t* map, uint32_t base) const
    {
        uint32_t end = base + windowSize - 1;
        for (size_t i = single; i < singles.size() && singles[i] <= end; i++)
            setBits(map, singles[i] - base, singles[i] - base);
        for (size_t i = range; i < ranges.size() && ranges[i].first <= end; i++)
            setBits(map, std::max(ranges[i].first, base) - base, std::min(ranges[i].last, end) - base);
    }
};

} // namespace

// A strict order: when neither string comes before the other they are equal, which is how
// combineStrings finds common strings.
bool compareStrings(const CodePointString& a, const CodePointString& b)
{
    if (a.size() != b.size())
        return a.size() > b.size();
    return a < b;
}

void normalizeClassLists(GrexCharacterClass& characterClass)
{
    normalizeHalf(characterClass.asciiSingles, characterClass.asciiRanges);
    normalizeHalf(characterClass.nonAsciiSingles, characterClass.nonAsciiRanges);
    std::vector<CodePointString>& strings = characterClass.strings;
    std::sort(strings.begin(), strings.end(), compareStrings);
    // std::unique drops only neighbouring duplicates, so it depends on the sort above.
    strings.erase(std::unique(strings.begin(), strings.end()), strings.end());
}

GrexClassConstructor::GrexClassConstructor(bool ignoreCase, ParseMode parseMode, size_t* memberCount)
    : m_ignoreCase(ignoreCase)
    , m_parseMode(parseMode)
    , m_caseFoldMode(parseMode == ParseMode::Legacy ? CaseFoldMode::Legacy : CaseFoldMode::Unicode)
    , m_memberCount(memberCount)
{
}

// Appends whatever the order; m_unsorted makes the next normalize sort and merge.
void GrexClassConstructor::addSortedSingle(uint32_t c)
{
    m_class.widths |= widthOf(c, c);
    (c < asciiEnd ? m_class.asciiSingles : m_class.nonAsciiSingles).push_back(c);
    m_unsorted = true;
    count(1);
}

void GrexClassConstructor::addSortedRange(uint32_t first, uint32_t last)
{
    if (first == last) {
        addSortedSingle(first);
        return;
    }
    m_class.widths |= widthOf(first, last);
    // Ranges are cut at U+0080: 0x70-0x90 becomes 0x70-0x7F here and 0x80-0x90 below. If the range
    // ends in ASCII, first now exceeds last and no second part is added.
    if (first < asciiEnd) {
        m_class.asciiRanges.push_back({ first, std::min(last, asciiEnd - 1) });
        first = asciiEnd;
    }
    if (last >= first && last >= asciiEnd)
        m_class.nonAsciiRanges.push_back({ first, last });
    m_unsorted = true;
    count(1);
}

void GrexClassConstructor::addCharacter(uint32_t c)
{
    // Appending would be a union, so for these two operations the character becomes an operand set
    // of its own.
    if (m_operation == ClassSetOperation::Intersection || m_operation == ClassSetOperation::Subtraction) {
        combineCharacter(c);
        return;
    }
    if (m_ignoreCase)
        addFoldedCharacter(c);
    else
        addSortedSingle(c);
}

void GrexClassConstructor::addFoldedCharacter(uint32_t c)
{
    GrexCharacterClass forms;
    collectCaseForms(c, forms);
    for (uint32_t form : forms.asciiSingles)
        addSortedSingle(form);
    for (uint32_t form : forms.nonAsciiSingles)
        addSortedSingle(form);
}

// c and its case forms into the singles of `operand`. In legacy mode only the
// ASCII letters fold below U+0080, and the table ends at U+FFFF.
void GrexClassConstructor::collectCaseForms(uint32_t c, GrexCharacterClass& operand)
{
    auto add = [&](uint32_t form) { (form < asciiEnd ? operand.asciiSingles : operand.nonAsciiSingles).push_back(form); };
    if (m_caseFoldMode == CaseFoldMode::Legacy && c < asciiEnd) {
        // Setting bit 0x20 maps A-Z onto a-z, so one test covers both cases. The neighbours 0x40
        // and 0x5B become 0x60 and 0x7B and fail it.
        if ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') {
            add(c & ~0x20u);
            add(c | 0x20);
        } else {
            add(c);
        }
        return;
    }
    // The search in caseFoldRangeFor has no end test, so a code point past the table must not
    // reach it.
    if (m_caseFoldMode == CaseFoldMode::Legacy && c > 0xFFFF) {
        add(c);
        return;
    }
    uint32_t partners[4];
    size_t count = caseFoldPartners(c, m_caseFoldMode, partners);
    // The partners from a Set include c already; for the other kinds c has to be added.
    if (caseFoldRangeFor(c, m_caseFoldMode).kind != CaseFoldKind::Set)
        add(c);
    for (size_t i = 0; i < count; i++)
        add(partners[i]);
}

void GrexClassConstructor::combineCharacter(uint32_t c)
{
    GrexCharacterClass operand;
    // All case forms go into one operand: intersecting with k and then with K separately would
    // leave nothing.
    if (m_ignoreCase)
        collectCaseForms(c, operand);
    else
        (c < asciiEnd ? operand.asciiSingles : operand.nonAsciiSingles).push_back(c);
    // combineWith sorts only m_class, so the operand must be sorted here.
    normalizeClassLists(operand);
    if (m_parseMode == ParseMode::UnicodeSets)
        combineWith(operand);
}

// Does not look at m_operation: the range is appended, which amounts to a union.
void GrexClassConstructor::addRange(uint32_t first, uint32_t last)
{
    addSortedRange(first, last);
    if (m_ignoreCase)
        addFoldedSpan(first, last);
}

// The case forms of the members of [first, last]. In unicode mode the fold
// table is walked over the whole span, ASCII part included: its rows for s and
// k hold U+017F and U+212A. In legacy mode the ASCII letters fold among
// themselves only.
void GrexClassConstructor::addFoldedSpan(uint32_t first, uint32_t last)
{
    if (m_caseFoldMode == CaseFoldMode::Legacy) {
        if (first < asciiEnd) {
            // Clips the span to each block of letters. For 0x59-0x62 that gives Y-Z, which adds
            // y-z, and a-b, which adds A-B.
            uint32_t upperFirst = std::max<uint32_t>(first, 'A'), upperLast = std::min<uint32_t>(last, 'Z');
            if (upperFirst <= upperLast)
                addSortedRange(upperFirst + 0x20, upperLast + 0x20);
            uint32_t lowerFirst = std::max<uint32_t>(first, 'a'), lowerLast = std::min<uint32_t>(last, 'z');
            if (lowerFirst <= lowerLast)
                addSortedRange(lowerFirst - 0x20, lowerLast - 0x20);
            // Goes on with the part from U+0080 on; a span that ended in ASCII now has first >
            // last and returns below.
            first = asciiEnd;
        }
        last = std::min<uint32_t>(last, 0xFFFF);
        if (first > last)
            return;
    }
    // The rows follow each other without a gap, so one search is enough and the loop then steps
    // from row to row. Each round handles the piece from first to end within one row, and the loop
    // stops because last lies within the table.
    const CaseFoldRange* row = &caseFoldRangeFor(first, m_caseFoldMode);
    while (true) {
        uint32_t end = std::min(row->last, last);
        switch (row->kind) {
        case CaseFoldKind::Unique:
            break;
        case CaseFoldKind::Set:
            for (const uint32_t* member = caseFoldSet(*row, m_caseFoldMode); *member; member++)
                addSortedSingle(*member);
            break;
        case CaseFoldKind::AddDelta:
            // The piece shifts as a whole: with value 0x20, 0x43-0x46 adds 0x63-0x66.
            addSortedRange(first + uint32_t(row->value), end + uint32_t(row->value));
            break;
        case CaseFoldKind::SubtractDelta:
            addSortedRange(first - uint32_t(row->value), end - uint32_t(row->value));
            break;
        case CaseFoldKind::AlternatingEven:
            // Pairs wholly inside the piece have both members already, so only a pair cut at
            // either end lacks one: 0x101-0x104 adds 0x100 and 0x105.
            if (first & 1)
                addSortedSingle(first - 1);
            if (!(end & 1))
                addSortedSingle(end + 1);
            break;
        case CaseFoldKind::AlternatingOdd:
            // The same test with pairs that start at odd code points: 0x13A-0x13D adds 0x139 and
            // 0x13E.
            if (!(first & 1))
                addSortedSingle(first - 1);
            if (end & 1)
                addSortedSingle(end + 1);
            break;
        }
        if (end == last)
            return;
        row++;
        first = row->first;
    }
}

void GrexClassConstructor::addStrings(std::vector<CodePointString> strings)
{
    std::sort(strings.begin(), strings.end(), compareStrings);
    GrexCharacterClass operand;
    for (CodePointString& string : strings) {
        // Only strings of one code point become characters. The empty string stays a string, as do
        // longer ones, which get no case forms here.
        if (string.size() != 1) {
            // Counted before the move, which leaves the size of the string unspecified.
            count(string.size() + 1);
            operand.strings.push_back(std::move(string));
            continue;
        }
        uint32_t c = string[0];
        if (m_ignoreCase) {
            uint32_t partners[4];
            size_t partnerCount = caseFoldPartners(c, m_caseFoldMode, partners);
            (c < asciiEnd ? operand.asciiSingles : operand.nonAsciiSingles).push_back(c);
            for (size_t i = 0; i < partnerCount; i++)
                (partners[i] < asciiEnd ? operand.asciiSingles : operand.nonAsciiSingles).push_back(partners[i]);
        } else {
            (c < asciiEnd ? operand.asciiSingles : operand.nonAsciiSingles).push_back(c);
        }
        count(1);
    }
    // Also removes the second c that is left when the partners came from a Set.
    normalizeClassLists(operand);
    if (m_parseMode == ParseMode::UnicodeSets)
        combineWith(operand);
}

void GrexClassConstructor::appendClass(const GrexCharacterClass& other)
{
    // Without an operation the members are appended as they stand, in any order and with no case
    // forms added. Otherwise `other` is an operand and must be sorted.
    if (m_operation == ClassSetOperation::None) {
        for (const CodePointString& string : other.strings) {
            count(string.size() + 1);
            m_class.strings.push_back(string);
        }
        for (uint32_t c : other.asciiSingles)
            addSortedSingle(c);
        for (const ClassRange& range : other.asciiRanges)
            addSortedRange(range.first, range.last);
        for (uint32_t c : other.nonAsciiSingles)
            addSortedSingle(c);
        for (const ClassRange& range : other.nonAsciiRanges)
            addSortedRange(range.first, range.last);
        // Needed for a class that holds only strings, since the calls above set the flag for code
        // points alone.
        m_unsorted = true;
        return;
    }
    if (m_parseMode == ParseMode::UnicodeSets)
        combineWith(other);
}

namespace {

// The complement of a class's code points over U+0000-U+10FFFF.
GrexCharacterClass complementOf(const GrexCharacterClass& source)
{
    // appendGaps needs sorted lists and source is const, so a copy is sorted. Strings are left out
    // of the result. An empty source gives the two full halves, 0-0x7F and 0x80-0x10FFFF.
    GrexCharacterClass sorted = source;
    normalizeClassLists(sorted);
    std::vector<ClassRange> gaps;
    GrexCharacterClass result;
    appendGaps(sorted.asciiSingles, sorted.asciiRanges, 0, asciiEnd - 1, gaps);
    splitRuns(gaps, result.asciiSingles, result.asciiRanges);
    gaps.clear();
    appendGaps(sorted.nonAsciiSingles, sorted.nonAsciiRanges, asciiEnd, maximumCodePoint, gaps);
    splitRuns(gaps, result.nonAsciiSingles, result.nonAsciiRanges);
    return result;
}

} // namespace

// The complement is taken before folding, and the order matters: the complement of {k} still holds
// K, so with fold set k comes back in.
void GrexClassConstructor::appendComplementOf(const GrexCharacterClass& source, bool fold)
{
    GrexCharacterClass complement = complementOf(source);
    // Appending to the lists is already a union, so no bitmap is needed and this branch works in
    // every parse mode.
    if (m_operation == ClassSetOperation::None || m_operation == ClassSetOperation::Union) {
        auto addSingle = [&](uint32_t c) { fold ? addFoldedCharacter(c) : addSortedSingle(c); };
        auto addRun = [&](const ClassRange& range) {
            addSortedRange(range.first, range.last);
            if (fold)
                addFoldedSpan(range.first, range.last);
        };
        for (uint32_t c : complement.asciiSingles)
            addSingle(c);
        for (const ClassRange& range : complement.asciiRanges)
            addRun(range);
        for (uint32_t c : complement.nonAsciiSingles)
            addSingle(c);
        for (const ClassRange& range : complement.nonAsciiRanges)
            addRun(range);
        return;
    }
    if (m_parseMode == ParseMode::UnicodeSets)
        combineWith(complement);
}

void GrexClassConstructor::appendNested(GrexClassConstructor& nested, bool complemented)
{
    // members() sorts the nested class first, as combineWith requires of its operand. The nested
    // constructor keeps its members.
    const GrexCharacterClass& members = nested.members();
    if (m_parseMode != ParseMode::UnicodeSets)
        return;
    if (complemented)
        combineWith(complementOf(members));
    else
        combineWith(members);
}

// Strings, ASCII and the rest never overlap, so each part is combined alone. The lists come out in
// order and m_unsorted stays false, though non-ASCII runs may be left cut at window edges.
void GrexClassConstructor::combineWith(const GrexCharacterClass& operand)
{
    normalize();
    combineStrings(operand.strings);
    combineAsciiPart(operand.asciiSingles, operand.asciiRanges);
    combineNonAsciiPart(operand.nonAsciiSingles, operand.nonAsciiRanges);
}

void GrexClassConstructor::combineAsciiPart(const std::vector<uint32_t>& singles, const std::vector<ClassRange>& ranges)
{
    // Two words cover the ASCII lists, whose members all lie below U+0080. Own a-f with operand
    // d-z leaves d-f for Intersection and a-c for Subtraction.
    uint64_t own[2] = { 0, 0 };
    uint64_t other[2] = { 0, 0 };
    ListCursor { m_class.asciiSingles, m_class.asciiRanges }.fill(own, 0);
    ListCursor { singles, ranges }.fill(other, 0);
    combineMaps(own, other, 2, m_operation);
    std::vector<ClassRange> runs;
    appendRuns(own, 2, 0, runs);
    splitRuns(runs, m_class.asciiSingles, m_class.asciiRanges);
}

void GrexClassConstructor::combineNonAsciiPart(const std::vector<uint32_t>& singles,
    const std::vector<ClassRange>& ranges)
{
    ListCursor own { m_class.nonAsciiSingles, m_class.nonAsciiRanges };
    ListCursor other { singles, ranges };
    if (own.atEnd() && other.atEnd())
        return;
    // Windows are counted from the lowest member of either list; the return above makes sure there
    // is one.
    uint32_t base = std::min(own.nextMember(0), other.nextMember(0));
    std::vector<ClassRange> runs;
    uint32_t window = base;
    while (true) {
        own.skipBelow(window);
        other.skipBelow(window);
        if (own.atEnd() && other.atEnd())
            break;
        uint32_t next = std::min(own.nextMember(window), other.nextMember(window));
        // With window at 0x900 and the next member at 0x2000, the distance 0x1700 holds two whole
        // windows, so window moves to 0x1900 and covers up to 0x20FF.
        if (next - window >= windowSize) {
            // Skip the empty windows, keeping their boundaries.
            window += (next - window) / windowSize * windowSize;
            continue;
        }
        uint64_t ownMap[windowWords] = {};
        uint64_t otherMap[windowWords] = {};
        own.fill(ownMap, window);
        other.fill(otherMap, window);
        combineMaps(ownMap, otherMap, windowWords, m_operation);
        appendRuns(ownMap, windowWords, window, runs);
        window += windowSize;
    }
    // The cursor own refers to these lists of m_class, so they may be replaced only after the last
    // window is read.
    splitRuns(runs, m_class.nonAsciiSingles, m_class.nonAsciiRanges);
}

void GrexClassConstructor::combineStrings(const std::vector<CodePointString>& strings)
{
    std::vector<CodePointString>& own = m_class.strings;
    std::vector<CodePointString> result;
    size_t a = 0, b = 0;
    while (a < own.size() || b < strings.size()) {
        // Walks both sorted lists in step; when neither side comes first, the strings are equal.
        // Own {abc, ab} with operand {ab, xy} gives abc, ab, xy for Union, ab for Intersection and
        // abc for Subtraction.
        bool takeOwn = b == strings.size() || (a < own.size() && compareStrings(own[a], strings[b]));
        bool takeOther = a == own.size() || (b < strings.size() && compareStrings(strings[b], own[a]));
        bool both = !takeOwn && !takeOther;
        switch (m_operation) {
        case ClassSetOperation::None:
        case ClassSetOperation::Union:
            // Of an equal pair only the own string is kept, so no duplicate arises.
            result.push_back(takeOther ? strings[b] : std::move(own[a]));
            break;
        case ClassSetOperation::Intersection:
            if (both)
                result.push_back(std::move(own[a]));
            break;
        case ClassSetOperation::Subtraction:
            if (takeOwn)
                result.push_back(std::move(own[a]));
            break;
        }
        // An equal pair advances both indexes.
        if (!takeOther)
            a++;
        if (!takeOwn)
            b++;
    }
    own = std::move(result);
}

void GrexClassConstructor::normalize()
{
    if (!m_unsorted)
        return;
    normalizeClassLists(m_class);
    m_unsorted = false;
}

// Returns a reference to m_class itself, so later additions, takeClass or reset change what the
// caller sees.
const GrexCharacterClass& GrexClassConstructor::members()
{
    normalize();
    return m_class;
}

std::unique_ptr<GrexCharacterClass> GrexClassConstructor::takeClass()
{
    // Runs even when m_unsorted is false: combineNonAsciiPart can leave touching runs cut at
    // window edges, and the matchesAll test below needs them joined into one.
    normalizeClassLists(m_class);
    m_unsorted = false;
    auto result = std::make_unique<GrexCharacterClass>();
    result->strings = std::move(m_class.strings);
    result->asciiSingles = std::move(m_class.asciiSingles);
    result->asciiRanges = std::move(m_class.asciiRanges);
    result->nonAsciiSingles = std::move(m_class.nonAsciiSingles);
    result->nonAsciiRanges = std::move(m_class.nonAsciiRanges);
    result->widths = m_class.widths;
    // Looks at code points only; strings do not affect it.
    result->matchesAll = result->asciiSingles.empty() && result->nonAsciiSingles.empty()
        && result->asciiRanges.size() == 1 && result->asciiRanges[0] == ClassRange { 0, asciiEnd - 1 }
        && result->nonAsciiRanges.size() == 1 && result->nonAsciiRanges[0] == ClassRange { asciiEnd, maximumCodePoint };
    // Must come after the lists and matchesAll are set, because the table is filled from both.
    result->fillLatin1Table();
    // The moved-from vectors have unspecified contents and the old widths would linger, so a new
    // class replaces them. m_operation stays as it is until reset.
    m_class = GrexCharacterClass();
    return result;
}

// Case folding, parse mode and the m_memberCount pointer are kept, so the constructor can build
// another class under the same settings.
void GrexClassConstructor::reset()
{
    m_class = GrexCharacterClass();
    m_operation = ClassSetOperation::None;
    m_unsorted = false;
    negatedWithStrings = false;
}

} // namespace Grex
} // namespace RUZ
