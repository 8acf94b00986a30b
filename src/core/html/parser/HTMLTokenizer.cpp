/*
 * Turns HTML source text into tokens, one for each nextToken() call that returns true: character
 * runs, start and end tags, comments, doctypes and the end of file. The input filter delivers the
 * current character with line ends and NULs already settled, and run() switches on the saved state
 * to decide what that character means. State, buffers and the half-built token outlive a call, so
 * reading resumes where the input ran out. Stretches of 8-bit input skip the per-character path: a
 * class table tells how many bytes a state takes at once, and scanTag() reads whole tags. Inside
 * RCDATA, RAWTEXT and script text an end tag counts only if it matches the remembered start tag
 * name, so its letters are buffered until that is known.
 */
#include "core/html/parser/HTMLTokenizer.h"

#include "core/html/parser/HTMLEntityParser.h"
#include "platform/logging/Assertions.h"

#include <gc.h>

#include <cstring>

namespace Quendril {

// ---- TokenizerByteBuffer ------------------------------------------------------

void TokenizerByteBuffer::grow(size_t needed)
{
    // The capacity becomes the smallest power of two above needed, at least 2, which leaves room
    // for needed bytes and a closing zero. For needed = 4 the loop goes 2, 4, 8 and stops at 8, as
    // 4 would have no room for the zero.
    size_t capacity = 2;
    while (capacity <= needed)
        capacity <<= 1;
    // Atomic memory is not scanned by the collector and does not come zeroed, so the first byte
    // has to be set by hand below when there is no old content to copy.
    auto* bytes = static_cast<uint8_t*>(GC_MALLOC_ATOMIC(capacity));
    RELEASE_ASSERT(bytes);
    if (m_bytes) {
        // The extra byte carries the closing zero along with the content.
        std::memcpy(bytes, m_bytes, m_size + 1);
        GC_FREE(m_bytes);
    } else {
        bytes[0] = 0;
    }
    m_bytes = bytes;
    m_capacity = capacity;
}

// Empties the buffer but leaves it allocated with its closing zero, unlike release(), which leaves
// a null pointer. A buffer that has grown is swapped for one of two bytes, so a single long name
// does not keep its memory; one already at two bytes is reused.
void TokenizerByteBuffer::clear()
{
    if (m_capacity != 2) {
        release();
        m_bytes = static_cast<uint8_t*>(GC_MALLOC_ATOMIC(2));
        RELEASE_ASSERT(m_bytes);
        m_capacity = 2;
    }
    m_size = 0;
    m_bytes[0] = 0;
}

// Leaves null and zero sizes behind, so a second release() does nothing and the next grow() starts
// afresh without copying.
void TokenizerByteBuffer::release()
{
    if (m_bytes)
        GC_FREE(m_bytes);
    m_bytes = nullptr;
    m_size = m_capacity = 0;
}

bool TokenizerByteBuffer::equals(const char* ascii, size_t length) const
{
    // The length is compared first, and memcmp is skipped for length 0 because m_bytes may be null
    // after release().
    return length == m_size && (!length || !std::memcmp(m_bytes, ascii, length));
}

// ---- HTMLInputFilter ----------------------------------------------------------

bool HTMLInputFilter::processNextCharacter(SegmentedTextInput& input)
{
    // The character is only looked at here; consuming it is left to the tokenizer's step. Asking
    // again without consuming therefore gives the same answer, which lets a state stop and resume
    // on the same character. The exceptions are a line feed after a carriage return and a dropped
    // NUL, which are consumed in this loop.
    char32_t c = input.currentChar();
    for (;;) {
        if (c == '\n' && m_skipNextNewline) {
            // The line feed of a carriage return + line feed pair.
            m_skipNextNewline = false;
            // The flag is a member, so the pair is recognised even when the carriage return ended
            // one piece of input and the line feed begins the next.
            input.advanceCountingLines();
            if (input.isEmpty())
                return false;
            c = input.currentChar();
        }
        // A carriage return is delivered as a line feed and the flag is set, so "\r\n" yields one
        // '\n' and "\r\r" yields two. No state ever has to test for '\r'.
        if (c == '\r') {
            m_nextCharacter = '\n';
            m_skipNextNewline = true;
            return true;
        }
        m_skipNextNewline = false;
        if (c) {
            m_nextCharacter = c;
            return true;
        }
        // In closed input the NUL that is the very last character stands for the end. Any NUL
        // before it is real input and is dropped or replaced below, so a delivered 0 can only mean
        // end of file.
        if (input.isClosed() && input.length() == 1) {
            m_nextCharacter = 0; // end of file
            return true;
        }
        // What happens to a real NUL depends on the tokenizer's state at this moment, so state
        // must already be set to the new state before the next character is read. The step macros
        // in run() keep that order.
        uint32_t state = m_owner->state;
        if (m_owner->forceNullCharacterReplacement
            || (state != HTMLTokenizer::DataState && state != HTMLTokenizer::RCDATAState
                && state != HTMLTokenizer::RAWTEXTState)) {
            m_nextCharacter = 0xFFFD;
            return true;
        }
        // A NUL in text is dropped.
        input.advance();
        if (input.isEmpty())
            return false;
        c = input.currentChar();
    }
}

// ---- HTMLTokenizer ------------------------------------------------------------

HTMLTokenizer::HTMLTokenizer()
    : m_filter(this)
{
    // Clearing gives the buffer its two-byte allocation and closing zero before any state uses it.
    m_temporaryBuffer.clear();
}

HTMLTokenizer::~HTMLTokenizer()
{
    m_temporaryBuffer.release();
    m_bufferedEndTagName.release();
}

// Unpacks the remembered start tag name from its word into characters, lowest byte first: a word
// of 0x766964 with length 3 gives "div". The work is put off until an end tag has to be compared,
// and zeroing the word afterwards keeps it from being repeated.
void HTMLTokenizer::spellAppropriateEndTagName()
{
    m_appropriateEndTagName.clear();
    for (size_t i = 0; i < m_appropriateEndTagWordLength; ++i)
        m_appropriateEndTagName.append(static_cast<char32_t>((m_appropriateEndTagWord >> (i * 8)) & 0xff));
    m_appropriateEndTagWord = 0;
}

// Tells whether the buffered end tag name equals the remembered start tag name. Both are
// lower-cased before they get here, so a plain comparison is enough. An empty buffered name never
// matches.
bool HTMLTokenizer::isAppropriateEndTag()
{
    if (m_appropriateEndTagWord)
        spellAppropriateEndTagName();
    size_t length = m_bufferedEndTagName.size();
    if (!length || length != m_appropriateEndTagName.length())
        return false;
    for (size_t i = 0; i < length; ++i) {
        if (m_bufferedEndTagName[i] != m_appropriateEndTagName.at(i))
            return false;
    }
    return true;
}

// Lists the states in which m_bufferedEndTagName may hold a name that is still being read.
// nextToken() relies on it: a non-empty buffer in any other state is a finished end tag waiting to
// be made. A new state that fills the buffer has to be added here, or a half-read name would be
// turned into a tag when input runs out.
bool HTMLTokenizer::isEndTagNameState() const
{
    switch (state) {
    case RCDATAEndTagOpenState:
    case RCDATAEndTagNameState:
    case RAWTEXTEndTagOpenState:
    case RAWTEXTEndTagNameState:
    case ScriptDataEndTagOpenState:
    case ScriptDataEndTagNameState:
    case ScriptDataEscapedEndTagOpenState:
    case ScriptDataEscapedEndTagNameState:
        return true;
    default:
        return false;
    }
}

// Turns the buffered name into the end tag token. Releasing the name is what keeps nextToken()
// from making the same tag again, and clearing the remembered start tag name means it cannot match
// a second end tag.
void HTMLTokenizer::makeBufferedEndTag()
{
    m_token->beginTag(HTMLToken::EndTag);
    m_token->data.clear();
    for (size_t i = 0; i < m_bufferedEndTagName.size(); ++i)
        m_token->data.append(m_bufferedEndTagName[i]);
    m_bufferedEndTagName.release();
    clearAppropriateEndTagName();
    m_temporaryBuffer.clear();
}

// Puts back as text what looked like an end tag but was not one. The letters come from
// m_temporaryBuffer, which keeps them as written, and not from the lower-cased name: inside a
// title, "</B>" gives the text "</B", after which the caller processes '>' again as text.
void HTMLTokenizer::giveUpEndTag()
{
    emitCharacter('<');
    emitCharacter('/');
    for (size_t i = 0; i < m_temporaryBuffer.size(); ++i)
        emitCharacter(m_temporaryBuffer[i]);
    m_bufferedEndTagName.release();
    m_temporaryBuffer.clear();
}

bool HTMLTokenizer::emitEndOfFileToken(SegmentedTextInput& input)
{
    // The end marker is consumed here and nowhere else. States that meet the end with something
    // still to hand out leave it in place, so that a later call finds it again and gets to this
    // point.
    state = DataState;
    input.advance();
    m_token->type = HTMLToken::EndOfFile;
    m_token->data.clear();
    return true;
}

// Returns true when token is ready to be taken, and false when more input is needed. After false
// the token may hold a half-read tag, comment or doctype and state says where to go on, so the
// next call must pass the same token.
bool HTMLTokenizer::nextToken(SegmentedTextInput& input, HTMLToken& token)
{
    m_token = &token;
    // FINISH_END_TAG returned the text before the end tag and left the tag's name in the buffer.
    // The tag is made now. If it ended with '>' the state is already DataState and the tag is
    // complete; otherwise reading goes on below with its attributes, into the same token.
    if (!m_bufferedEndTagName.isEmpty() && !isEndTagNameState()) {
        // An end tag was recognised while a character run was still pending.
        makeBufferedEndTag();
        if (state == DataState)
            return true;
    }
    if (input.isEmpty())
        return characterRunPending();
    if (!m_filter.readNextCharacter(input))
        return characterRunPending();
    // With a character run pending this path is skipped, and run() hands out the run first without
    // consuming the '<'. The following call then comes here for the tag.
    if (state == DataState && m_filter.nextCharacter() == '<' && !characterRunPending()) {
        // A tag in 8-bit input (most tokens of a page) is read here, as the
        // tag open states would pass it to scanTag, without the state
        // machine's entry.
        size_t available;
        const LChar* bytes = input.eightBitRun(available);
        if (bytes && !m_filter.skipNextNewline()) {
            // The name starts after "<" or "</". For "<p>" the run holds 3 bytes and bytes[1] is
            // 'p', so nameStart is 1; for "</p>" it is 2.
            size_t nameStart = available > 2 && bytes[1] == '/' ? 2 : 1;
            // The name's first letter, not the last byte of the run (where
            // the input leaves its 8-bit step).
            if (available > nameStart + 1 && static_cast<unsigned>((bytes[nameStart] | 0x20) - 'a') < 26) {
                // The letter test above folds case with 0x20 and uses unsigned wrap-around to
                // check both ends at once: 'P' gives 15, while '!' and '/' wrap to huge values.
                // Comments, doctypes and "</>" therefore take the ordinary route through run().
                token.beginTag(nameStart == 1 ? HTMLToken::StartTag : HTMLToken::EndTag);
                if (nameStart == 2)
                    clearAppropriateEndTagName();
                // Only '<' or "</" is passed over, so there is no line feed to count.
                input.advance8BitRunWithoutLineFeeds(nameStart);
                if (takeScannedTag(input, bytes + nameStart, available - nameStart))
                    return true;
                // The scan stopped inside the tag. The filter still holds the '<' from before it,
                // so the character at the new position has to be fetched before run() continues in
                // the state the scan left.
                if (input.isEmpty() || !m_filter.readNextCharacter(input))
                    return characterRunPending();
            }
        }
    }
    return run(input);
}

static inline bool isWhitespace(char32_t c)
{
    // Carriage return is absent because the filter has already made it a line feed.
    return c == '\t' || c == '\n' || c == '\f' || c == ' ';
}

static inline bool isUpper(char32_t c)
{
    return c >= 'A' && c <= 'Z';
}

static inline bool isLower(char32_t c)
{
    return c >= 'a' && c <= 'z';
}

static inline char32_t toLower(char32_t c)
{
    // Holds for A-Z only; the callers test isUpper() first.
    return c + 32;
}

// Free to serve as the end marker because the filter never delivers a real NUL as 0.
static constexpr char32_t endOfFile = 0;
static constexpr char32_t quote = 0x22;
static constexpr char32_t apostrophe = 0x27;

namespace {

    // The bytes of 8-bit text that a state takes as they are, one class bit
    // per kind of run: every state stops at bytes from 0x80 on, U+0000 and
    // carriage returns (the input filter's business), and at its own
    // delimiters. Line feeds go into runs of text (the run's step counts
    // them) but end names.
    enum RunClass : uint8_t {
        DataRun = 1, // data and RCDATA: up to '&' or '<'
        RawTextRun = 2, // RAWTEXT and script data: up to '<'
        TagNameRun = 4, // up to white space, '/' or '>'
        AttributeNameRun = 8, // up to white space, '/', '=' or '>'
        DoubleQuotedRun = 16, // up to '"' or '&'
        SingleQuotedRun = 32, // up to '\'' or '&'
        CommentRun = 64, // up to '-'
        // Not a run: marks the line feed, so that a scan can tell whether
        // the bytes it took hold one.
        LineFeedMark = 128,
    };

    // One byte of class bits for each byte value, built at compile time. The seven run classes and
    // the line feed mark use up all eight bits, so a further class needs a wider element type here
    // and wherever classes are or-ed together.
    struct RunClassTable {
        uint8_t classes[256] {};

        constexpr RunClassTable()
        {
            // Byte 0, '\r' and everything from 0x80 on keep a zero entry, which ends every kind of
            // run. An ordinary letter gets all seven run bits (127), while a line feed lacks the
            // two name bits but has the mark (243).
            for (unsigned byte = 1; byte < 0x80; ++byte) {
                if (byte == '\r')
                    continue;
                bool space = byte == '\t' || byte == '\n' || byte == '\f' || byte == ' ';
                uint8_t bits = 0;
                if (byte != '&' && byte != '<')
                    bits |= DataRun;
                if (byte != '<')
                    bits |= RawTextRun;
                if (!space && byte != '/' && byte != '>')
                    bits |= TagNameRun;
                // '=' ends an attribute name but not a tag name; quotes end neither.
                if (!space && byte != '/' && byte != '>' && byte != '=')
                    bits |= AttributeNameRun;
                if (byte != '"' && byte != '&')
                    bits |= DoubleQuotedRun;
                if (byte != '\'' && byte != '&')
                    bits |= SingleQuotedRun;
                if (byte != '-')
                    bits |= CommentRun;
                if (byte == '\n')
                    bits |= LineFeedMark;
                classes[byte] = bits;
            }
        }
    };

    constexpr RunClassTable runClassTable;

    // The number of characters from c, the input's current character, on
    // that are bytes of the run class, in run; 0 when the input is not on
    // its 8-bit step (or c is not what it holds there: a line feed made of
    // a carriage return).
    inline size_t runOf(const SegmentedTextInput& input, const HTMLInputFilter& filter, char32_t c,
        RunClass runClass, const LChar*& run)
    {
        size_t available;
        run = input.eightBitRun(available);
        // The caller falls back to handling c alone when 0 comes back. That also happens when c
        // itself is a delimiter of the class or a byte from 0x80 on.
        if (!run || *run != c || filter.skipNextNewline())
            return 0;
        size_t length = 0;
        while (length < available && (runClassTable.classes[run[length]] & runClass))
            ++length;
        return length;
    }

    // Appends an attribute name's bytes, A-Z lower-cased.
    void appendLowerCaseBytes(UTF32String& buffer, const LChar* bytes, size_t count)
    {
        size_t length = buffer.length();
        buffer.resize(length + count);
        // The pointer is taken after the resize, since growing may move the storage.
        char32_t* units = buffer.data() + length;
        for (size_t i = 0; i < count; ++i) {
            LChar byte = bytes[i];
            units[i] = byte >= 'A' && byte <= 'Z' ? byte + 0x20 : byte;
        }
    }

    inline bool isSpaceByte(LChar byte)
    {
        return byte == ' ' || byte == '\n' || byte == '\t' || byte == '\f';
    }

    // The first length (1 to 8) of the bytes as a word, the first in the
    // lowest byte, zero past length, with A-Z lower-cased. The bytes are
    // below 0x80 (a name run's), so a byte's high bit is free to tell
    // whether it is a capital letter.
    inline uint64_t lowerCaseNameWord(const LChar* bytes, size_t length, size_t available)
    {
        uint64_t word = 0;
        // Eight bytes are read in one go only if that many are available. Those beyond the name
        // belong to whatever follows it and are masked off below.
        if (available >= sizeof(word)) {
            std::memcpy(&word, bytes, sizeof(word));
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
            word = __builtin_bswap64(word);
#endif
            // A full eight-byte name skips the mask, because shifting a 64-bit value by 64 is
            // undefined. For length 3 the mask is 0xffffff.
            if (length < sizeof(word))
                word &= (uint64_t(1) << (length * 8)) - 1;
        } else {
            for (size_t i = 0; i < length; ++i)
                word |= static_cast<uint64_t>(bytes[i]) << (i * 8);
        }
        // Tests all eight bytes for A-Z at once. Adding 0x3f sets a byte's high bit from 'A' on,
        // and adding 0x25 sets it from 'Z' + 1 on; a capital has the first and not the second. As
        // bytes are below 0x80, the largest sum is 0xbe and nothing carries into the next byte.
        // The high bit shifted right by 2 is 0x20, the case bit: "DIV", 0x564944, becomes
        // 0x766964.
        constexpr uint64_t ones = 0x0101010101010101ull;
        uint64_t atLeastA = word + ones * (0x80 - 'A');
        uint64_t aboveZ = word + ones * (0x80 - 'Z' - 1);
        uint64_t capitals = atLeastA & ~aboveZ & (ones * 0x80);
        return word | (capitals >> 2);
    }

    // The end of the run of the class from start, the classes of its bytes
    // or-ed into seen.
    inline size_t runLength(const LChar* bytes, size_t start, size_t available, RunClass runClass, uint8_t& seen)
    {
        // The byte that ends the run is not or-ed into seen, so seen describes just the bytes
        // taken. With start equal to available nothing is read and start comes back.
        size_t end = start;
        for (; end < available; ++end) {
            uint8_t classes = runClassTable.classes[bytes[end]];
            if (!(classes & runClass))
                break;
            seen |= classes;
        }
        return end;
    }

    // Consumes a run the state took from the input. Most runs between tags
    // are a few bytes: one without a line feed is consumed without the
    // call that counts lines.
    inline void consumeRun(SegmentedTextInput& input, const LChar* run, size_t length)
    {
        // Up to 16 bytes are checked for a line feed right here. Longer runs, and short ones that
        // hold a line feed, go through advance8BitRun so that the line count stays right.
        constexpr size_t shortRun = 16;
        if (length <= shortRun) {
            bool lineFeed = false;
            for (size_t i = 0; i < length; ++i)
                lineFeed |= run[i] == '\n';
            if (!lineFeed) {
                input.advance8BitRunWithoutLineFeeds(length);
                return;
            }
        }
        input.advance8BitRun(length);
    }

} // namespace

void HTMLTokenizer::takeTagName(const LChar* bytes, size_t length, bool complete)
{
    // Used when the word cannot stand for the name: the name is longer than eight bytes, or the
    // tag is unfinished and the state machine may still append to the name's characters.
    m_token->data.appendLowerCaseASCII(bytes, length);
    // An unfinished tag's last attribute name may go on in the state
    // machine: its word is dropped.
    if (!complete && m_token->currentAttribute)
        m_token->currentAttribute->shortNameWord = 0;
}

// Reads a tag from the first letter of its name for as long as it has the common shape: name,
// white space, and attributes with directly quoted values. At anything else it stops, with state
// set to the one in which the byte at the returned position is to be processed, so run() can take
// over without reading anything twice. Name and values read so far are already in the token then.
HTMLTokenizer::TagScan HTMLTokenizer::scanTag(const LChar* bytes, size_t available)
{
    HTMLToken& token = *m_token;
    // The classes of the bytes taken: white space and quoted values may
    // hold line feeds, names do not.
    uint8_t seen = 0;
    size_t i = runLength(bytes, 0, available, TagNameRun, seen);
    // The name's word is handed on with a tag read to its end here (one
    // whose name nothing else appends to), instead of the name's
    // characters. So are the attributes' names' words, but for the last
    // attribute of a tag left unfinished: its name may go on.
    size_t nameLength = i;
    // A word of 0 means the name is longer than eight bytes. A name that fits begins with a
    // letter, so its word is never 0.
    uint64_t nameWord = i <= sizeof(uint64_t) ? lowerCaseNameWord(bytes, i, available) : 0;
    // seen is captured by reference because it keeps collecting classes up to the moment of the
    // stop, while the name's length and word are settled already.
    auto stop = [this, &seen, &token, bytes, nameLength, nameWord](size_t consumed, bool complete) {
        // A complete tag with a short name gets the word and length but no characters in data, so
        // its reader has to look at shortNameLength before relying on data.
        if (complete && nameWord) {
            token.shortNameWord = nameWord;
            token.shortNameLength = nameLength;
        } else {
            takeTagName(bytes, nameLength, complete);
        }
        return TagScan { consumed, complete, (seen & LineFeedMark) != 0 };
    };
    // Reaching '>' leaves state at the value last set here, and the start tag's name is not
    // remembered either. Both are part of EMIT() for the tags that run() finishes.
    state = TagNameState;
    for (;;) {
        // In the tag name state, or after a quoted attribute value.
        if (i >= available)
            return stop(i, false);
        if (bytes[i] == '>')
            return stop(i + 1, true);
        // Reached with '/', with bytes no run takes, or with anything that directly follows a
        // closing quote, as the b in <p a="1"b="2">.
        if (!isSpaceByte(bytes[i]))
            return stop(i, false);
        // The byte at i is known to be white space, so the loop can take it before testing. Its
        // classes go into seen because a tag may be spread over several lines.
        state = BeforeAttributeNameState;
        do
            seen |= runClassTable.classes[bytes[i]];
        while (++i < available && isSpaceByte(bytes[i]));
        if (i >= available)
            return stop(i, false);
        if (bytes[i] == '>')
            return stop(i + 1, true);
        // '/', '=' and the bytes no run takes are the state machine's.
        if (!(runClassTable.classes[bytes[i]] & AttributeNameRun))
            return stop(i, false);
        // The first byte has passed the class test above, so the run is measured from the second
        // one.
        size_t nameEnd = runLength(bytes, i + 1, available, AttributeNameRun, seen);
        token.addAttribute();
        appendLowerCaseBytes(token.currentAttribute->name, bytes + i, nameEnd - i);
        // A name of up to eight bytes gets a word besides its characters. If the scan ends
        // unfinished, takeTagName() drops the word of the last attribute, whose name may still
        // grow.
        if (nameEnd - i <= sizeof(uint64_t))
            token.currentAttribute->shortNameWord = lowerCaseNameWord(bytes + i, nameEnd - i, available - i);
        i = nameEnd;
        state = AttributeNameState;
        // An attribute without a value ends the scan. In <input disabled> it stops at '>' in
        // AttributeNameState, and that state then emits the tag.
        if (i >= available || bytes[i] != '=')
            return stop(i, false);
        state = BeforeAttributeValueState;
        // Only a quote directly after '=' is handled here. White space and unquoted values go on
        // in BeforeAttributeValueState.
        if (++i >= available || (bytes[i] != '"' && bytes[i] != '\''))
            return stop(i, false);
        LChar delimiter = bytes[i];
        state = delimiter == '"' ? AttributeValueDoubleQuotedState : AttributeValueSingleQuotedState;
        size_t valueEnd
            = runLength(bytes, i + 1, available, delimiter == '"' ? DoubleQuotedRun : SingleQuotedRun, seen);
        // The part read so far is stored even if the closing quote was not reached. For
        // title="a&amp;b" the value holds "a", the scan stops at '&' in the quoted state, and the
        // state machine appends the rest to the same value.
        token.currentAttribute->value.appendASCII(bytes + i + 1, valueEnd - i - 1);
        i = valueEnd;
        if (i >= available || bytes[i] != delimiter)
            return stop(i, false);
        ++i;
        state = AfterAttributeValueQuotedState;
    }
}

// The state machine. Each state looks at c, the delivered character, and
// either returns or moves on with one of the steps below.
bool HTMLTokenizer::run(SegmentedTextInput& input)
{
    char32_t c = m_filter.nextCharacter();
    HTMLToken& token = *m_token;

// Consume c (counting lines) and continue in S with the next character.
#define GO(S)                                                                \
    do {                                                                     \
        state = (S);                                                         \
        input.advanceCountingLines();                                        \
        if (input.isEmpty() || !m_filter.readNextCharacter(input))           \
            return characterRunPending();                                    \
        c = m_filter.nextCharacter();                                        \
        goto dispatch;                                                       \
    } while (0)
// Process c again in S.
#define RECONSUME(S)                                                         \
    do {                                                                     \
        state = (S);                                                         \
        goto dispatch;                                                       \
    } while (0)
// Continue in S with the input's current character, nothing consumed here.
#define CONTINUE_WITH_CURRENT(S)                                             \
    do {                                                                     \
        state = (S);                                                         \
        if (input.isEmpty() || !m_filter.readNextCharacter(input))           \
            return characterRunPending();                                    \
        c = m_filter.nextCharacter();                                        \
        goto dispatch;                                                       \
    } while (0)
// The only step that remembers a start tag's name for the later end tag comparison. c, the closing
// '>', is consumed before returning, so the next call starts after it.
#define EMIT()                                                               \
    do {                                                                     \
        if (token.type == HTMLToken::StartTag)                               \
            setAppropriateEndTagName(token);                                 \
        state = DataState;                                                   \
        input.advanceCountingLines();                                        \
        return true;                                                         \
    } while (0)
// Returns the token without consuming c. It is used at the end of file, where the marker must
// remain so that the next call, now in DataState, produces the EndOfFile token.
#define EMIT_NOW()                                                           \
    do {                                                                     \
        state = DataState;                                                   \
        return true;                                                         \
    } while (0)
// Text collected so far goes out first, with the marker left unconsumed; the next call comes back
// to it with no run pending. When the end falls inside a tag, the half-read tag is lost, since
// emitEndOfFileToken() overwrites the token's type and data.
#define END_OF_FILE()                                                        \
    do {                                                                     \
        if (characterRunPending())                                           \
            return true;                                                     \
        return emitEndOfFileToken(input);                                    \
    } while (0)
// Creates the data that FORCE_QUIRKS and the identifier states write through, so it has to run
// before any of them. DOCTYPEState and BeforeDOCTYPENameState see to that.
#define NEW_DOCTYPE()                                                        \
    do {                                                                     \
        token.type = HTMLToken::DOCTYPE;                                     \
        token.data.clear();                                                  \
        token.doctype = DOCTYPETokenData::create();                           \
    } while (0)
#define FORCE_QUIRKS() (token.doctype->forceQuirks = true)
// The end tag in bufferedEndTagName is complete: consume c, hand out a
// pending character run first, else make the end tag and continue in S.
#define FINISH_END_TAG(S)                                                    \
    do {                                                                     \
        state = (S);                                                         \
        input.advanceCountingLines();                                        \
        if (characterRunPending())                                           \
            return true;                                                     \
        makeBufferedEndTag();                                                \
        if (state == DataState)                                              \
            return true;                                                     \
        if (input.isEmpty() || !m_filter.readNextCharacter(input))           \
            return false;                                                    \
        c = m_filter.nextCharacter();                                        \
        goto dispatch;                                                       \
    } while (0)
// Keyword look-ahead: consume the keyword and continue in S on a match,
// return when more input is needed, fall through on no match.
#define LOOK_AHEAD(keyword, caseSensitive, onMatch, S)                       \
    do {                                                                     \
        auto result = input.lookAhead(keyword, sizeof(keyword) - 1, caseSensitive); \
        if (result == SegmentedTextInput::LookAheadNeedMoreInput)            \
            return characterRunPending();                                    \
        if (result == SegmentedTextInput::LookAheadMatch) {                  \
            onMatch;                                                         \
            for (size_t i = 0; i < sizeof(keyword) - 1; ++i)                 \
                input.advance();                                             \
            CONTINUE_WITH_CURRENT(S);                                        \
        }                                                                    \
    } while (0)

// Takes the run of the class at c into the buffer expression (appendASCII
// on the token's text or data or an attribute's value, or
// appendLowerCaseBytes on an attribute's name) and
// continues in the same state with the character after it.
// A tag whose name starts at c, read straight from the 8-bit input where
// it can be (see scanTag): emitted when it was read to its '>', else the
// state machine continues where the scan stopped.
#define SCAN_TAG()                                                           \
    do {                                                                     \
        size_t available;                                                    \
        const LChar* bytes = input.eightBitRun(available);                   \
        if (bytes && available && *bytes == c && !m_filter.skipNextNewline()) { \
            if (takeScannedTag(input, bytes, available))                     \
                return true;                                                 \
            CONTINUE_WITH_CURRENT(state);                                    \
        }                                                                    \
    } while (0)

// The take argument refers to run and runLength by name and is evaluated before the run is
// consumed. The macro falls through only if not a single byte could be taken, so the lines after
// each use must deal with c on its own, for instance for U+00E9 or a line feed made from a
// carriage return.
#define TAKE_RUN(runClass, take)                                             \
    do {                                                                     \
        const LChar* run;                                                    \
        size_t runLength = runOf(input, m_filter, c, runClass, run);         \
        if (runLength) {                                                     \
            take;                                                            \
            consumeRun(input, run, runLength);                               \
            CONTINUE_WITH_CURRENT(state);                                    \
        }                                                                    \
    } while (0)

// On arrival c is the input's current character and is not yet consumed. A state either consumes
// it with GO or passes it on untouched with RECONSUME. Both set state first, so a return for lack
// of input resumes in the right place.
dispatch:
    switch (state) {
    case DataState:
        // The common case first: ordinary text goes straight into the run,
        // a stretch of 8-bit text at a time where it can.
        while (c != '&' && c != '<' && c != endOfFile) {
            TAKE_RUN(DataRun, (token.type = HTMLToken::Character, token.text.appendASCII(run, runLength)));
            emitCharacter(c);
            input.advanceCountingLines();
            if (input.isEmpty() || !m_filter.readNextCharacter(input))
                return characterRunPending();
            c = m_filter.nextCharacter();
        }
        // The '&' is consumed here but not yet emitted; the reference state puts it back if no
        // reference follows.
        if (c == '&')
            GO(CharacterReferenceInDataState);
        if (c == '<') {
            // The '<' stays in the input, so the next call begins with it and can use the quick
            // tag path in nextToken().
            if (characterRunPending())
                return true;
            GO(TagOpenState);
        }
        END_OF_FILE();

    case CharacterReferenceInDataState:
    case CharacterReferenceInRCDATAState:
    case CharacterReferenceInAttributeValueState: {
        uint32_t referenceState = state;
        // The extra character given to the decoder is the one that would end the attribute value:
        // its quote, or '>' for an unquoted value. It also records which value state to return to.
        // Text has none.
        char32_t allowed = referenceState == CharacterReferenceInAttributeValueState ? m_additionalAllowedCharacter : 0;
        DecodedCharacterReference decoded;
        bool needMoreInput = false;
        bool found = decodeCharacterReference(input, decoded, needMoreInput, allowed, &m_numericReference);
        // State still names the reference state, so the next call enters here again.
        // m_numericReference is a member and keeps its content in between.
        if (needMoreInput)
            return characterRunPending();
        // The '&' was ordinary text and was consumed on the way in, so it is put back as the
        // single result: "a & b" keeps its '&' and goes on with the space. Resetting count drops
        // whatever the decoder had stored.
        if (!found) {
            decoded.count = 0;
            decoded.append('&');
        }
        uint32_t nextState;
        if (referenceState == CharacterReferenceInAttributeValueState) {
            for (uint32_t i = 0; i < decoded.count; ++i)
                token.currentAttribute->value.append(decoded.codePoints[i]);
            // The extra character tells the three kinds of value apart; '>' was set for the
            // unquoted kind.
            nextState = allowed == quote ? AttributeValueDoubleQuotedState
                : allowed == apostrophe  ? AttributeValueSingleQuotedState
                                         : AttributeValueUnquotedState;
        } else {
            for (uint32_t i = 0; i < decoded.count; ++i)
                emitCharacter(decoded.codePoints[i]);
            nextState = referenceState == CharacterReferenceInDataState ? DataState : RCDATAState;
        }
        // The '&' was consumed on the way in and the decoder reads from the input itself, so
        // nothing more is consumed here.
        CONTINUE_WITH_CURRENT(nextState);
    }

    case RCDATAState:
        if (c == '&')
            GO(CharacterReferenceInRCDATAState);
        // Unlike in DataState, the pending text is not handed out at '<', because most such
        // characters turn out to be text. FINISH_END_TAG separates text and tag once a matching
        // end tag is certain.
        if (c == '<')
            GO(RCDATALessThanSignState);
        if (c == endOfFile)
            END_OF_FILE();
        TAKE_RUN(DataRun, (token.type = HTMLToken::Character, token.text.appendASCII(run, runLength)));
        emitCharacter(c);
        GO(RCDATAState);

    case RAWTEXTState:
        if (c == '<')
            GO(RAWTEXTLessThanSignState);
        if (c == endOfFile)
            END_OF_FILE();
        // References are not decoded in this state, so '&' may be part of the run; only '<' and
        // the end need a look.
        TAKE_RUN(RawTextRun, (token.type = HTMLToken::Character, token.text.appendASCII(run, runLength)));
        emitCharacter(c);
        GO(RAWTEXTState);

    case ScriptDataState:
        if (c == '<')
            GO(ScriptDataLessThanSignState);
        if (c == endOfFile)
            END_OF_FILE();
        TAKE_RUN(RawTextRun, (token.type = HTMLToken::Character, token.text.appendASCII(run, runLength)));
        emitCharacter(c);
        GO(ScriptDataState);

    // No character leads out of this state; it lasts until the end of file.
    case PLAINTEXTState:
        if (c == endOfFile)
            END_OF_FILE();
        emitCharacter(c);
        GO(PLAINTEXTState);

    case TagOpenState:
        if (c == '!')
            GO(MarkupDeclarationOpenState);
        if (c == '/')
            GO(EndTagOpenState);
        if (isUpper(c) || isLower(c)) {
            token.beginTag(HTMLToken::StartTag);
            // On the 8-bit path this takes over completely and does not fall through. The lines
            // below read the name one character at a time for other input.
            SCAN_TAG();
            token.data.append(isUpper(c) ? toLower(c) : c);
            GO(TagNameState);
        }
        // c is kept so that the '?' becomes the first character of the comment.
        if (c == '?')
            RECONSUME(BogusCommentState);
        // Not a tag after all: for "< b" the '<' becomes text and the space is read again as data.
        emitCharacter('<');
        RECONSUME(DataState);

    case EndTagOpenState:
        if (isUpper(c) || isLower(c)) {
            token.beginTag(HTMLToken::EndTag);
            // An end tag in ordinary data makes the remembered start tag name obsolete.
            clearAppropriateEndTagName();
            SCAN_TAG();
            token.data.append(isUpper(c) ? toLower(c) : c);
            GO(TagNameState);
        }
        // "</>" produces no token and no text.
        if (c == '>')
            GO(DataState);
        if (c == endOfFile) {
            emitCharacter('<');
            emitCharacter('/');
            // Set before END_OF_FILE() because the "</" just emitted makes that return the run.
            // The next call must find DataState, or it would emit the two characters again.
            state = DataState;
            END_OF_FILE();
        }
        RECONSUME(BogusCommentState);

    case TagNameState:
        if (isWhitespace(c))
            GO(BeforeAttributeNameState);
        if (c == '/')
            GO(SelfClosingStartTagState);
        if (c == '>')
            EMIT();
        if (c == endOfFile) {
            state = DataState;
            END_OF_FILE();
        }
        TAKE_RUN(TagNameRun, token.data.appendLowerCaseASCII(run, runLength));
        token.data.append(isUpper(c) ? toLower(c) : c);
        GO(TagNameState);

    case RCDATALessThanSignState:
    case RAWTEXTLessThanSignState:
        if (c == '/') {
            m_temporaryBuffer.clear();
            // state + 1 relies on the order of the enumerators: for RCDATA and RAWTEXT alike, the
            // less-than, end tag open and end tag name states must directly follow one another.
            GO(state + 1);
        }
        emitCharacter('<');
        RECONSUME(state == RCDATALessThanSignState ? RCDATAState : RAWTEXTState);

    case RCDATAEndTagOpenState:
    case RAWTEXTEndTagOpenState:
    case ScriptDataEndTagOpenState:
    case ScriptDataEscapedEndTagOpenState:
        if (isUpper(c) || isLower(c)) {
            // Each letter is kept twice: as written, for giving it back as text, and lower-cased,
            // for the comparison and the tag itself.
            m_temporaryBuffer.append(static_cast<uint8_t>(c));
            m_bufferedEndTagName.append(static_cast<uint8_t>(isUpper(c) ? toLower(c) : c));
            GO(state + 1);
        }
        emitCharacter('<');
        emitCharacter('/');
        RECONSUME(state == RCDATAEndTagOpenState ? RCDATAState
                : state == RAWTEXTEndTagOpenState ? RAWTEXTState
                : state == ScriptDataEndTagOpenState ? ScriptDataState
                                                     : ScriptDataEscapedState);

    case RCDATAEndTagNameState:
    case RAWTEXTEndTagNameState:
    case ScriptDataEndTagNameState:
    case ScriptDataEscapedEndTagNameState: {
        if (isUpper(c) || isLower(c)) {
            m_temporaryBuffer.append(static_cast<uint8_t>(c));
            m_bufferedEndTagName.append(static_cast<uint8_t>(isUpper(c) ? toLower(c) : c));
            GO(state);
        }
        // The name counts only when a delimiter follows it. In a title, "</titles>" is not the end
        // tag, because the s is read into the name and the comparison then fails.
        if ((isWhitespace(c) || c == '/' || c == '>') && isAppropriateEndTag()) {
            if (c == '>')
                FINISH_END_TAG(DataState);
            FINISH_END_TAG(c == '/' ? SelfClosingStartTagState : BeforeAttributeNameState);
        }
        // Chosen while state still names the kind of text being read; giveUpEndTag() leaves c
        // unconsumed, so it is processed once more as text.
        uint32_t fallback = state == RCDATAEndTagNameState ? RCDATAState
            : state == RAWTEXTEndTagNameState             ? RAWTEXTState
            : state == ScriptDataEndTagNameState          ? ScriptDataState
                                                          : ScriptDataEscapedState;
        giveUpEndTag();
        RECONSUME(fallback);
    }

    case ScriptDataLessThanSignState:
        if (c == '/') {
            m_temporaryBuffer.clear();
            GO(ScriptDataEndTagOpenState);
        }
        if (c == '!') {
            // The characters of "<!--" are text of the script whatever follows, so they are
            // emitted at once while the states track how much has matched.
            emitCharacter('<');
            emitCharacter('!');
            GO(ScriptDataEscapeStartState);
        }
        emitCharacter('<');
        RECONSUME(ScriptDataState);

    case ScriptDataEscapeStartState:
        if (c == '-') {
            emitCharacter('-');
            GO(ScriptDataEscapeStartDashState);
        }
        RECONSUME(ScriptDataState);

    case ScriptDataEscapeStartDashState:
        if (c == '-') {
            emitCharacter('-');
            // The two opening dashes count as a closing pair too, so "<!-->" enters and leaves the
            // escaped part immediately.
            GO(ScriptDataEscapedDashDashState);
        }
        RECONSUME(ScriptDataState);

    case ScriptDataEscapedState:
    case ScriptDataEscapedDashState:
    case ScriptDataEscapedDashDashState:
        if (c == '-') {
            emitCharacter('-');
            // The dash states count only up to two; further dashes stay in the second one, so
            // "--->" ends the escaped part as well.
            GO(state == ScriptDataEscapedState ? ScriptDataEscapedDashState : ScriptDataEscapedDashDashState);
        }
        if (c == '<')
            GO(ScriptDataEscapedLessThanSignState);
        if (c == '>' && state == ScriptDataEscapedDashDashState) {
            emitCharacter('>');
            GO(ScriptDataState);
        }
        if (c == endOfFile) {
            state = DataState;
            END_OF_FILE();
        }
        emitCharacter(c);
        // Any other character breaks a row of dashes, so counting starts over.
        GO(ScriptDataEscapedState);

    case ScriptDataEscapedLessThanSignState:
        if (c == '/') {
            m_temporaryBuffer.clear();
            GO(ScriptDataEscapedEndTagOpenState);
        }
        // A tag name inside the escaped part may be "script". It is emitted as text at once and
        // also collected in lower case, to be compared when it ends.
        if (isUpper(c) || isLower(c)) {
            emitCharacter('<');
            emitCharacter(c);
            m_temporaryBuffer.clear();
            m_temporaryBuffer.append(static_cast<uint8_t>(isUpper(c) ? toLower(c) : c));
            GO(ScriptDataDoubleEscapeStartState);
        }
        emitCharacter('<');
        RECONSUME(ScriptDataEscapedState);

    case ScriptDataDoubleEscapeStartState:
    case ScriptDataDoubleEscapeEndState: {
        bool starting = state == ScriptDataDoubleEscapeStartState;
        if (isWhitespace(c) || c == '/' || c == '>') {
            emitCharacter(c);
            // The same comparison serves both directions. In "<!--<script>x</script>-->" the inner
            // start tag turns double escaping on and the inner end tag turns it off, so that end
            // tag does not close the outer element.
            bool isScript = m_temporaryBuffer.equals("script", 6);
            if (starting)
                GO(isScript ? ScriptDataDoubleEscapedState : ScriptDataEscapedState);
            GO(isScript ? ScriptDataEscapedState : ScriptDataDoubleEscapedState);
        }
        if (isUpper(c) || isLower(c)) {
            emitCharacter(c);
            m_temporaryBuffer.append(static_cast<uint8_t>(isUpper(c) ? toLower(c) : c));
            GO(state);
        }
        // A character that cannot be in the name ends the attempt without a change: starting falls
        // back to escaped, ending to double-escaped.
        RECONSUME(starting ? ScriptDataEscapedState : ScriptDataDoubleEscapedState);
    }

    case ScriptDataDoubleEscapedState:
    case ScriptDataDoubleEscapedDashState:
    case ScriptDataDoubleEscapedDashDashState:
        if (c == '-') {
            emitCharacter('-');
            GO(state == ScriptDataDoubleEscapedState ? ScriptDataDoubleEscapedDashState
                                                     : ScriptDataDoubleEscapedDashDashState);
        }
        if (c == '<') {
            // Emitted right away because no end tag is recognised in this part. That is why
            // ScriptDataDoubleEscapedLessThanSignState does not emit a '<' of its own.
            emitCharacter('<');
            GO(ScriptDataDoubleEscapedLessThanSignState);
        }
        if (c == '>' && state == ScriptDataDoubleEscapedDashDashState) {
            emitCharacter('>');
            GO(ScriptDataState);
        }
        if (c == endOfFile) {
            state = DataState;
            END_OF_FILE();
        }
        emitCharacter(c);
        GO(ScriptDataDoubleEscapedState);

    case ScriptDataDoubleEscapedLessThanSignState:
        if (c == '/') {
            emitCharacter('/');
            m_temporaryBuffer.clear();
            GO(ScriptDataDoubleEscapeEndState);
        }
        RECONSUME(ScriptDataDoubleEscapedState);

    case BeforeAttributeNameState:
        if (isWhitespace(c))
            GO(BeforeAttributeNameState);
        if (c == '/')
            GO(SelfClosingStartTagState);
        if (c == '>')
            EMIT();
        if (c == endOfFile) {
            state = DataState;
            END_OF_FILE();
        }
        // Anything not handled above begins a name, even '=': <a =b> gives an attribute named
        // "=b".
        token.addAttribute();
        token.currentAttribute->name.append(isUpper(c) ? toLower(c) : c);
        GO(AttributeNameState);

    case AttributeNameState:
        if (isWhitespace(c))
            GO(AfterAttributeNameState);
        if (c == '/')
            GO(SelfClosingStartTagState);
        if (c == '=')
            GO(BeforeAttributeValueState);
        if (c == '>')
            EMIT();
        if (c == endOfFile) {
            state = DataState;
            END_OF_FILE();
        }
        TAKE_RUN(AttributeNameRun, appendLowerCaseBytes(token.currentAttribute->name, run, runLength));
        token.currentAttribute->name.append(isUpper(c) ? toLower(c) : c);
        GO(AttributeNameState);

    case AfterAttributeNameState:
        if (isWhitespace(c))
            GO(AfterAttributeNameState);
        if (c == '/')
            GO(SelfClosingStartTagState);
        // White space may stand before '=', so the attribute just read is still open: "a = b" is
        // one attribute, while "a b" starts a second one below.
        if (c == '=')
            GO(BeforeAttributeValueState);
        if (c == '>')
            EMIT();
        if (c == endOfFile) {
            state = DataState;
            END_OF_FILE();
        }
        token.addAttribute();
        token.currentAttribute->name.append(isUpper(c) ? toLower(c) : c);
        GO(AttributeNameState);

    case BeforeAttributeValueState:
        if (isWhitespace(c))
            GO(BeforeAttributeValueState);
        if (c == quote)
            GO(AttributeValueDoubleQuotedState);
        if (c == '&') {
            // '>' marks the value as unquoted, which is how the reference state finds its way to
            // AttributeValueUnquotedState.
            m_additionalAllowedCharacter = '>';
            GO(CharacterReferenceInAttributeValueState);
        }
        if (c == apostrophe)
            GO(AttributeValueSingleQuotedState);
        // An '=' with nothing after it leaves the value empty.
        if (c == '>')
            EMIT();
        if (c == endOfFile) {
            state = DataState;
            END_OF_FILE();
        }
        token.currentAttribute->value.append(c);
        GO(AttributeValueUnquotedState);

    case AttributeValueDoubleQuotedState:
    case AttributeValueSingleQuotedState: {
        char32_t delimiter = state == AttributeValueDoubleQuotedState ? quote : apostrophe;
        if (c == delimiter)
            GO(AfterAttributeValueQuotedState);
        if (c == '&') {
            // Remembered for the reference state, which returns to the value state of the same
            // quote.
            m_additionalAllowedCharacter = delimiter;
            GO(CharacterReferenceInAttributeValueState);
        }
        if (c == endOfFile) {
            state = DataState;
            END_OF_FILE();
        }
        TAKE_RUN(delimiter == quote ? DoubleQuotedRun : SingleQuotedRun,
            token.currentAttribute->value.appendASCII(run, runLength));
        token.currentAttribute->value.append(c);
        GO(state);
    }

    case AttributeValueUnquotedState:
        if (isWhitespace(c))
            GO(BeforeAttributeNameState);
        if (c == '&') {
            m_additionalAllowedCharacter = '>';
            GO(CharacterReferenceInAttributeValueState);
        }
        if (c == '>')
            EMIT();
        if (c == endOfFile) {
            state = DataState;
            END_OF_FILE();
        }
        // '/' and quotes are ordinary characters here: <a href=b/> has the value "b/" and is not
        // self-closing.
        token.currentAttribute->value.append(c);
        GO(AttributeValueUnquotedState);

    case AfterAttributeValueQuotedState:
        if (isWhitespace(c))
            GO(BeforeAttributeNameState);
        if (c == '/')
            GO(SelfClosingStartTagState);
        if (c == '>')
            EMIT();
        if (c == endOfFile) {
            state = DataState;
            END_OF_FILE();
        }
        // A missing space between attributes is tolerated; c starts the next name.
        RECONSUME(BeforeAttributeNameState);

    case SelfClosingStartTagState:
        if (c == '>') {
            token.selfClosing = true;
            EMIT();
        }
        if (c == endOfFile) {
            state = DataState;
            END_OF_FILE();
        }
        // A '/' that is not followed by '>' is ignored and counts as a separator: <a/b> has the
        // attribute b.
        RECONSUME(BeforeAttributeNameState);

    // Passed through once for each such comment. The clearing is kept apart from
    // ContinueBogusCommentState so that resuming after a lack of input does not wipe the text
    // collected so far.
    case BogusCommentState:
        token.type = HTMLToken::Comment;
        token.data.clear();
        RECONSUME(ContinueBogusCommentState);

    case ContinueBogusCommentState:
        if (c == '>')
            EMIT();
        if (c == endOfFile)
            EMIT_NOW();
        token.data.append(c);
        GO(ContinueBogusCommentState);

    // c is not consumed yet, so each keyword includes it. If the input ends within a possible
    // keyword, the state stays and the whole look-ahead is repeated on the next call. A mismatch
    // drops through to a comment that keeps the characters: "<!-x>" gives "-x", and "[CDATA[" does
    // the same when allowCDATA is off.
    case MarkupDeclarationOpenState:
        if (c == '-')
            LOOK_AHEAD("--", true, (token.type = HTMLToken::Comment, token.data.clear()), CommentStartState);
        else if (c == 'D' || c == 'd')
            LOOK_AHEAD("doctype", false, (void)0, DOCTYPEState);
        else if (c == '[' && allowCDATA)
            LOOK_AHEAD("[CDATA[", true, (void)0, CDATASectionState);
        RECONSUME(BogusCommentState);

    case CommentStartState:
        if (c == '-')
            GO(CommentStartDashState);
        // "<!-->" is a complete, empty comment, and so is "<!--->" through the next state.
        if (c == '>')
            EMIT();
        if (c == endOfFile)
            EMIT_NOW();
        token.data.append(c);
        GO(CommentState);

    case CommentStartDashState:
        if (c == '-')
            GO(CommentEndState);
        if (c == '>')
            EMIT();
        if (c == endOfFile)
            EMIT_NOW();
        // Dashes that may belong to the closing "-->" are held back, and added to the text only
        // once another character shows that they do not.
        token.data.append('-');
        token.data.append(c);
        GO(CommentState);

    case CommentState:
        if (c == '-')
            GO(CommentEndDashState);
        if (c == endOfFile)
            EMIT_NOW();
        TAKE_RUN(CommentRun, token.data.appendASCII(run, runLength));
        token.data.append(c);
        GO(CommentState);

    case CommentEndDashState:
        if (c == '-')
            GO(CommentEndState);
        if (c == endOfFile)
            EMIT_NOW();
        token.data.append('-');
        token.data.append(c);
        GO(CommentState);

    case CommentEndState:
        if (c == '>')
            EMIT();
        if (c == '!')
            GO(CommentEndBangState);
        // Of a longer row of dashes the last two remain held back and each earlier one becomes
        // text: "<!--a--->" gives "a-".
        if (c == '-') {
            token.data.append('-');
            GO(CommentEndState);
        }
        if (c == endOfFile)
            EMIT_NOW();
        token.data.append('-');
        token.data.append('-');
        token.data.append(c);
        GO(CommentState);

    case CommentEndBangState:
        // The "--!" turned out to be text, but the new dash may begin another ending, so it is
        // held back by CommentEndDashState.
        if (c == '-') {
            token.data.append('-');
            token.data.append('-');
            token.data.append('!');
            GO(CommentEndDashState);
        }
        if (c == '>')
            EMIT();
        if (c == endOfFile)
            EMIT_NOW();
        token.data.append('-');
        token.data.append('-');
        token.data.append('!');
        token.data.append(c);
        GO(CommentState);

    case DOCTYPEState:
        if (isWhitespace(c))
            GO(BeforeDOCTYPENameState);
        // At the end of the file there is no name, but a doctype is still handed out, marked for
        // quirks.
        if (c == endOfFile) {
            NEW_DOCTYPE();
            FORCE_QUIRKS();
            EMIT_NOW();
        }
        RECONSUME(BeforeDOCTYPENameState);

    case BeforeDOCTYPENameState:
        if (isWhitespace(c))
            GO(BeforeDOCTYPENameState);
        if (c == '>' || c == endOfFile) {
            NEW_DOCTYPE();
            FORCE_QUIRKS();
            if (c == '>')
                EMIT();
            EMIT_NOW();
        }
        // Made when the first letter of the name arrives; the states after this one rely on
        // token.doctype being there.
        NEW_DOCTYPE();
        token.data.append(isUpper(c) ? toLower(c) : c);
        GO(DOCTYPENameState);

    case DOCTYPENameState:
        if (isWhitespace(c))
            GO(AfterDOCTYPENameState);
        if (c == '>')
            EMIT();
        if (c == endOfFile) {
            FORCE_QUIRKS();
            EMIT_NOW();
        }
        token.data.append(isUpper(c) ? toLower(c) : c);
        GO(DOCTYPENameState);

    case AfterDOCTYPENameState:
        if (isWhitespace(c))
            GO(AfterDOCTYPENameState);
        if (c == '>')
            EMIT();
        if (c == endOfFile) {
            FORCE_QUIRKS();
            EMIT_NOW();
        }
        if (c == 'P' || c == 'p')
            LOOK_AHEAD("public", false, (void)0, AfterDOCTYPEPublicKeywordState);
        else if (c == 'S' || c == 's')
            LOOK_AHEAD("system", false, (void)0, AfterDOCTYPESystemKeywordState);
        // Reached when neither keyword matched. The rest up to '>' is skipped, while the name read
        // so far stays in the token.
        FORCE_QUIRKS();
        GO(BogusDOCTYPEState);

    case AfterDOCTYPEPublicKeywordState:
    case BeforeDOCTYPEPublicIdentifierState:
        if (isWhitespace(c))
            GO(BeforeDOCTYPEPublicIdentifierState);
        if (c == quote || c == apostrophe) {
            // The flag tells an empty identifier, as in PUBLIC "", from one that is absent.
            token.doctype->hasPublicIdentifier = true;
            token.doctype->publicIdentifierCharacters.resize(0);
            GO(c == quote ? DOCTYPEPublicIdentifierDoubleQuotedState : DOCTYPEPublicIdentifierSingleQuotedState);
        }
        FORCE_QUIRKS();
        if (c == '>')
            EMIT();
        if (c == endOfFile)
            EMIT_NOW();
        GO(BogusDOCTYPEState);

    case DOCTYPEPublicIdentifierDoubleQuotedState:
    case DOCTYPEPublicIdentifierSingleQuotedState:
        if (c == (state == DOCTYPEPublicIdentifierDoubleQuotedState ? quote : apostrophe))
            GO(AfterDOCTYPEPublicIdentifierState);
        // '>' ends the doctype even inside the quotes, so a forgotten quote cannot swallow the
        // rest of the page. The identifier keeps what was read.
        if (c == '>' || c == endOfFile) {
            FORCE_QUIRKS();
            if (c == '>')
                EMIT();
            EMIT_NOW();
        }
        token.doctype->publicIdentifierCharacters.append(c);
        GO(state);

    case AfterDOCTYPEPublicIdentifierState:
    case BetweenDOCTYPEPublicAndSystemIdentifiersState:
        if (isWhitespace(c))
            GO(BetweenDOCTYPEPublicAndSystemIdentifiersState);
        // A public identifier alone is complete; quirks are not forced for the lack of a system
        // identifier.
        if (c == '>')
            EMIT();
        if (c == quote || c == apostrophe) {
            token.doctype->hasSystemIdentifier = true;
            token.doctype->systemIdentifierCharacters.resize(0);
            GO(c == quote ? DOCTYPESystemIdentifierDoubleQuotedState : DOCTYPESystemIdentifierSingleQuotedState);
        }
        FORCE_QUIRKS();
        if (c == endOfFile)
            EMIT_NOW();
        GO(BogusDOCTYPEState);

    case AfterDOCTYPESystemKeywordState:
    case BeforeDOCTYPESystemIdentifierState:
        if (isWhitespace(c))
            GO(BeforeDOCTYPESystemIdentifierState);
        if (c == quote || c == apostrophe) {
            token.doctype->hasSystemIdentifier = true;
            token.doctype->systemIdentifierCharacters.resize(0);
            GO(c == quote ? DOCTYPESystemIdentifierDoubleQuotedState : DOCTYPESystemIdentifierSingleQuotedState);
        }
        FORCE_QUIRKS();
        if (c == '>')
            EMIT();
        if (c == endOfFile)
            EMIT_NOW();
        GO(BogusDOCTYPEState);

    case DOCTYPESystemIdentifierDoubleQuotedState:
    case DOCTYPESystemIdentifierSingleQuotedState:
        if (c == (state == DOCTYPESystemIdentifierDoubleQuotedState ? quote : apostrophe))
            GO(AfterDOCTYPESystemIdentifierState);
        if (c == '>' || c == endOfFile) {
            FORCE_QUIRKS();
            if (c == '>')
                EMIT();
            EMIT_NOW();
        }
        token.doctype->systemIdentifierCharacters.append(c);
        GO(state);

    case AfterDOCTYPESystemIdentifierState:
        if (isWhitespace(c))
            GO(AfterDOCTYPESystemIdentifierState);
        if (c == '>')
            EMIT();
        if (c == endOfFile) {
            FORCE_QUIRKS();
            EMIT_NOW();
        }
        // Surplus characters after the system identifier are skipped without forcing quirks,
        // unlike those in the earlier doctype states.
        GO(BogusDOCTYPEState);

    case BogusDOCTYPEState:
        if (c == '>')
            EMIT();
        if (c == endOfFile)
            EMIT_NOW();
        GO(BogusDOCTYPEState);

    // Everything here is text, '<' and '&' included. It is added to the same character run as the
    // data around it, so a section does not split the text into separate tokens.
    case CDATASectionState:
        if (c == ']')
            GO(CDATASectionRightSquareBracketState);
        if (c == endOfFile) {
            state = DataState;
            END_OF_FILE();
        }
        emitCharacter(c);
        GO(CDATASectionState);

    case CDATASectionRightSquareBracketState:
        if (c == ']')
            GO(CDATASectionDoubleRightSquareBracketState);
        // The bracket was held back as a possible start of the closing "]]>" and is text after
        // all; c is looked at again because it was not part of it.
        emitCharacter(']');
        RECONSUME(CDATASectionState);

    case CDATASectionDoubleRightSquareBracketState:
        if (c == '>')
            GO(DataState);
        emitCharacter(']');
        emitCharacter(']');
        RECONSUME(CDATASectionState);
    }
    // Every case leaves by a return or a jump to dispatch, so control gets here only if state
    // holds a value without a case.
    RELEASE_ASSERT_NOT_REACHED();

#undef GO
#undef RECONSUME
#undef CONTINUE_WITH_CURRENT
#undef EMIT
#undef EMIT_NOW
#undef END_OF_FILE
#undef NEW_DOCTYPE
#undef FORCE_QUIRKS
#undef FINISH_END_TAG
#undef LOOK_AHEAD
#undef TAKE_RUN
#undef SCAN_TAG
}

} // namespace Quendril
