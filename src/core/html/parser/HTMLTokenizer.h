// The HTML tokenizer: a resumable state machine that turns the characters of
// a SegmentedTextInput into DOCTYPE, tag, comment, character-run and
// end-of-file tokens. It never reports parse errors: every malformed input has
// a defined outcome. The tree builder steers it by writing state,
// forceNullCharacterReplacement and allowCDATA between calls.
#pragma once

#include "core/html/parser/HTMLEntityParser.h"
#include "core/html/parser/HTMLToken.h"
#include "core/util/SegmentedTextInput.h"

#include <cstddef>
#include <cstdint>

namespace Quendril {

class HTMLTokenizer;

// A byte vector in pointer-free collected memory that keeps a terminating 0
// after its contents; it grows to the smallest power of two above the needed
// size. Cleared it keeps a 2-byte block; released it has none.
class TokenizerByteBuffer {
public:
    TokenizerByteBuffer() = default;
    ~TokenizerByteBuffer() { release(); }
    TokenizerByteBuffer(const TokenizerByteBuffer&) = delete;
    TokenizerByteBuffer& operator=(const TokenizerByteBuffer&) = delete;

    void append(uint8_t byte)
    {
        if (m_size + 2 > m_capacity)
            grow(m_size + 2);
        m_bytes[m_size++] = byte;
        m_bytes[m_size] = 0;
    }
    void clear();
    void release();
    size_t size() const { return m_size; }
    bool isEmpty() const { return !m_size; }
    size_t capacity() const { return m_capacity; }
    uint8_t operator[](size_t index) const { return m_bytes[index]; }
    bool equals(const char* ascii, size_t length) const;

private:
    void grow(size_t needed);

    uint8_t* m_bytes { nullptr };
    size_t m_size { 0 };
    size_t m_capacity { 0 };
};

// Presents the input's current character to the states: carriage returns
// become line feeds (a line feed right after one is dropped), and U+0000 is
// the end-of-file mark at the end of a closed input, is dropped in the data,
// RCDATA and RAWTEXT states, and becomes U+FFFD elsewhere.
class HTMLInputFilter {
public:
    explicit HTMLInputFilter(HTMLTokenizer* owner)
        : m_owner(owner)
    {
    }

    // Sets nextCharacter from the input's current character; false when the
    // input ran out while dropping characters.
    bool readNextCharacter(SegmentedTextInput& input)
    {
        char32_t c = input.currentChar();
        if (c >= 0x10) {
            m_skipNextNewline = false;
            m_nextCharacter = c;
            return true;
        }
        return processNextCharacter(input);
    }
    bool processNextCharacter(SegmentedTextInput& input);

    char32_t nextCharacter() const { return m_nextCharacter; }
    bool skipNextNewline() const { return m_skipNextNewline; }

private:
    HTMLTokenizer* m_owner;
    char32_t m_nextCharacter { 0 };
    bool m_skipNextNewline { false };
};

class HTMLTokenizer {
public:
    // The state numbers the tree builder and the drivers write.
    enum State : uint32_t {
        DataState = 0,
        CharacterReferenceInDataState = 1,
        RCDATAState = 2,
        CharacterReferenceInRCDATAState = 3,
        RAWTEXTState = 4,
        ScriptDataState = 5,
        PLAINTEXTState = 6,
        TagOpenState = 7,
        EndTagOpenState = 8,
        TagNameState = 9,
        RCDATALessThanSignState = 10,
        RCDATAEndTagOpenState = 11,
        RCDATAEndTagNameState = 12,
        RAWTEXTLessThanSignState = 13,
        RAWTEXTEndTagOpenState = 14,
        RAWTEXTEndTagNameState = 15,
        ScriptDataLessThanSignState = 16,
        ScriptDataEndTagOpenState = 17,
        ScriptDataEndTagNameState = 18,
        ScriptDataEscapeStartState = 19,
        ScriptDataEscapeStartDashState = 20,
        ScriptDataEscapedState = 21,
        ScriptDataEscapedDashState = 22,
        ScriptDataEscapedDashDashState = 23,
        ScriptDataEscapedLessThanSignState = 24,
        ScriptDataEscapedEndTagOpenState = 25,
        ScriptDataEscapedEndTagNameState = 26,
        ScriptDataDoubleEscapeStartState = 27,
        ScriptDataDoubleEscapedState = 28,
        ScriptDataDoubleEscapedDashState = 29,
        ScriptDataDoubleEscapedDashDashState = 30,
        ScriptDataDoubleEscapedLessThanSignState = 31,
        ScriptDataDoubleEscapeEndState = 32,
        BeforeAttributeNameState = 33,
        AttributeNameState = 34,
        AfterAttributeNameState = 35,
        BeforeAttributeValueState = 36,
        AttributeValueDoubleQuotedState = 37,
        AttributeValueSingleQuotedState = 38,
        AttributeValueUnquotedState = 39,
        CharacterReferenceInAttributeValueState = 40,
        AfterAttributeValueQuotedState = 41,
        SelfClosingStartTagState = 42,
        BogusCommentState = 43,
        ContinueBogusCommentState = 44,
        MarkupDeclarationOpenState = 45,
        CommentStartState = 46,
        CommentStartDashState = 47,
        CommentState = 48,
        CommentEndDashState = 49,
        CommentEndState = 50,
        CommentEndBangState = 51,
        DOCTYPEState = 52,
        BeforeDOCTYPENameState = 53,
        DOCTYPENameState = 54,
        AfterDOCTYPENameState = 55,
        AfterDOCTYPEPublicKeywordState = 56,
        BeforeDOCTYPEPublicIdentifierState = 57,
        DOCTYPEPublicIdentifierDoubleQuotedState = 58,
        DOCTYPEPublicIdentifierSingleQuotedState = 59,
        AfterDOCTYPEPublicIdentifierState = 60,
        BetweenDOCTYPEPublicAndSystemIdentifiersState = 61,
        AfterDOCTYPESystemKeywordState = 62,
        BeforeDOCTYPESystemIdentifierState = 63,
        DOCTYPESystemIdentifierDoubleQuotedState = 64,
        DOCTYPESystemIdentifierSingleQuotedState = 65,
        AfterDOCTYPESystemIdentifierState = 66,
        BogusDOCTYPEState = 67,
        CDATASectionState = 68,
        CDATASectionRightSquareBracketState = 69,
        CDATASectionDoubleRightSquareBracketState = 70,
    };

    HTMLTokenizer();
    ~HTMLTokenizer();
    HTMLTokenizer(const HTMLTokenizer&) = delete;
    HTMLTokenizer& operator=(const HTMLTokenizer&) = delete;

    // Continues tokenizing into token. True when token holds a complete token
    // (types 1 to 6); false when the input ran out with no character run
    // pending, everything built so far kept for the next call.
    bool nextToken(SegmentedTextInput& input, HTMLToken& token);

    // Written directly by the tree builder and the drivers.
    uint32_t state { DataState };
    bool forceNullCharacterReplacement { false };
    bool allowCDATA { false };

    // The name of the last start tag emitted (what makes an end tag
    // appropriate in the RCDATA, RAWTEXT and script data states).
    TokenCharacterBuffer& appropriateEndTagName()
    {
        if (m_appropriateEndTagWord)
            spellAppropriateEndTagName();
        return m_appropriateEndTagName;
    }
    const HTMLInputFilter& filter() const { return m_filter; }

private:
    bool run(SegmentedTextInput&);
    bool characterRunPending() const { return m_token->type == HTMLToken::Character; }
    void emitCharacter(char32_t c)
    {
        m_token->type = HTMLToken::Character;
        m_token->text.append(c);
    }
    bool isAppropriateEndTag();
    // The name of a start tag read in one pass is kept as the name's word
    // (HTMLToken::shortNameWord) and spelled out only when it is read: the
    // name of nearly every start tag is never asked for.
    void setAppropriateEndTagName(const HTMLToken& startTag)
    {
        m_appropriateEndTagWord = startTag.shortNameWord;
        if (m_appropriateEndTagWord)
            m_appropriateEndTagWordLength = startTag.shortNameLength;
        else
            m_appropriateEndTagName.assign(startTag.data);
    }
    void clearAppropriateEndTagName()
    {
        m_appropriateEndTagWord = 0;
        m_appropriateEndTagName.clear();
    }
    void spellAppropriateEndTagName();
    bool emitEndOfFileToken(SegmentedTextInput&);
    void makeBufferedEndTag();
    void giveUpEndTag();
    bool isEndTagNameState() const;
    // What scanTag took: the bytes, whether the last of them is the tag's
    // '>' and whether a line feed is among them.
    struct TagScan {
        size_t consumed;
        bool complete;
        bool lineFeeds;
    };
    // Reads a tag from bytes (the 8-bit input from the first character of
    // its name; available of them may be consumed) into the token begun for
    // it, through its name and attributes with quoted values, as the tag
    // states would, and leaves state where it stopped.
    TagScan scanTag(const LChar* bytes, size_t available);
    // scanTag on the input at bytes, consuming what it took. True when the
    // tag was read to its '>': the token is complete and the state back to
    // data. Otherwise the state machine goes on from the state the scan
    // left, with the input's current character.
    bool takeScannedTag(SegmentedTextInput& input, const LChar* bytes, size_t available)
    {
        TagScan scan = scanTag(bytes, available);
        if (scan.lineFeeds)
            input.advance8BitRun(scan.consumed);
        else
            input.advance8BitRunWithoutLineFeeds(scan.consumed);
        if (!scan.complete)
            return false;
        if (m_token->type == HTMLToken::StartTag)
            setAppropriateEndTagName(*m_token);
        state = DataState;
        return true;
    }
    // scanTag's end for a tag whose name is not handed on as a word (a
    // long name, or a tag the state machine goes on with): the name's
    // characters go into the token. Out of line, so that the scan's common
    // end stays small.
    __attribute__((noinline)) void takeTagName(const LChar* bytes, size_t length, bool complete);

    HTMLToken* m_token { nullptr };
    char32_t m_additionalAllowedCharacter { 0 };
    // A numeric reference cut off by the end of the input so far.
    NumericReferenceProgress m_numericReference;
    HTMLInputFilter m_filter;
    TokenCharacterBuffer m_appropriateEndTagName;
    // When not zero, the name is this word's first bytes instead (the first
    // in the lowest byte) and m_appropriateEndTagName is out of date.
    uint64_t m_appropriateEndTagWord { 0 };
    size_t m_appropriateEndTagWordLength { 0 };
    TokenizerByteBuffer m_temporaryBuffer;
    TokenizerByteBuffer m_bufferedEndTagName;
};

} // namespace Quendril
