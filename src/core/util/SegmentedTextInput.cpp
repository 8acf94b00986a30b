#include "core/util/SegmentedTextInput.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Quendril {

SegmentedTextInput::Segment::Segment(String* text)
    : remaining(static_cast<int32_t>(text->length()))
    , position(0)
    , access(text->bufferAccessData())
    , countsLines(true)
    , source(text)
{
}

SegmentedTextInput::SegmentedTextInput()
    : SegmentedTextInput(String::emptyString)
{
}

SegmentedTextInput::SegmentedTextInput(String* text)
    : m_current(text)
{
    m_empty = m_current.remaining == 0;
    m_currentChar = m_current.currentUnit();
    selectHandlers();
}

size_t SegmentedTextInput::length() const
{
    size_t total = static_cast<size_t>(m_current.remaining) + pushedBackCount();
    for (const Segment& segment : m_queue)
        total += static_cast<size_t>(segment.remaining);
    return total;
}

// How many units from at to stop are unit, one at a time.
template<typename Unit> static size_t countOneByOne(const Unit* at, const Unit* stop, Unit unit)
{
    size_t count = 0;
    for (; at < stop; ++at)
        count += *at == unit;
    return count;
}

// How many bytes from at to stop are byte. Dense tags make the character
// common (one in a dozen bytes of a table): a search from match to match
// would then cost a call per match, so the bytes are compared sixteen at a
// time, each of sixteen byte lanes counting its matches, the lanes summed
// before any could pass 255 (63 steps of at most four matches a lane).
static size_t countByte(const LChar* at, const LChar* stop, LChar byte)
{
    size_t count = 0;
#if defined(__SSE2__)
    constexpr size_t step = 4 * sizeof(__m128i);
    const __m128i wanted = _mm_set1_epi8(static_cast<char>(byte));
    while (static_cast<size_t>(stop - at) >= step) {
        size_t steps = std::min(static_cast<size_t>(stop - at) / step, size_t(63));
        __m128i lanes = _mm_setzero_si128();
        for (const LChar* last = at + steps * step; at < last; at += step) {
            const auto* block = reinterpret_cast<const __m128i*>(at);
            __m128i matches = _mm_add_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(block), wanted),
                _mm_cmpeq_epi8(_mm_loadu_si128(block + 1), wanted));
            matches = _mm_add_epi8(matches, _mm_cmpeq_epi8(_mm_loadu_si128(block + 2), wanted));
            matches = _mm_add_epi8(matches, _mm_cmpeq_epi8(_mm_loadu_si128(block + 3), wanted));
            // A match is -1 in its lane: up to -4 a step.
            lanes = _mm_sub_epi8(lanes, matches);
        }
        __m128i sums = _mm_sad_epu8(lanes, _mm_setzero_si128());
        count += static_cast<size_t>(_mm_cvtsi128_si32(sums)) + static_cast<size_t>(_mm_extract_epi16(sums, 4));
    }
#endif
    return count + countOneByOne(at, stop, byte);
}

// The same for 16-bit units, eight at a time, each of eight 16-bit lanes
// counting its matches, the lanes summed before any could pass 65535.
static size_t countUnit16(const char16_t* at, const char16_t* stop, char16_t unit)
{
    size_t count = 0;
#if defined(__SSE2__)
    constexpr size_t step = sizeof(__m128i) / sizeof(char16_t);
    const __m128i wanted = _mm_set1_epi16(static_cast<short>(unit));
    while (static_cast<size_t>(stop - at) >= step) {
        size_t steps = std::min(static_cast<size_t>(stop - at) / step, size_t(65535));
        __m128i lanes = _mm_setzero_si128();
        for (const char16_t* last = at + steps * step; at < last; at += step)
            lanes = _mm_sub_epi16(lanes, _mm_cmpeq_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)), wanted));
        alignas(16) uint16_t sums[step];
        _mm_store_si128(reinterpret_cast<__m128i*>(sums), lanes);
        for (uint16_t sum : sums)
            count += sum;
    }
#endif
    return count + countOneByOne(at, stop, unit);
}


// How many of the segment's first limit characters left are character.
static size_t countInSegment(const SegmentedTextInput::Segment& segment, char32_t character, size_t limit)
{
    if (segment.remaining <= 0)
        return 0;
    size_t end = segment.position + std::min(static_cast<size_t>(segment.remaining), limit);
    if (segment.access.charKind == CharKind8) {
        if (character > 0xff)
            return 0;
        return countByte(segment.access.bytes() + segment.position, segment.access.bytes() + end,
            static_cast<LChar>(character));
    }
    // Wider text: one loop per width, without a test of the width per
    // character.
    if (segment.access.charKind == CharKind16) {
        if (character > 0xffff)
            return 0;
        return countUnit16(segment.access.units16() + segment.position, segment.access.units16() + end,
            static_cast<char16_t>(character));
    }
    return countOneByOne(segment.access.units32() + segment.position, segment.access.units32() + end, character);
}

size_t SegmentedTextInput::countOf(char32_t character, size_t limit) const
{
    size_t count = 0;
    for (char32_t pushed : { m_pushedBack1, m_pushedBack2 }) {
        if (pushed && limit) {
            count += pushed == character;
            --limit;
        }
    }
    count += countInSegment(m_current, character, limit);
    limit -= std::min(limit, static_cast<size_t>(std::max(m_current.remaining, 0)));
    for (const Segment& segment : m_queue) {
        if (!limit)
            break;
        count += countInSegment(segment, character, limit);
        limit -= std::min(limit, static_cast<size_t>(std::max(segment.remaining, 0)));
    }
    return count;
}

int32_t SegmentedTextInput::consumedCount() const
{
    return m_consumedBeforeSegment + m_current.consumed() - pushedBackCount();
}

void SegmentedTextInput::selectHandlers()
{
    if (m_empty) {
        m_fastPath = FastPathNone;
        m_advanceHandler = m_advanceCountingLinesHandler = &SegmentedTextInput::advanceEmpty;
    } else if (m_current.remaining < 2 || m_pushedBack1) {
        updateAdvanceFunctions();
    } else if (m_current.access.charKind == CharKind8) {
        m_advanceHandler = &SegmentedTextInput::advance8Bit;
        if (m_current.countsLines) {
            m_fastPath = FastPath8BitCountingLines;
            m_advanceCountingLinesHandler = &SegmentedTextInput::advance8BitCountingLines;
        } else {
            m_fastPath = FastPath8Bit;
            m_advanceCountingLinesHandler = &SegmentedTextInput::advance8Bit;
        }
    } else {
        m_fastPath = FastPathNone;
        m_advanceHandler = &SegmentedTextInput::advanceWide;
        m_advanceCountingLinesHandler = m_current.countsLines
            ? &SegmentedTextInput::advanceWideCountingLines
            : &SegmentedTextInput::advanceWide;
    }
}

void SegmentedTextInput::updateAdvanceFunctions()
{
    m_fastPath = FastPathNone;
    m_advanceHandler = &SegmentedTextInput::advanceSlowCase;
    m_advanceCountingLinesHandler = &SegmentedTextInput::advanceSlowCaseCountingLines;
}

void SegmentedTextInput::refreshCurrentChar()
{
    m_currentChar = m_pushedBack1 ? m_pushedBack1 : m_current.currentUnit();
}

void SegmentedTextInput::appendSegment(const Segment& segment)
{
    if (m_current.remaining > 0) {
        m_queue.push_back(segment);
    } else {
        m_consumedBeforeSegment += m_current.consumed() - segment.consumed();
        m_current = segment;
    }
    m_empty = false;
    selectHandlers();
}

void SegmentedTextInput::prependSegment(const Segment& segment)
{
    int32_t oldConsumed = m_current.consumed();
    if (m_current.remaining > 0)
        m_queue.push_front(m_current);
    m_consumedBeforeSegment += oldConsumed - segment.remaining;
    m_current = segment;
    m_empty = false;
    selectHandlers();
}

void SegmentedTextInput::append(const SegmentedTextInput& other)
{
    if (other.m_current.remaining > 0)
        appendSegment(other.m_current);
    for (const Segment& segment : other.m_queue) {
        if (segment.remaining > 0)
            appendSegment(segment);
    }
    refreshCurrentChar();
}

void SegmentedTextInput::prepend(const SegmentedTextInput& other)
{
    for (auto it = other.m_queue.rbegin(); it != other.m_queue.rend(); ++it) {
        if (it->remaining > 0)
            prependSegment(*it);
    }
    if (other.m_current.remaining > 0)
        prependSegment(other.m_current);
    refreshCurrentChar();
}

void SegmentedTextInput::pushBack(char32_t character)
{
    if (!m_pushedBack1) {
        m_pushedBack1 = character;
        m_currentChar = character;
        m_empty = false;
        updateAdvanceFunctions();
    } else {
        m_pushedBack2 = character;
    }
}

void SegmentedTextInput::advance8BitRun(size_t count)
{
    const LChar* start = m_current.access.bytes() + m_current.position;
    if (m_fastPath == FastPath8BitCountingLines) {
        int32_t consumed = consumedCount();
        const LChar* end = start + count;
        // Runs between tags are mostly a few characters: those are looked
        // through here, longer ones with memchr.
        constexpr size_t shortRun = 32;
        if (count < shortRun) {
            for (const LChar* p = start; p < end; ++p) {
                if (*p == '\n') {
                    ++m_currentLine;
                    m_lineStart = consumed + static_cast<int32_t>(p - start) + 1;
                }
            }
        }
        for (const LChar* p = count < shortRun ? end : start; p < end;) {
            const void* found = std::memchr(p, '\n', static_cast<size_t>(end - p));
            if (!found)
                break;
            p = static_cast<const LChar*>(found);
            ++m_currentLine;
            m_lineStart = consumed + static_cast<int32_t>(p - start) + 1;
            ++p;
        }
    }
    advance8BitRunWithoutLineFeeds(count);
}

void SegmentedTextInput::advance8Bit()
{
    advance8BitStep();
}

void SegmentedTextInput::advance8BitCountingLines()
{
    if (m_currentChar == '\n')
        countLine();
    advance8BitStep();
}

void SegmentedTextInput::advanceWideStep()
{
    if (--m_current.remaining == 1)
        updateAdvanceFunctions();
    ++m_current.position;
    m_currentChar = m_current.unitAt(m_current.position);
}

void SegmentedTextInput::advanceWide()
{
    advanceWideStep();
}

void SegmentedTextInput::advanceWideCountingLines()
{
    if (m_currentChar == '\n')
        countLine();
    advanceWideStep();
}

void SegmentedTextInput::enterExhaustedState()
{
    // Keep the consumed count continuous: what the old segment delivered
    // moves into the count before the (empty) current segment.
    m_consumedBeforeSegment += m_current.consumed();
    m_current = Segment(String::emptyString);
    m_current.countsLines = false;
    m_empty = true;
    // A closed input takes no more text: its queue's storage goes. The
    // slots it popped keep the words of the segments they held, padding
    // included, and the collector would take a text's address among them
    // for a pointer, keeping a whole page's source alive with the parser.
    if (m_closed)
        SegmentQueue().swap(m_queue);
    selectHandlers();
}

void SegmentedTextInput::advanceSegment()
{
    if (m_queue.empty()) {
        enterExhaustedState();
        return;
    }
    const Segment& next = m_queue.front();
    m_consumedBeforeSegment += m_current.consumed() - next.consumed();
    m_current = next;
    m_queue.pop_front();
    selectHandlers();
}

void SegmentedTextInput::advanceSlowCaseImpl(bool countingLines)
{
    if (m_pushedBack1) {
        m_pushedBack1 = m_pushedBack2;
        m_pushedBack2 = 0;
        if (m_pushedBack1) {
            m_currentChar = m_pushedBack1;
            return;
        }
        if (m_current.remaining == 0 && m_queue.empty()) {
            enterExhaustedState();
            m_currentChar = 0;
            return;
        }
        selectHandlers();
        m_currentChar = m_current.currentUnit();
        return;
    }
    if (m_current.remaining == 0) {
        if (m_queue.empty()) {
            enterExhaustedState();
            m_currentChar = 0;
            return;
        }
        // Not reached while every queued segment has characters left and an
        // exhausted current segment is replaced on append; kept safe anyway.
        advanceSegment();
        m_currentChar = m_current.currentUnit();
        return;
    }
    if (countingLines && m_current.countsLines && m_current.unitAt(m_current.position) == '\n')
        countLine();
    if (--m_current.remaining > 0) {
        ++m_current.position;
        m_currentChar = m_current.unitAt(m_current.position);
        return;
    }
    ++m_current.position;
    advanceSegment();
    m_currentChar = m_current.currentUnit();
}

void SegmentedTextInput::advanceSlowCase()
{
    advanceSlowCaseImpl(false);
}

void SegmentedTextInput::advanceSlowCaseCountingLines()
{
    advanceSlowCaseImpl(true);
}

void SegmentedTextInput::advanceEmpty()
{
    m_currentChar = 0;
}

void SegmentedTextInput::read(size_t count, int32_t* output)
{
    for (size_t i = 0; i < count; ++i) {
        output[i] = static_cast<int32_t>(m_currentChar);
        advance();
    }
}

static inline char32_t asciiLower(char32_t c)
{
    return (c >= 'A' && c <= 'Z') ? c + 32 : c;
}

static inline bool keywordCharacterMatches(char32_t c, char keywordByte, bool caseSensitive)
{
    char32_t k = static_cast<unsigned char>(keywordByte);
    return caseSensitive ? c == k : asciiLower(c) == asciiLower(k);
}

SegmentedTextInput::LookAheadResult SegmentedTextInput::lookAhead(
    const char* keyword, size_t keywordLength, bool caseSensitive)
{
    if (!m_pushedBack1 && static_cast<size_t>(m_current.remaining) >= keywordLength) {
        for (size_t i = 0; i < keywordLength; ++i) {
            if (!keywordCharacterMatches(m_current.unitAt(m_current.position + i), keyword[i], caseSensitive))
                return LookAheadNoMatch;
        }
        return LookAheadMatch;
    }
    return lookAheadSlowCase(keyword, keywordLength, caseSensitive);
}

SegmentedTextInput::LookAheadResult SegmentedTextInput::lookAheadSlowCase(
    const char* keyword, size_t keywordLength, bool caseSensitive)
{
    if (length() < keywordLength) {
        // A closed input gets no more text, so the keyword cannot follow;
        // waiting for more would stall the tokenizer before end of file.
        return m_closed ? LookAheadNoMatch : LookAheadNeedMoreInput;
    }
    UTF32String copied;
    bool matches = true;
    for (size_t i = 0; i < keywordLength; ++i) {
        char32_t c = m_currentChar;
        copied.append(c);
        if (!keywordCharacterMatches(c, keyword[i], caseSensitive))
            matches = false;
        advance();
    }
    unread(copied);
    return matches ? LookAheadMatch : LookAheadNoMatch;
}

void SegmentedTextInput::unread(const UTF32String& consumed)
{
    size_t count = consumed.length();
    if (!count)
        return;
    // A pushed-back character is read again without line counting, so NUL
    // (which the filter must see) and line feeds go back as a segment.
    bool needsSegment = false;
    for (size_t i = 0; i < count; ++i)
        needsSegment |= consumed[i] == 0 || consumed[i] == '\n';
    if (count <= 2 && !m_pushedBack1 && !needsSegment) {
        pushBack(consumed[0]);
        if (count == 2)
            pushBack(consumed[1]);
        return;
    }
    // Too many for the push-back slots, or the slots are in use: the given
    // characters must come before the pushed-back ones, so both go in front
    // as one new segment.
    UTF32String text;
    for (size_t i = 0; i < count; ++i)
        text.append(consumed[i]);
    if (m_pushedBack1)
        text.append(m_pushedBack1);
    if (m_pushedBack2)
        text.append(m_pushedBack2);
    m_pushedBack1 = m_pushedBack2 = 0;
    prepend(SegmentedTextInput(String::fromUTF32Vector(text)));
}

} // namespace Quendril
