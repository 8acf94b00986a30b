// The character source of the HTML tokenizer: a queue of string segments read
// as one stream of code points, with up to two pushed-back characters in
// front, line and column counting, and an inline step for 8-bit text.
//
// The per-character step is either the inline 8-bit step (while the current
// segment is 8-bit, has at least two characters left and nothing is pushed
// back) or one call through an installed handler. The switch to the general
// handler happens one character before the end of a segment, so the inline
// step never has to look at the queue.
#pragma once

#include "platform/text/String.h"
#include "platform/text/UTF32String.h"

#include <gc/gc_allocator.h>

#include <cstddef>
#include <cstdint>
#include <deque>

namespace Quendril {

class SegmentedTextInput {
public:
    // One stretch of text, copied by value.
    struct Segment {
        int32_t remaining { 0 }; // characters not yet consumed, counting the one at position
        size_t position { 0 }; // index in the source of the next character to deliver
        StringBufferAccessData access { CharKind8, true, 0, nullptr };
        bool countsLines { false }; // line feeds advance the line counter
        String* source { nullptr };

        Segment() = default;
        // The whole string, counting lines.
        explicit Segment(String*);
        char32_t unitAt(size_t index) const { return access.charAt(index); }
        char32_t currentUnit() const { return remaining > 0 ? unitAt(position) : 0; }
        int32_t consumed() const { return static_cast<int32_t>(access.length) - remaining; }
    };

    using AdvanceHandler = void (SegmentedTextInput::*)();

    enum FastPath : uint8_t {
        FastPathNone = 0,
        FastPath8Bit = 2,
        FastPath8BitCountingLines = 3,
    };

    enum LookAheadResult {
        LookAheadNoMatch = 0,
        LookAheadMatch = 1,
        LookAheadNeedMoreInput = 2,
    };

    // An empty input (as built from the empty string).
    SegmentedTextInput();
    explicit SegmentedTextInput(String* text);

    // The character the tokenizer sees now: the first pushed-back character,
    // else the unit at the current position, else 0.
    char32_t currentChar() const { return m_currentChar; }
    bool isEmpty() const { return m_empty; }
    bool isClosed() const { return m_closed; }
    // Characters left, pushed-back ones included.
    size_t length() const;
    // How many of the first limit characters left (pushed-back ones
    // included) are character.
    size_t countOf(char32_t character, size_t limit = SIZE_MAX) const;
    void close() { m_closed = true; }

    void appendSegment(const Segment&);
    void prependSegment(const Segment&);
    // Takes the unread text of other (whose pushed-back characters are not
    // taken), after or before this input's own unread text.
    void append(const SegmentedTextInput& other);
    void prepend(const SegmentedTextInput& other);
    void append(String* text) { append(SegmentedTextInput(text)); }
    void prepend(String* text) { prepend(SegmentedTextInput(text)); }

    // Puts one character in front of the stream: into the first slot when it
    // is free (it becomes the current character), else into the second slot,
    // which is read after the first.
    void pushBack(char32_t character);
    char32_t pushedBack1() const { return m_pushedBack1; }
    char32_t pushedBack2() const { return m_pushedBack2; }
    // Installs the general handlers (used after a push-back).
    void updateAdvanceFunctions();

    // Consumes the current character.
    void advance()
    {
        if (m_fastPath & FastPath8Bit)
            advance8BitStep();
        else
            (this->*m_advanceHandler)();
    }
    // Consumes the current character, counting a line when it is a line feed
    // of a segment that counts lines. Always inlined: the tokenizer's state
    // machine steps through every character with it, and its 8-bit path is a
    // few instructions.
    [[gnu::always_inline]] void advanceCountingLines()
    {
        if (m_fastPath & FastPath8Bit) {
            if (m_fastPath == FastPath8BitCountingLines && m_currentChar == '\n')
                countLine();
            advance8BitStep();
        } else {
            (this->*m_advanceCountingLinesHandler)();
        }
    }

    // While the inline 8-bit step is on: the characters from the current one
    // on that it may consume in a row (the rest of the segment but its last
    // character), with their number in count; else null and 0. A caller
    // that scans text a run at a time reads them here and consumes the part
    // it took with advance8BitRun.
    const LChar* eightBitRun(size_t& count) const
    {
        if (!(m_fastPath & FastPath8Bit)) {
            count = 0;
            return nullptr;
        }
        count = static_cast<size_t>(m_current.remaining) - 1;
        return m_current.access.bytes() + m_current.position;
    }
    // Consumes the first count characters (1 to what eightBitRun gave) of
    // the run, counting the line feeds among them as advanceCountingLines
    // would.
    void advance8BitRun(size_t count);
    // The same for a run the caller knows holds no line feed: nothing to
    // count, so it is a few instructions inline.
    void advance8BitRunWithoutLineFeeds(size_t count)
    {
        m_current.remaining -= static_cast<int32_t>(count);
        m_current.position += count;
        if (m_current.remaining == 1) {
            m_fastPath = FastPathNone;
            m_advanceHandler = &SegmentedTextInput::advanceSlowCase;
            m_advanceCountingLinesHandler = &SegmentedTextInput::advanceSlowCaseCountingLines;
        }
        m_currentChar = m_current.access.bytes()[m_current.position];
    }

    // Stores the next count characters (0 past the end) and consumes them.
    void read(size_t count, int32_t* output);

    // Whether the next characters spell keyword (ASCII; case-insensitive
    // compares ASCII letters without case). Consumes nothing.
    LookAheadResult lookAhead(const char* keyword, size_t keywordLength, bool caseSensitive);
    // Gives consumed characters back so that they are read again, in order,
    // before everything that is left.
    void unread(const UTF32String& consumed);

    int32_t currentLine() const { return m_currentLine; }
    int32_t currentColumn() const { return consumedCount() - m_lineStart; }
    int32_t consumedCount() const;
    uint8_t fastPath() const { return m_fastPath; }
    const Segment& currentSegment() const { return m_current; }

    // The handlers, public so that callers and tests can tell which is installed.
    void advance8Bit();
    void advance8BitCountingLines();
    void advanceWide();
    void advanceWideCountingLines();
    void advanceSlowCase();
    void advanceSlowCaseCountingLines();
    void advanceEmpty();
    AdvanceHandler advanceHandler() const { return m_advanceHandler; }
    AdvanceHandler advanceCountingLinesHandler() const { return m_advanceCountingLinesHandler; }

private:
    using SegmentQueue = std::deque<Segment, gc_allocator<Segment>>;

    void advance8BitStep() { advance8BitRunWithoutLineFeeds(1); }
    void countLine()
    {
        ++m_currentLine;
        m_lineStart = consumedCount() + 1;
    }
    void advanceWideStep();
    void advanceSlowCaseImpl(bool countingLines);
    void selectHandlers();
    void advanceSegment();
    void enterExhaustedState();
    void refreshCurrentChar();
    int32_t pushedBackCount() const { return (m_pushedBack1 ? 1 : 0) + (m_pushedBack2 ? 1 : 0); }
    LookAheadResult lookAheadSlowCase(const char* keyword, size_t keywordLength, bool caseSensitive);

    char32_t m_pushedBack1 { 0 };
    char32_t m_pushedBack2 { 0 };
    Segment m_current;
    char32_t m_currentChar { 0 };
    int32_t m_consumedBeforeSegment { 0 };
    int32_t m_lineStart { 0 };
    int32_t m_currentLine { 0 };
    SegmentQueue m_queue;
    bool m_closed { false };
    bool m_empty { true };
    uint8_t m_fastPath { FastPathNone };
    AdvanceHandler m_advanceHandler { &SegmentedTextInput::advanceEmpty };
    AdvanceHandler m_advanceCountingLinesHandler { &SegmentedTextInput::advanceEmpty };
};

} // namespace Quendril
