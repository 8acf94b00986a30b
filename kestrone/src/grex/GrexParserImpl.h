// The body of the pattern parser template (see GrexParser.h). Included by the
// files that instantiate it for a delegate.
#pragma once

#include "grex/GrexNameHash.h"
#include "grex/GrexParser.h"
#include "grex/UnicodePropertyLookup.h"
#include "parser/syntax/Lexer.h"
#include "runtime/SourceStringView.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace RUZ {
namespace Grex {

// Reads a pattern in one loop over its units and turns it into calls on the delegate, with m_index
// as the single cursor that the helpers advance. The main loop passes groups, quantifiers, escapes
// and classes to their own helpers, and the first error stops it. Questions that need the whole
// pattern, such as a reference to a later group, are settled after the first pass and may lead to
// a second pass in legacy mode. Serials of parentheses and bars, together with a hashed table of
// names, carry what the duplicate-name check needs.
template<typename Delegate, typename CharType>
class Parser {
public:
    Parser(Delegate& delegate, const CharType* pattern, uint32_t length, ParseMode mode,
        uint32_t backReferenceLimit, bool forwardReferencesAllowed)
        : m_delegate(delegate)
        , m_pattern(pattern)
        , m_length(length)
        , m_mode(mode)
        , m_backReferenceLimit(backReferenceLimit)
        , m_forwardReferencesAllowed(forwardReferencesAllowed)
    {
    }

    // Runs the pattern once, then settles the references that could not be judged while reading.
    // In legacy mode a reference without a target is ordinary text, and that changes how the units
    // after it are read, so the whole pattern is read again instead of being patched.
    ErrorCode parse()
    {
        if (m_length > maximumPatternLength)
            return ErrorCode::RegExpTooLarge;
        reset();
        parseBody();
        if (m_error != ErrorCode::NoError)
            return m_error;

        bool reparse = false;
        // With the default limit the first pass takes any number as a reference. For (a)\2 in
        // legacy mode the highest number is 2 and the group count 1, so the limit becomes 1 and
        // the second pass reads \2 as the octal escape for character 2.
        if (m_maxBackReference > m_groupCount) {
            if (isUnicode())
                return ErrorCode::InvalidBackreference;
            m_backReferenceLimit = m_groupCount;
            reparse = true;
        }
        // A \k read as a plain letter is allowed only in a pattern without named groups. This test
        // catches a \k that follows the names; parseGroupStart catches one that precedes them.
        if (m_identityEscapeKSeen && !m_nameEntries.empty())
            return ErrorCode::InvalidNamedBackreference;
        if (!m_forwardNames.empty()) {
            if (m_nameEntries.empty()) {
                if (isUnicode())
                    return ErrorCode::InvalidNamedBackreference;
                // Without named groups, legacy mode reads \k<a> as the characters k, <, a and >.
                // Turning forward references off makes namedReference do so in the second pass.
                m_forwardReferencesAllowed = false;
                reparse = true;
            } else {
                // Once the pattern has named groups, a forward reference must name one of them in
                // every mode. The table is complete by now, so a lookup decides.
                for (const ForwardName& name : m_forwardNames) {
                    if (!findName(name.hash, &name.entry))
                        return ErrorCode::InvalidNamedBackreference;
                }
            }
        }
        if (!reparse)
            return ErrorCode::NoError;
        // The delegate is told first, because the second pass reports the pattern again from its
        // first unit.
        m_delegate.resetForReparse();
        reset();
        parseBody();
        return m_error;
    }

private:
    enum class ParenthesesType : uint8_t { Group, Lookahead, Lookbehind };
    // What a quantifier would apply to. Atom accepts one; Other and Lookbehind refuse it with
    // different errors, NothingToRepeat and InvalidQuantifier.
    enum class LastToken : uint8_t { Other, Atom, Lookbehind };
    // Where a class stands between two members, shared by the classic and the v-flag parsers; the
    // classic one uses the first five states. A pending character has been read but not reported,
    // because a hyphen after it may still make it the start of a range. The later states decide
    // what a hyphen or a further member means after a class, a range, an operand or an operator.
    enum ClassAtomState : uint8_t {
        Empty,
        PendingCharacter,
        PendingCharacterHyphen,
        AfterClass,
        AfterClassHyphen,
        AfterRange,
        AfterOperand,
        AfterOperator,
    };

    // An open parenthesis, in 8 bytes. Serials number the opening
    // parentheses and the bars in source order, at most one per unit of the
    // pattern; they tell whether two groups of one name lie in different
    // alternatives of the disjunction that holds both.
    struct OpenParenthesis {
        uint32_t openSerial : 30;
        uint32_t type : 2; // a ParenthesesType
        // The serial of the latest bar directly inside this group, or 0 while it has none.
        uint32_t lastBarSerial;
    };
    static_assert(maximumPatternLength < (1u << 30), "serials must fit in 30 bits");

    // A kept group name: where its units are (in the pattern when written
    // without escapes, else in m_nameArena), in both places followed by a
    // '>' that no name contains; and the serial of the last group that
    // bears it.
    struct NameEntry {
        // An offset and not a pointer, since m_nameArena may move as it grows.
        uint32_t offset : 31;
        uint32_t inArena : 1;
        uint32_t serial;
    };

    // A slot of the name table holds, in 4 bytes so that the table of a
    // long or deep pattern stays small, its entry's index in m_nameEntries
    // plus one (0 for an empty slot) and, above it, hash bits that the slot
    // index does not use, which tell most unequal names apart without
    // reading an entry. A named group takes at least five units.
    static constexpr unsigned slotIndexBits = 23;
    // The low 23 bits of a slot hold the index plus one, the upper 9 the tag made by slotTag.
    static constexpr uint32_t slotIndexMask = (1u << slotIndexBits) - 1;
    static_assert(maximumPatternLength / 5 < slotIndexMask, "entry indexes must fit in the slot");

    // A name just read: its units are in m_nameUnits; start is its first
    // unit in the pattern, where it lies as it is when not escaped.
    struct ReadName {
        uint32_t start;
        uint32_t hash;
        bool escaped;
    };

    // A forward reference, checked once the whole pattern is read.
    struct ForwardName {
        NameEntry entry;
        uint32_t hash;
    };

    // What an outer class set needs back when a nested one closes. The state is not saved because
    // it becomes AfterOperand at that point, and a pending character is reported before the nested
    // set opens.
    struct SavedClassLevel {
        ClassSetOperation operation;
        bool mayContainStrings;
        bool inverted;
    };

    // The state of one class set level and its construction state.
    struct ClassSetState {
        ClassAtomState state = Empty;
        ClassSetOperation operation = ClassSetOperation::None;
        // Whether this level may hold strings of other than one code point. It is tested against
        // inverted at the closing bracket.
        bool mayContainStrings = false;
        bool inverted = false;
        // Set while an escape is being read, so that classSetAddCharacter can tell \- from a bare
        // hyphen.
        bool escaped = false;
        // Meaningful in the two Pending states: a member, or the low end of a range, that has not
        // been reported yet.
        uint32_t pending = 0;
    };

    struct ClassicState {
        ClassAtomState state = Empty;
        uint32_t pending = 0;
    };

    // True for UnicodeSets as well as for Unicode.
    bool isUnicode() const { return m_mode != ParseMode::Legacy; }
    bool atEnd() const { return m_index >= m_length; }
    // Needs m_index below m_length, so callers test atEnd first; peekIs makes that test itself.
    uint32_t peek() const { return m_pattern[m_index]; }
    bool peekIs(uint32_t unit) const { return m_index < m_length && m_pattern[m_index] == unit; }
    bool failed() const { return m_error != ErrorCode::NoError; }
    // Keeps the first error, so a caller that fails again after its helper cannot replace the more
    // exact code. Nothing is unwound here: loops and callers have to test failed().
    void fail(ErrorCode code)
    {
        if (!failed())
            m_error = code;
    }

    static bool isDecimal(uint32_t c) { return c >= '0' && c <= '9'; }
    // Setting bit 0x20 folds upper case onto lower case, so one range test serves both.
    static bool isASCIILetter(uint32_t c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }
    static int hexValue(uint32_t c)
    {
        if (isDecimal(c))
            return int(c - '0');
        if ((c | 0x20) >= 'a' && (c | 0x20) <= 'f')
            return int((c | 0x20) - 'a' + 10);
        return -1;
    }
    static bool isLead(uint32_t c) { return c >= 0xD800 && c <= 0xDBFF; }
    static bool isTrail(uint32_t c) { return c >= 0xDC00 && c <= 0xDFFF; }
    // For example, D83D and DE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600.
    static uint32_t joinSurrogates(uint32_t lead, uint32_t trail) { return 0x10000 + ((lead - 0xD800) << 10) + (trail - 0xDC00); }
    static bool isSyntaxCharacter(uint32_t c)
    {
        return c < 128 && c && std::char_traits<char>::find("^$\\.*+?()[]{}|/", 15, char(c));
    }
    static bool isClassSetIdentityEscape(uint32_t c)
    {
        static const char set[] = "^$\\.*+?()[]{}|/&-!#%,:;<=>@`~";
        return c < 128 && c && std::char_traits<char>::find(set, sizeof(set) - 1, char(c));
    }
    static bool isClassSetSyntaxCharacter(uint32_t c)
    {
        return c == '(' || c == ')' || c == '[' || c == ']' || c == '{' || c == '}' || c == '/' || c == '|';
    }
    // Characters that may not stand doubled in a class set. The hyphen is not among them because a
    // doubled one is an operator, which parseClassSet takes earlier.
    static bool isReservedDoublePunctuator(uint32_t c)
    {
        static const char set[] = "&!#$%*+,.:;<=>?@^`~";
        return c < 128 && c && std::char_traits<char>::find(set, sizeof(set) - 1, char(c));
    }

    // Brings the parser to the start of a pass. m_backReferenceLimit and
    // m_forwardReferencesAllowed must stay as they are, since parse changes them to make the
    // second pass read differently.
    void reset()
    {
        m_error = ErrorCode::NoError;
        m_index = 0;
        m_groupCount = 0;
        m_maxBackReference = 0;
        m_identityEscapeKSeen = false;
        m_parentheses.clear();
        // The slots are emptied but not removed, so their number still agrees with m_nameTableBits
        // and addName need not size the table again.
        std::fill(m_nameSlots.begin(), m_nameSlots.end(), 0);
        m_nameEntries.clear();
        m_nameArena.clear();
        m_forwardNames.clear();
        // Serials start at 1 so that 0 can mean that no bar has been seen.
        m_serial = 1;
        m_topLastBarSerial = 0;
    }

    // The unit at index, consumed; with join, a lead surrogate directly
    // followed by a trail surrogate is consumed with it as one code point.
    uint32_t consumeCodePoint(bool join)
    {
        uint32_t c = m_pattern[m_index++];
        // An 8-bit unit cannot be a surrogate, so the test is false at once for 8-bit patterns.
        if (sizeof(CharType) == 2 && join && isLead(c) && m_index < m_length && isTrail(m_pattern[m_index]))
            c = joinSurrogates(c, m_pattern[m_index++]);
        return c;
    }

    // Each turn of the loop reads one construct and records in last whether a quantifier may
    // follow it. A quantifier itself leaves Other, so a** fails with NothingToRepeat.
    void parseBody()
    {
        LastToken last = LastToken::Other;
        while (!atEnd() && !failed()) {
            uint32_t c = peek();
            switch (c) {
            case '|':
                m_index++;
                m_delegate.addAlternative(true);
                // A bar belongs to the innermost open group, or to the top level when none is
                // open. isDuplicateOf later compares its serial with those of named groups.
                if (m_parentheses.empty())
                    m_topLastBarSerial = m_serial++;
                else
                    m_parentheses.back().lastBarSerial = m_serial++;
                last = LastToken::Other;
                break;
            case '(':
                parseGroupStart();
                last = LastToken::Other;
                break;
            case ')': {
                m_index++;
                if (m_parentheses.empty()) {
                    fail(ErrorCode::UnmatchedParentheses);
                    break;
                }
                m_delegate.endGroup();
                // The type is read before the pop, which destroys the entry.
                ParenthesesType type = ParenthesesType(m_parentheses.back().type);
                m_parentheses.pop_back();
                // A group can be repeated in every mode and a lookahead in legacy mode alone. A
                // lookbehind cannot be repeated, and keeps its own token so that the error can say
                // so.
                if (type == ParenthesesType::Group)
                    last = LastToken::Atom;
                else if (type == ParenthesesType::Lookahead)
                    last = isUnicode() ? LastToken::Other : LastToken::Atom;
                else
                    last = LastToken::Lookbehind;
                break;
            }
            case '^':
                m_index++;
                m_delegate.addLineStartAssertion();
                last = LastToken::Other;
                break;
            case '$':
                m_index++;
                m_delegate.addLineEndAssertion();
                last = LastToken::Other;
                break;
            case '.':
                m_index++;
                m_delegate.addBuiltInClass(DotClassId, false);
                last = LastToken::Atom;
                break;
            case '[':
                // Nested brackets and set operators belong to the UnicodeSets mode, so the two
                // class syntaxes have separate parsers.
                if (m_mode == ParseMode::UnicodeSets)
                    parseClassSet();
                else
                    parseClassicClass();
                last = LastToken::Atom;
                break;
            case '\\':
                last = parseEscapeAtom() ? LastToken::Atom : LastToken::Other;
                break;
            case ']':
            case '}':
                // Legacy mode takes a stray closing bracket or brace as a character that stands
                // for itself.
                if (isUnicode()) {
                    fail(ErrorCode::UnmatchedCloseBracket);
                    break;
                }
                m_index++;
                m_delegate.addPatternCharacter(c);
                last = LastToken::Atom;
                break;
            case '*':
            case '+':
            case '?':
                m_index++;
                if (last != LastToken::Atom) {
                    fail(last == LastToken::Lookbehind ? ErrorCode::InvalidQuantifier : ErrorCode::NothingToRepeat);
                    break;
                }
                quantify(c == '+' ? 1 : 0, c == '?' ? 1 : unboundedQuantifier);
                last = LastToken::Other;
                break;
            case '{':
                last = parseBraceQuantifier(last);
                break;
            default:
                // In legacy mode a surrogate pair is reported as two characters, so a quantifier
                // after it applies to the trail unit alone.
                m_delegate.addPatternCharacter(consumeCodePoint(isUnicode()));
                last = LastToken::Atom;
                break;
            }
        }
        if (!failed() && !m_parentheses.empty())
            fail(ErrorCode::MissingCloseParenthesis);
    }

    // Both the one-character quantifiers and the brace form end here, with the index just past
    // them, so the lazy mark is read in one place.
    void quantify(uint32_t minimum, uint32_t maximum)
    {
        bool greedy = true;
        if (peekIs('?')) {
            m_index++;
            greedy = false;
        }
        m_delegate.quantifyLastAtom(minimum, maximum, greedy);
    }

    // A run of decimal digits, as written: the start of its significant digits
    // and their count, so that bounds of any size compare exactly.
    struct DigitRun {
        uint32_t start;
        uint32_t length;
        uint32_t value; // saturated at 0xFFFFFFFF
    };
    DigitRun readDigitRun()
    {
        // Leading zeros are skipped but the last digit is kept: 007 gives the run 7, and 000 the
        // run 0 of length 1.
        while (m_index + 1 < m_length && m_pattern[m_index] == '0' && isDecimal(m_pattern[m_index + 1]))
            m_index++;
        DigitRun run { m_index, 0, 0 };
        uint64_t value = 0;
        while (!atEnd() && isDecimal(peek())) {
            // Clamping at each digit keeps value * 10 + 9 within 64 bits however long the run is.
            value = std::min<uint64_t>(value * 10 + (peek() - '0'), 0xFFFFFFFFull);
            m_index++;
            run.length++;
        }
        run.value = uint32_t(value);
        return run;
    }
    bool isBelow(const DigitRun& a, const DigitRun& b) const
    {
        // With leading zeros gone, the longer run is the larger number, and runs of equal length
        // compare digit by digit. So 4294967296 is below 4294967297, although both have the
        // clamped value 0xFFFFFFFF.
        if (a.length != b.length)
            return a.length < b.length;
        for (uint32_t i = 0; i < a.length; i++) {
            if (m_pattern[a.start + i] != m_pattern[b.start + i])
                return m_pattern[a.start + i] < m_pattern[b.start + i];
        }
        return false;
    }

    // At '{'. Bounds beyond 32 bits are compared as written, then clamped: a
    // minimum to 0xFFFFFFFF (which never matches), a maximum to unbounded.
    LastToken parseBraceQuantifier(LastToken last)
    {
        m_index++;
        // Legacy mode returns here when the quantifier is incomplete and goes on with the brace as
        // a plain character: x{1,y is read as the characters x, {, 1, the comma and y.
        uint32_t afterBrace = m_index;
        bool complete = false;
        DigitRun minimum {};
        DigitRun maximum {};
        bool unbounded = false;
        if (!atEnd() && isDecimal(peek())) {
            minimum = readDigitRun();
            // A lone number is both bounds, so {3} means exactly three.
            maximum = minimum;
            complete = true;
            if (peekIs(',')) {
                m_index++;
                if (peekIs('}'))
                    unbounded = true;
                else if (!atEnd() && isDecimal(peek()))
                    maximum = readDigitRun();
                else
                    complete = false;
            }
            if (complete && peekIs('}'))
                m_index++;
            else
                complete = false;
        }
        if (!complete) {
            if (isUnicode()) {
                fail(ErrorCode::IncompleteBraceQuantifier);
                return LastToken::Other;
            }
            m_index = afterBrace;
            m_delegate.addPatternCharacter('{');
            return LastToken::Atom;
        }
        // The order of the bounds is tested before the question whether there is anything to
        // repeat, so {2,1} at the start of a pattern reports the bounds.
        if (!unbounded && isBelow(maximum, minimum)) {
            fail(ErrorCode::QuantifierBoundsOutOfOrder);
            return LastToken::Other;
        }
        if (last != LastToken::Atom) {
            fail(last == LastToken::Lookbehind ? ErrorCode::InvalidQuantifier : ErrorCode::NothingToRepeat);
            return LastToken::Other;
        }
        uint32_t max = unbounded || maximum.value == 0xFFFFFFFF ? unboundedQuantifier : maximum.value;
        quantify(minimum.value, max);
        return LastToken::Other;
    }

    // Gives the group its serial. parseGroupStart relies on this when it reads m_serial beforehand
    // to learn which number the group will get.
    void pushParenthesis(ParenthesesType type)
    {
        // The look-ahead happens when a stack of at least 32 entries is full, so a shallow pattern
        // does not pay for the scan.
        if (m_parentheses.size() == m_parentheses.capacity() && m_parentheses.size() >= 32)
            reserveForNesting();
        m_parentheses.push_back({ m_serial++, uint32_t(type), 0 });
    }

    // When the open parentheses first outgrow a small stack: makes room for
    // the deepest nesting the rest of the pattern reaches, counting '(' and
    // ')' outside escapes and classes, so that a deep pattern's stack is one
    // block, neither copied nor twice held while it grows.
    void reserveForNesting()
    {
        // One scan serves both passes, since clearing the stack for the second pass keeps its
        // memory.
        if (m_nestingReserved)
            return;
        m_nestingReserved = true;
        // Includes the group that is about to be pushed.
        size_t depth = m_parentheses.size() + 1;
        size_t deepest = depth;
        unsigned classDepth = 0;
        // The count merely sizes the block. Should it come out too low, push_back still grows the
        // stack.
        for (uint32_t i = m_index; i < m_length; i++) {
            uint32_t c = m_pattern[i];
            if (c == '\\') {
                // Passes over the escaped unit, so \( and \[ are not counted.
                i++;
            } else if (classDepth) {
                if (c == ']')
                    classDepth--;
                else if (c == '[' && m_mode == ParseMode::UnicodeSets)
                    classDepth++;
            } else if (c == '[') {
                classDepth = 1;
            } else if (c == '(') {
                deepest = std::max(deepest, ++depth);
            } else if (c == ')' && depth) {
                depth--;
            }
        }
        m_parentheses.reserve(deepest);
    }

    // Whether a group named like the one opened at serial previous may not be
    // repeated now: no bar of the innermost disjunction that holds both lies
    // between them. The open parentheses opened before it all hold it.
    bool isDuplicateOf(uint32_t previous) const
    {
        // Open serials rise from the bottom of the stack to its top, so a binary search finds the
        // first group opened at or after previous. The entry below that one is the innermost open
        // group that holds both names; when there is none, the top level holds them.
        auto holder = std::lower_bound(m_parentheses.begin(), m_parentheses.end(), previous,
            [](const OpenParenthesis& open, uint32_t serial) { return open.openSerial < serial; });
        uint32_t lastBar = holder == m_parentheses.begin() ? m_topLastBarSerial : (holder - 1)->lastBarSerial;
        // In (?<a>x)|(?<a>y) the first group has serial 1 and the bar 2, so the second group is
        // allowed. Without the bar the last bar is 0, which is below 1, and the name is a
        // duplicate.
        return lastBar < previous;
    }

    // Index at the '('. The delegate hears of the group first, then the parenthesis is pushed with
    // the type that decides, at the closing one, whether a quantifier may follow. Capturing groups
    // alone raise m_groupCount.
    void parseGroupStart()
    {
        m_index++;
        if (!peekIs('?')) {
            m_delegate.beginGroup(true, false, std::u16string());
            m_groupCount++;
            pushParenthesis(ParenthesesType::Group);
            return;
        }
        m_index++;
        if (atEnd()) {
            fail(ErrorCode::UnknownGroupPrefix);
            return;
        }
        uint32_t c = m_pattern[m_index++];
        switch (c) {
        case ':':
            m_delegate.beginGroup(false, false, std::u16string());
            pushParenthesis(ParenthesesType::Group);
            return;
        case '=':
        case '!':
            m_delegate.beginLookaround(c == '!', false);
            pushParenthesis(ParenthesesType::Lookahead);
            return;
        case '<': {
            // A name is tried first. For (?<= and (?<! this gives null without an error, since
            // neither sign can start an identifier, and the index is back after the '<' for the
            // lookbehind test below.
            std::optional<ReadName> name = readGroupName();
            if (failed())
                return;
            if (name) {
                if (m_identityEscapeKSeen) {
                    fail(ErrorCode::InvalidNamedBackreference);
                    return;
                }
                // The serial this group will receive, read before pushParenthesis advances the
                // counter.
                uint32_t serial = m_serial;
                if (NameEntry* found = findName(name->hash, nullptr)) {
                    if (isDuplicateOf(found->serial)) {
                        fail(ErrorCode::DuplicateGroupName);
                        return;
                    }
                    // A permitted repeat moves the entry to the newest group, and the next one is
                    // compared with that. In (?<a>x)|(?<a>y)(?<a>z) the third group is refused,
                    // because the bar's serial 2 lies below the second group's 3.
                    found->serial = serial;
                } else {
                    addName(*name, serial);
                }
                m_delegate.beginGroup(true, true, m_nameUnits);
                m_groupCount++;
                pushParenthesis(ParenthesesType::Group);
                return;
            }
            if (peekIs('=') || peekIs('!')) {
                m_delegate.beginLookaround(m_pattern[m_index++] == '!', true);
                pushParenthesis(ParenthesesType::Lookbehind);
                return;
            }
            fail(ErrorCode::InvalidGroupName);
            return;
        }
        default:
            fail(ErrorCode::UnknownGroupPrefix);
            return;
        }
    }

    // One code point of a group name: a literal (surrogate pairs joined in
    // every mode) or a \u escape in either form. Null with an error set.
    std::optional<uint32_t> readGroupNameCodePoint()
    {
        // Needs a unit at the index; readGroupName tests for the end before each call.
        if (peek() != '\\')
            return consumeCodePoint(true);
        m_index++;
        if (!peekIs('u')) {
            fail(ErrorCode::InvalidUnicodeEscape);
            return std::nullopt;
        }
        return readUnicodeEscape(true);
    }

    // Index just after '<'. A name closed by '>', or null with the index back
    // just after '<' (an escape error stays set). The name's units are left
    // in m_nameUnits.
    std::optional<ReadName> readGroupName()
    {
        uint32_t start = m_index;
        m_nameUnits.clear();
        bool escaped = false;
        bool first = true;
        while (!atEnd()) {
            // A '>' in first place does not close the name. It goes on to the identifier test and
            // fails there, so an empty name is refused.
            if (peek() == '>' && !first) {
                uint32_t length = uint32_t(m_nameUnits.size());
                // The decoded units are hashed, so a name written with escapes finds the same name
                // written plainly.
                uint32_t hash = hashString16(m_nameUnits.data(), length);
                m_index++;
                return ReadName { start, hash, escaped };
            }
            // A single escape means that the pattern's units differ from the name's, and keptName
            // then has to store a copy.
            escaped |= peek() == '\\';
            std::optional<uint32_t> c = readGroupNameCodePoint();
            if (!c)
                return std::nullopt;
            bool valid = first ? Kestrone::KestroneLexer::isIdentifierStart(*c) : Kestrone::KestroneLexer::isIdentifierPart(*c);
            if (!valid)
                break;
            first = false;
            if (*c > 0xFFFF) {
                // Split again so that names compare unit by unit with 16-bit pattern text: 0x1D49C
                // becomes D835 and DC9C.
                m_nameUnits.push_back(char16_t(0xD800 + ((*c - 0x10000) >> 10)));
                m_nameUnits.push_back(char16_t(0xDC00 + ((*c - 0x10000) & 0x3FF)));
            } else {
                m_nameUnits.push_back(char16_t(*c));
            }
        }
        // Reached after an invalid code point or at the end of the pattern. No error is set, so
        // the caller chooses: a lookbehind, a literal k, or an error of its own.
        m_index = start;
        return std::nullopt;
    }

    // The name just read, kept: a name written with escapes is kept decoded
    // in m_nameArena, with a '>' after it as in the pattern.
    NameEntry keptName(const ReadName& name, uint32_t serial)
    {
        NameEntry entry {};
        entry.serial = serial;
        // A name without escapes needs no copy. Its offset points into the pattern, where the '>'
        // that closed it serves as the terminator.
        if (name.escaped) {
            entry.offset = uint32_t(m_nameArena.size());
            entry.inArena = 1;
            m_nameArena.append(m_nameUnits);
            // isNameJustRead and sameKeptNames stop at this unit.
            m_nameArena.push_back('>');
        } else {
            entry.offset = name.start;
        }
        return entry;
    }

    // A unit of a kept name; the unit after its last is '>'.
    char16_t keptUnit(const NameEntry& name, uint32_t i) const
    {
        return name.inArena ? m_nameArena[name.offset + i] : char16_t(m_pattern[name.offset + i]);
    }

    // Whether a kept name has the units of the name just read. A shorter kept
    // name stops at its '>', which no name unit equals, so no unit past it is
    // read.
    bool isNameJustRead(const NameEntry& entry) const
    {
        uint32_t length = uint32_t(m_nameUnits.size());
        for (uint32_t i = 0; i < length; i++) {
            if (keptUnit(entry, i) != m_nameUnits[i])
                return false;
        }
        // Without this test a kept name abcd would pass for the abc just read.
        return keptUnit(entry, length) == '>';
    }

    bool sameKeptNames(const NameEntry& a, const NameEntry& b) const
    {
        // Both names end in '>', so the loop stops at the first difference or at their common end.
        for (uint32_t i = 0;; i++) {
            char16_t unit = keptUnit(a, i);
            if (unit != keptUnit(b, i))
                return false;
            if (unit == '>')
                return true;
        }
    }

    // The table of group names is open-addressed and sized once, when the
    // first name comes, for the number of "(?<" in the pattern that open no
    // lookbehind: at most three quarters full. The entries are reserved for
    // as many.
    size_t nameSlot(uint32_t hash) const
    {
        // Takes the top m_nameTableBits bits of the product, so the result lies below the number
        // of slots. The table must have been sized before: with zero bits the shift would be by
        // 64, which is undefined.
        unsigned shift = 64 - m_nameTableBits;
        return size_t((uint64_t(hash) * 0x9E3779B97F4A7C15ull) >> shift);
    }

    // The entry of the name with this hash that equals the kept one, or the
    // name just read when kept is null.
    NameEntry* findName(uint32_t hash, const NameEntry* kept)
    {
        // No table yet means that no name was added, and nameSlot must not be called before the
        // table is sized.
        if (m_nameSlots.empty())
            return nullptr;
        size_t mask = m_nameSlots.size() - 1;
        uint32_t tag = slotTag(hash);
        for (size_t slot = nameSlot(hash);; slot = (slot + 1) & mask) {
            uint32_t content = m_nameSlots[slot];
            // An empty slot ends the probe. One is always there, because the table is sized to
            // stay at most three quarters full.
            if (!content)
                return nullptr;
            if ((content & ~slotIndexMask) != tag)
                continue;
            // Slots store the index plus one, hence the subtraction.
            NameEntry& entry = m_nameEntries[(content & slotIndexMask) - 1];
            if (kept ? sameKeptNames(entry, *kept) : isNameJustRead(entry))
                return &entry;
        }
    }

    // Moves the low nine bits of the hash above the index field; the others are shifted out.
    static uint32_t slotTag(uint32_t hash) { return hash << slotIndexBits; }

    // Makes no test for an equal name, so the caller must have called findName first.
    void addName(const ReadName& name, uint32_t serial)
    {
        if (m_nameSlots.empty()) {
            size_t openings = 0;
            for (uint32_t i = 0; i + 3 < m_length; i++) {
                // This may count too many, such as an escaped parenthesis or text inside a class,
                // but not too few, since a named group has to be written with these units. The
                // table therefore cannot fill up, and the probe loops end.
                openings += m_pattern[i] == '(' && m_pattern[i + 1] == '?' && m_pattern[i + 2] == '<'
                    && m_pattern[i + 3] != '=' && m_pattern[i + 3] != '!';
            }
            m_nameTableBits = 3;
            // Doubles the table until three quarters of it cover the openings: six fit in 8 slots,
            // as 24 is not below 24, while seven need 16.
            while ((size_t(1) << m_nameTableBits) * 3 < 4 * openings)
                m_nameTableBits++;
            m_nameSlots.assign(size_t(1) << m_nameTableBits, 0);
            m_nameEntries.reserve(openings);
        }
        size_t mask = m_nameSlots.size() - 1;
        size_t slot = nameSlot(name.hash);
        while (m_nameSlots[slot])
            slot = (slot + 1) & mask;
        // The entry is added first, so that the size of the vector is its index plus one on the
        // next line.
        m_nameEntries.push_back(keptName(name, serial));
        m_nameSlots[slot] = uint32_t(m_nameEntries.size()) | slotTag(name.hash);
    }

    // Index at the 'u'. Unicode form: \u{...} or four hex digits joined with a
    // following trail-surrogate escape; errors 18 and 19. Legacy form: four hex
    // digits or no value, the index just after the 'u'.
    std::optional<uint32_t> readUnicodeEscape(bool unicodeForm)
    {
        m_index++;
        if (unicodeForm) {
            if (atEnd()) {
                fail(ErrorCode::InvalidUnicodeEscape);
                return std::nullopt;
            }
            if (peek() == '{') {
                m_index++;
                uint32_t value = 0;
                bool any = false;
                while (!atEnd() && peek() != '}') {
                    int digit = hexValue(peek());
                    if (digit < 0)
                        break;
                    value = value * 16 + uint32_t(digit);
                    // Stopping once the value passes 0x10FFFF keeps the multiplication from
                    // overflowing, however many digits follow. The index then rests on a digit, so
                    // the test for '}' below reports the error.
                    if (value > 0x10FFFF)
                        break;
                    any = true;
                    m_index++;
                }
                if (!any || !peekIs('}')) {
                    fail(ErrorCode::InvalidCodePointEscape);
                    return std::nullopt;
                }
                m_index++;
                return value;
            }
        }
        std::optional<uint32_t> value = readHexDigits(4);
        if (!value) {
            if (unicodeForm)
                fail(ErrorCode::InvalidUnicodeEscape);
            return std::nullopt;
        }
        if (unicodeForm && isLead(*value) && m_index + 6 <= m_length && m_pattern[m_index] == '\\' && m_pattern[m_index + 1] == 'u') {
            uint32_t save = m_index;
            m_index += 2;
            std::optional<uint32_t> trail = readHexDigits(4);
            if (trail && isTrail(*trail))
                return joinSurrogates(*value, *trail);
            // No trail surrogate follows, so the lead is returned alone and the escape after it is
            // left to be read by itself.
            m_index = save;
        }
        return value;
    }

    // Takes exactly count digits or none. The index moves once all of them are read, so a legacy
    // caller can fall back to the plain letter without restoring anything.
    std::optional<uint32_t> readHexDigits(unsigned count)
    {
        if (m_length - m_index < count)
            return std::nullopt;
        uint32_t value = 0;
        for (unsigned i = 0; i < count; i++) {
            int digit = hexValue(m_pattern[m_index + i]);
            if (digit < 0)
                return std::nullopt;
            value = value * 16 + uint32_t(digit);
        }
        m_index += count;
        return value;
    }

    // At most count octal digits, stopping once the value exceeds 31.
    uint32_t readOctal(unsigned count)
    {
        uint32_t value = 0;
        // The bound of 31 keeps the result within 255: \377 goes through 3 and 31 to 255, while
        // \400 stops at 32 and leaves its last 0 to be read as a character.
        for (unsigned i = 0; i < count && !atEnd() && peek() >= '0' && peek() <= '7' && value <= 31; i++)
            value = value * 8 + (m_pattern[m_index++] - '0');
        return value;
    }

    // Consumes the whole run of digits. A number too large for 32 bits is clamped to 0xFFFFFFFF,
    // which exceeds any possible group count.
    uint32_t readDecimal()
    {
        uint64_t value = 0;
        while (!atEnd() && isDecimal(peek()))
            value = std::min<uint64_t>(value * 10 + (m_pattern[m_index++] - '0'), 0xFFFFFFFFull);
        return uint32_t(value);
    }

    // Index just after the '{' of \p{ or \P{: the class id, or null with
    // InvalidPropertyExpression set.
    std::optional<uint32_t> readPropertyExpression()
    {
        auto isNameUnit = [](uint32_t c) { return isASCIILetter(c) || isDecimal(c) || c == '_'; };
        if (atEnd() || !(isNameUnit(peek()) || peek() == '=')) {
            fail(ErrorCode::InvalidPropertyExpression);
            return std::nullopt;
        }
        std::string first;
        std::string second;
        bool split = false;
        bool fault = false;
        // The first unit is taken before '=' can split the expression, so a leading '=' becomes
        // part of the first name.
        first.push_back(char(m_pattern[m_index++]));
        while (true) {
            if (atEnd()) {
                fail(ErrorCode::InvalidPropertyExpression);
                return std::nullopt;
            }
            uint32_t c = m_pattern[m_index++];
            // After a bad unit the scan still runs on to this brace. The fault then skips the
            // lookup and ends in the same error as a name that is not found.
            if (c == '}')
                break;
            if (c == '=' && !split)
                split = true;
            else if (isNameUnit(c))
                (split ? second : first).push_back(char(c));
            else
                fault = true;
        }
        std::optional<uint32_t> id;
        if (!fault) {
            // The views refer to the local strings, which have to live until the lookup is done.
            Kestrone::SourceStringView firstView(true, first.data(), first.size());
            Kestrone::SourceStringView secondView(true, second.data(), second.size());
            id = split ? unicodeMatchPropertyValue(&firstView, &secondView) : unicodeMatchProperty(&firstView, uint8_t(m_mode));
        }
        if (!id)
            fail(ErrorCode::InvalidPropertyExpression);
        return id;
    }

    // Index at the 'p' or 'P' of a property escape in a Unicode mode.
    std::optional<uint32_t> readPropertyEscape(bool inverted)
    {
        m_index++;
        if (!peekIs('{')) {
            fail(ErrorCode::InvalidPropertyExpression);
            return std::nullopt;
        }
        m_index++;
        std::optional<uint32_t> id = readPropertyExpression();
        // The complement of a property that may match whole strings is not a set of characters, so
        // \P is refused for it.
        if (id && inverted && characterClassMayContainStrings(*id)) {
            fail(ErrorCode::NegatedClassSetWithStrings);
            return std::nullopt;
        }
        return id;
    }

    // Index just after the k. A name already in the table makes a back reference, and an unknown
    // one a forward reference that parse checks later. Otherwise the index goes back, and the k is
    // a plain letter in legacy mode and an error in the Unicode modes.
    void namedReference()
    {
        uint32_t afterK = m_index;
        if (peekIs('<')) {
            m_index++;
            std::optional<ReadName> name = readGroupName();
            if (failed())
                return;
            if (name) {
                if (findName(name->hash, nullptr)) {
                    m_delegate.addNamedBackReference(m_nameUnits);
                    return;
                }
                if (m_forwardReferencesAllowed) {
                    m_delegate.addNamedForwardReference(m_nameUnits);
                    // The name has to be kept, as the next name read overwrites m_nameUnits. The
                    // serial 1 is a filler: lookups compare hashes and units, not serials.
                    m_forwardNames.push_back({ keptName(*name, 1), name->hash });
                    return;
                }
            }
        }
        m_index = afterK;
        if (isUnicode()) {
            fail(ErrorCode::InvalidEscapedCharacter);
            return;
        }
        m_delegate.addPatternCharacter('k');
        m_identityEscapeKSeen = true;
    }

    // Index at '\' outside classes. True when the escape is an atom.
    bool parseEscapeAtom()
    {
        m_index++;
        if (atEnd()) {
            fail(ErrorCode::TrailingBackslash);
            return true;
        }
        uint32_t c = peek();
        switch (c) {
        case '0':
            m_index++;
            // In legacy mode a zero with a digit after it begins an octal escape, so \012 is
            // character 10. Stepping back lets readOctal count the zero among its three digits.
            if (!atEnd() && isDecimal(peek())) {
                if (isUnicode()) {
                    fail(ErrorCode::InvalidOctalEscape);
                    return true;
                }
                m_index--;
                m_delegate.addPatternCharacter(readOctal(3));
                return true;
            }
            m_delegate.addPatternCharacter(0);
            return true;
        case '1': case '2': case '3': case '4': case '5': case '6': case '7': case '8': case '9': {
            uint32_t start = m_index;
            uint32_t number = readDecimal();
            // The limit decides between a reference and text. On the first pass the group count is
            // not known yet, so a number up to the caller's limit is taken as a reference; after
            // parse has lowered the limit, it is the real count.
            if (number <= m_backReferenceLimit) {
                m_maxBackReference = std::max(m_maxBackReference, number);
                m_delegate.addBackReference(number);
                return true;
            }
            if (isUnicode()) {
                fail(ErrorCode::InvalidBackreference);
                return true;
            }
            // The digits are read again as text. With no groups, \18 is character 1 followed by
            // the digit 8, and \81 is the digits 8 and 1.
            m_index = start;
            if (c >= '8') {
                m_index++;
                m_delegate.addPatternCharacter(c);
            } else {
                m_delegate.addPatternCharacter(readOctal(3));
            }
            return true;
        }
        case 'b':
        case 'B':
            m_index++;
            m_delegate.addWordBoundaryAssertion(c == 'B');
            // An assertion consumes no text, so the main loop must not let a quantifier follow:
            // \b* fails with NothingToRepeat.
            return false;
        case 'd': case 'D': case 's': case 'S': case 'w': case 'W':
            m_index++;
            // Upper-case letters lack bit 0x20 and ask for the inverted class.
            m_delegate.addBuiltInClass(builtInFor(c), (c & 0x20) == 0);
            return true;
        case 'f': case 'n': case 'r': case 't': case 'v':
            m_index++;
            m_delegate.addPatternCharacter(controlEscapeValue(c));
            return true;
        case 'c':
            m_index++;
            if (!atEnd() && isASCIILetter(peek())) {
                // Keeps the low five bits, so \cA and \ca both give 1.
                m_delegate.addPatternCharacter(m_pattern[m_index++] & 0x1F);
                return true;
            }
            if (isUnicode()) {
                fail(atEnd() ? ErrorCode::InvalidEscapedCharacter : ErrorCode::InvalidControlEscape);
                return true;
            }
            // Without a letter the backslash is a character of its own, and the index goes back so
            // that the c is read next as another.
            m_index--;
            m_delegate.addPatternCharacter('\\');
            return true;
        case 'x': {
            m_index++;
            std::optional<uint32_t> value = readHexDigits(2);
            if (value) {
                m_delegate.addPatternCharacter(*value);
                return true;
            }
            if (isUnicode()) {
                fail(ErrorCode::InvalidEscapedCharacter);
                return true;
            }
            // readHexDigits has not moved the index, so the units after the x are read as ordinary
            // text.
            m_delegate.addPatternCharacter('x');
            return true;
        }
        case 'u': {
            std::optional<uint32_t> value = readUnicodeEscape(isUnicode());
            if (failed())
                return true;
            // A null value without an error arises in legacy mode alone, where the escape is a
            // plain u.
            m_delegate.addPatternCharacter(value ? *value : 'u');
            return true;
        }
        case 'k':
            m_index++;
            namedReference();
            return true;
        case 'p':
        case 'P':
            if (isUnicode()) {
                std::optional<uint32_t> id = readPropertyEscape(c == 'P');
                if (id)
                    m_delegate.addBuiltInClass(*id, c == 'P');
                return true;
            }
            // In legacy mode p, like q below, has no special meaning and ends up as its own
            // letter.
            break;
        case 'q':
            if (isUnicode()) {
                fail(ErrorCode::InvalidEscapedCharacter);
                return true;
            }
            break;
        default:
            break;
        }
        m_index++;
        // In the Unicode modes an ASCII character may be escaped here only if it is a syntax
        // character: \a is an error there but the letter a in legacy mode.
        if (isUnicode() && c < 128 && !isSyntaxCharacter(c)) {
            fail(ErrorCode::InvalidEscapedCharacter);
            return true;
        }
        m_delegate.addPatternCharacter(c);
        return true;
    }

    // Folds case, so \d and \D share an id, and the caller passes the inversion separately.
    // Callers come here with the six class letters alone, which leaves w for the default.
    static uint32_t builtInFor(uint32_t letter)
    {
        switch (letter | 0x20) {
        case 'd':
            return DigitClassId;
        case 's':
            return SpaceClassId;
        default:
            return WordClassId;
        }
    }
    // Callers pass f, n, r, t or v, so the default stands for the vertical tab.
    static uint32_t controlEscapeValue(uint32_t letter)
    {
        switch (letter) {
        case 'f':
            return 0x0C;
        case 'n':
            return 0x0A;
        case 'r':
            return 0x0D;
        case 't':
            return 0x09;
        default:
            return 0x0B;
        }
    }

    // Classic classes (no v flag).

    void classicAddCharacter(ClassicState& state, uint32_t c, bool hyphenMayRange)
    {
        // An escaped hyphen comes with hyphenMayRange false: [a\-z] holds a, a hyphen and z, while
        // [a-z] is a range.
        bool hyphen = c == '-' && hyphenMayRange;
        switch (state.state) {
        case Empty:
            state.pending = c;
            state.state = PendingCharacter;
            return;
        case PendingCharacter:
            if (hyphen) {
                state.state = PendingCharacterHyphen;
                return;
            }
            // With another character right after it, the older one can no longer start a range and
            // is reported.
            m_delegate.addClassCharacter(state.pending);
            state.pending = c;
            return;
        case PendingCharacterHyphen:
            // Equal ends are accepted, so [a-a] holds a.
            if (c < state.pending) {
                fail(ErrorCode::ClassRangeOutOfOrder);
                return;
            }
            m_delegate.addClassRange(state.pending, c);
            // Nothing is pending after a range, so the second hyphen of [a-c-e] is a plain member:
            // the class holds a to c, a hyphen and e.
            state.state = Empty;
            return;
        case AfterClass:
            if (hyphen) {
                // A hyphen after a class such as \d is reported at once. The state merely
                // remembers it, so that the Unicode modes can refuse a member that follows.
                m_delegate.addClassCharacter('-');
                state.state = AfterClassHyphen;
                return;
            }
            state.pending = c;
            state.state = PendingCharacter;
            return;
        default: // AfterClassHyphen
            // Reached by the a of [\d-a], which is an error in the Unicode modes and a third plain
            // member in legacy mode.
            if (isUnicode()) {
                fail(ErrorCode::InvalidClassRange);
                return;
            }
            m_delegate.addClassCharacter(c);
            state.state = Empty;
            return;
        }
    }

    // Reports what was held back before the class itself. A class cannot be the end of a range, so
    // [a-\d] is an error in the Unicode modes, while legacy mode takes it as a, a hyphen and \d.
    void classicAddBuiltIn(ClassicState& state, uint32_t id, bool inverted)
    {
        switch (state.state) {
        case PendingCharacter:
            m_delegate.addClassCharacter(state.pending);
            break;
        case PendingCharacterHyphen:
            m_delegate.addClassCharacter(state.pending);
            m_delegate.addClassCharacter('-');
            if (isUnicode()) {
                fail(ErrorCode::InvalidClassRange);
                return;
            }
            m_delegate.addClassBuiltIn(id, inverted);
            state.state = Empty;
            return;
        case AfterClassHyphen:
            if (isUnicode()) {
                fail(ErrorCode::InvalidClassRange);
                return;
            }
            m_delegate.addClassBuiltIn(id, inverted);
            state.state = Empty;
            return;
        default:
            break;
        }
        m_delegate.addClassBuiltIn(id, inverted);
        state.state = AfterClass;
    }

    void parseClassicClass()
    {
        m_index++;
        bool inverted = peekIs('^');
        if (inverted)
            m_index++;
        m_delegate.beginCharacterClass(inverted);
        ClassicState state;
        while (!failed()) {
            if (atEnd()) {
                fail(ErrorCode::UnterminatedCharacterClass);
                return;
            }
            uint32_t c = peek();
            if (c == '\\') {
                parseEscapeInClass(state);
            } else if (c == ']') {
                // A ']' in first place closes the class as well, so [] is a class without members.
                m_index++;
                // Reports what is still held back: [a-] holds a and a hyphen. The hyphen of [\d-]
                // was reported when it was read.
                if (state.state == PendingCharacter || state.state == PendingCharacterHyphen)
                    m_delegate.addClassCharacter(state.pending);
                if (state.state == PendingCharacterHyphen)
                    m_delegate.addClassCharacter('-');
                m_delegate.endCharacterClass();
                return;
            } else {
                // The u flag joins a surrogate pair into one member; legacy mode takes its units
                // as two.
                classicAddCharacter(state, consumeCodePoint(m_mode == ParseMode::Unicode), true);
            }
        }
    }

    void parseEscapeInClass(ClassicState& state)
    {
        m_index++;
        if (atEnd()) {
            fail(ErrorCode::TrailingBackslash);
            return;
        }
        uint32_t c = peek();
        // An escaped character cannot act as the range hyphen but can be either end of a range, as
        // in [\x41-\x5A].
        auto character = [&](uint32_t value) { classicAddCharacter(state, value, false); };
        switch (c) {
        case '0':
            m_index++;
            if (!atEnd() && isDecimal(peek())) {
                if (isUnicode())
                    return fail(ErrorCode::InvalidOctalEscape);
                m_index--;
                return character(readOctal(3));
            }
            return character(0);
        case '1': case '2': case '3': case '4': case '5': case '6': case '7':
            if (isUnicode())
                return fail(ErrorCode::InvalidOctalEscape);
            return character(readOctal(3));
        case '8':
        case '9':
            if (isUnicode())
                return fail(ErrorCode::InvalidOctalEscape);
            m_index++;
            return character(c);
        case 'b':
            m_index++;
            // Inside a class \b is the backspace character and not an assertion.
            return character(0x08);
        case 'B':
        case 'k':
        case 'q':
            if (isUnicode())
                return fail(ErrorCode::InvalidEscapedCharacter);
            m_index++;
            // Counts like a \k outside a class: together with a named group the pattern is
            // refused.
            if (c == 'k')
                m_identityEscapeKSeen = true;
            return character(c);
        case 'd': case 'D': case 's': case 'S': case 'w': case 'W':
            m_index++;
            return classicAddBuiltIn(state, builtInFor(c), (c & 0x20) == 0);
        case 'p':
        case 'P':
            if (isUnicode()) {
                std::optional<uint32_t> id = readPropertyEscape(c == 'P');
                if (id)
                    classicAddBuiltIn(state, *id, c == 'P');
                return;
            }
            m_index++;
            return character(c);
        case 'c':
            m_index++;
            if (!atEnd() && isASCIILetter(peek()))
                return character(m_pattern[m_index++] & 0x1F);
            if (isUnicode())
                return fail(atEnd() ? ErrorCode::InvalidEscapedCharacter : ErrorCode::InvalidControlEscape);
            // Legacy classes also accept a digit or an underscore after \c, so \c1 is 0x31 & 0x1F
            // = 0x11.
            if (!atEnd() && (isDecimal(peek()) || peek() == '_'))
                return character(m_pattern[m_index++] & 0x1F);
            m_index--;
            return character('\\');
        case 'f': case 'n': case 'r': case 't': case 'v':
            m_index++;
            return character(controlEscapeValue(c));
        case 'u': {
            std::optional<uint32_t> value = readUnicodeEscape(isUnicode());
            if (failed())
                return;
            return character(value ? *value : 'u');
        }
        case 'x': {
            m_index++;
            std::optional<uint32_t> value = readHexDigits(2);
            if (value)
                return character(*value);
            if (isUnicode())
                return fail(ErrorCode::InvalidEscapedCharacter);
            return character('x');
        }
        // The hyphen needs a case of its own, because it is not a syntax character and the default
        // would refuse it in the Unicode mode.
        case '-':
            m_index++;
            return character('-');
        default:
            m_index++;
            if (isUnicode() && c < 128 && !isSyntaxCharacter(c))
                return fail(ErrorCode::InvalidEscapedCharacter);
            return character(c);
        }
    }

    // Class sets (the v flag).

    void setUnion(ClassSetState& set)
    {
        // The delegate hears of a union once per level, and an operation set earlier is left
        // unchanged.
        if (set.operation == ClassSetOperation::None) {
            set.operation = ClassSetOperation::Union;
            m_delegate.setClassSetOperation(ClassSetOperation::Union);
        }
    }
    // Under these two operations an operator must stand between operands, so callers refuse a
    // member that directly follows another.
    static bool inIntersectionOrSubtraction(const ClassSetState& set)
    {
        return set.operation == ClassSetOperation::Intersection || set.operation == ClassSetOperation::Subtraction;
    }
    // How an operand that may or may not contain strings changes the level's flag.
    static void combineStrings(ClassSetState& set, bool operandHasStrings)
    {
        // An intersection may hold strings only if both sides may, and a union if either may. A
        // subtraction keeps the answer of its left side, since it can only remove members.
        if (set.operation == ClassSetOperation::Intersection)
            set.mayContainStrings = set.mayContainStrings && operandHasStrings;
        else if (set.operation != ClassSetOperation::Subtraction)
            set.mayContainStrings = set.mayContainStrings || operandHasStrings;
    }

    void classSetAddCharacter(ClassSetState& set, uint32_t c)
    {
        // The mark is taken and cleared at once, so that it cannot affect a later character.
        bool escaped = set.escaped;
        set.escaped = false;
        // An escaped hyphen is a plain member: it never forms a range.
        bool hyphen = c == '-' && !escaped;
        switch (set.state) {
        case AfterRange:
            setUnion(set);
            if (hyphen)
                return fail(ErrorCode::InvalidClassSetCharacter);
            set.pending = c;
            set.state = PendingCharacter;
            return;
        case Empty:
        case AfterOperator:
            // Unlike a classic class, a set refuses a bare hyphen in first place: [-a] is an
            // error, [\-a] is not.
            if (hyphen)
                return fail(ErrorCode::InvalidClassSetCharacter);
            // A lone character operand of an intersection holds no strings.
            combineStrings(set, false);
            set.pending = c;
            set.state = PendingCharacter;
            return;
        case PendingCharacter:
            // In [a--bc] the c follows the b without an operator and is refused here.
            if (inIntersectionOrSubtraction(set))
                return fail(ErrorCode::InvalidClassSetOperation);
            if (hyphen) {
                set.state = PendingCharacterHyphen;
                return;
            }
            m_delegate.addClassCharacter(set.pending);
            setUnion(set);
            set.pending = c;
            return;
        case PendingCharacterHyphen:
            if (c < set.pending)
                return fail(ErrorCode::ClassRangeOutOfOrder);
            m_delegate.addClassRange(set.pending, c);
            // A range turns the level into a union, so [a-z--b] is refused when the operator
            // comes. As a nested set, in [[a-z]--b], the range can be an operand.
            setUnion(set);
            set.state = AfterRange;
            return;
        case AfterClass:
            if (inIntersectionOrSubtraction(set)) {
                set.state = Empty;
                set.escaped = escaped;
                return classSetAddCharacter(set, c);
            }
            if (hyphen) {
                m_delegate.addClassCharacter('-');
                set.state = AfterClassHyphen;
                return;
            }
            setUnion(set);
            set.pending = c;
            set.state = PendingCharacter;
            return;
        case AfterClassHyphen:
            return fail(ErrorCode::InvalidClassRange);
        default: // AfterOperand
            // Reached after a nested set or a \q{...}, neither of which can start a range.
            if (hyphen || inIntersectionOrSubtraction(set))
                return fail(ErrorCode::InvalidClassSetOperation);
            setUnion(set);
            set.pending = c;
            set.state = PendingCharacter;
            return;
        }
    }

    void classSetAddBuiltIn(ClassSetState& set, uint32_t id, bool inverted)
    {
        switch (set.state) {
        case PendingCharacter:
            if (inIntersectionOrSubtraction(set))
                return fail(ErrorCode::InvalidClassSetOperation);
            m_delegate.addClassCharacter(set.pending);
            setUnion(set);
            break;
        case AfterRange:
            setUnion(set);
            break;
        case AfterOperand:
            if (inIntersectionOrSubtraction(set))
                fail(ErrorCode::InvalidClassSetOperation);
            break;
        case PendingCharacterHyphen:
            m_delegate.addClassCharacter(set.pending);
            m_delegate.addClassCharacter('-');
            return fail(ErrorCode::InvalidClassRange);
        case AfterClassHyphen:
            return fail(ErrorCode::InvalidClassRange);
        default:
            break;
        }
        combineStrings(set, characterClassMayContainStrings(id));
        m_delegate.addClassBuiltIn(id, inverted);
        set.state = AfterClass;
    }

    // Parses a set and its nested sets in one loop: set describes the innermost open level, and
    // saved holds those around it. The order of the tests matters. Operators come before single
    // characters, so that && and -- are not taken for members, and brackets and escapes come
    // before the test that refuses bare syntax characters.
    void parseClassSet()
    {
        m_index++;
        ClassSetState set;
        set.inverted = peekIs('^');
        if (set.inverted)
            m_index++;
        m_delegate.beginCharacterClass(set.inverted);
        std::vector<SavedClassLevel> saved;
        while (!failed()) {
            if (atEnd())
                return fail(ErrorCode::UnterminatedCharacterClass);
            uint32_t c = peek();
            if ((c == '&' || c == '-') && m_index + 1 < m_length && m_pattern[m_index + 1] == c) {
                m_index += 2;
                // A third equal sign, as in a&&&b, is refused.
                if (atEnd() || peek() == c)
                    return fail(ErrorCode::InvalidClassSetCharacter);
                ClassSetOperation operation = c == '&' ? ClassSetOperation::Intersection : ClassSetOperation::Subtraction;
                if (set.state == PendingCharacterHyphen)
                    return fail(ErrorCode::InvalidClassSetCharacter);
                // An operator needs a left operand, and one level keeps to one operation: [ab&&c]
                // and [a&&b--c] are both errors.
                if (set.state == Empty || (set.operation != ClassSetOperation::None && set.operation != operation))
                    return fail(ErrorCode::InvalidClassSetOperation);
                if (set.state == AfterOperator)
                    return fail(ErrorCode::InvalidClassSetCharacter);
                // The left operand is still held back and must be reported before the operation.
                if (set.state == PendingCharacter)
                    m_delegate.addClassCharacter(set.pending);
                // Told once per level, so [a&&b&&c] makes a single call.
                if (set.operation == ClassSetOperation::None)
                    m_delegate.setClassSetOperation(operation);
                set.operation = operation;
                set.state = AfterOperator;
                continue;
            }
            if (c == '[') {
                m_index++;
                bool nestedInverted = peekIs('^');
                if (nestedInverted)
                    m_index++;
                if (set.state == PendingCharacterHyphen)
                    return fail(ErrorCode::InvalidClassSetCharacter);
                if (set.state == PendingCharacter) {
                    if (inIntersectionOrSubtraction(set))
                        return fail(ErrorCode::InvalidClassSetOperation);
                    m_delegate.addClassCharacter(set.pending);
                    setUnion(set);
                } else if (set.state == AfterOperand || set.state == AfterClass || set.state == AfterRange) {
                    if (inIntersectionOrSubtraction(set))
                        return fail(ErrorCode::InvalidClassSetOperation);
                    setUnion(set);
                } else if (set.state == AfterClassHyphen) {
                    return fail(ErrorCode::InvalidClassRange);
                }
                m_delegate.beginNestedClass();
                saved.push_back({ set.operation, set.mayContainStrings, set.inverted });
                set.operation = ClassSetOperation::None;
                set.mayContainStrings = false;
                set.inverted = nestedInverted;
                set.state = Empty;
                continue;
            }
            if (c == '\\') {
                // An escape begins a new operand, which in an intersection or a subtraction has to
                // come right after an operator.
                if (set.state != Empty && set.state != AfterOperator && inIntersectionOrSubtraction(set))
                    return fail(ErrorCode::InvalidClassSetOperation);
                // The pending character is reported now, so the escape starts from Empty. A
                // pending hyphen is left as it is, so that [a-\x7A] still forms a range.
                if (set.state == PendingCharacter) {
                    m_delegate.addClassCharacter(set.pending);
                    setUnion(set);
                    set.state = Empty;
                }
                set.escaped = true;
                int result = parseEscapeInClassSet(set);
                set.escaped = false;
                // A \q{...} leaves the flag and the state to be set here, while characters and
                // classes have already set their own.
                if (result >= 3) {
                    combineStrings(set, result == 4);
                    set.state = AfterOperand;
                }
                continue;
            }
            if (c == ']') {
                m_index++;
                if (set.state == PendingCharacter) {
                    m_delegate.addClassCharacter(set.pending);
                    set.state = Empty;
                }
                // The flag is final only at the closing bracket, when all members of the level are
                // known; each level is tested with its own inversion.
                if (set.inverted && set.mayContainStrings)
                    return fail(ErrorCode::NegatedClassSetWithStrings);
                // A hyphen must end a range, and an operator needs a right operand.
                if (set.state == PendingCharacterHyphen || set.state == AfterOperator)
                    return fail(ErrorCode::InvalidClassSetCharacter);
                if (saved.empty()) {
                    m_delegate.endCharacterClass();
                    return;
                }
                // Saved before the outer level's values replace it.
                bool nestedStrings = set.mayContainStrings;
                m_delegate.endNestedClass(set.inverted);
                set.operation = saved.back().operation;
                set.mayContainStrings = saved.back().mayContainStrings;
                set.inverted = saved.back().inverted;
                saved.pop_back();
                set.state = AfterOperand;
                // Must follow the restoring of the outer operation, which it reads. In
                // [^a&&[\q{bc}]] the left side holds no strings, so the flag stays false and the
                // inversion is accepted.
                combineStrings(set, nestedStrings);
                continue;
            }
            c = consumeCodePoint(true);
            // Bare parentheses, braces, slashes and bars are refused; the square brackets were
            // handled above.
            if (c < 128 && isClassSetSyntaxCharacter(c))
                return fail(ErrorCode::InvalidClassSetCharacter);
            // The first sign is already consumed, so it is compared with the next unit: !! is
            // refused while !a is two members.
            if (c < 128 && !atEnd() && peek() == c && isReservedDoublePunctuator(c))
                return fail(ErrorCode::InvalidClassSetOperation);
            classSetAddCharacter(set, c);
        }
    }

    // Index at '\' in a class set: 0 on error, 1 for a character or class,
    // 3 for a string disjunction of single code points, 4 when it holds strings.
    int parseEscapeInClassSet(ClassSetState& set)
    {
        m_index++;
        if (atEnd()) {
            fail(ErrorCode::TrailingBackslash);
            return 0;
        }
        uint32_t c = peek();
        if (c == 'q') {
            m_index++;
            if (!peekIs('{')) {
                fail(ErrorCode::InvalidEscapedCharacter);
                return 0;
            }
            // A string list cannot be the end of a range.
            if (set.state == PendingCharacterHyphen || set.state == AfterClassHyphen) {
                fail(set.state == AfterClassHyphen ? ErrorCode::InvalidClassRange : ErrorCode::InvalidClassSetCharacter);
                return 0;
            }
            // Operands side by side form a union. parseClassSet has already refused them under an
            // intersection or a subtraction.
            if (set.state == AfterOperand || set.state == AfterClass || set.state == AfterRange)
                setUnion(set);
            bool strings = parseQuotedStrings();
            return failed() ? 0 : (strings ? 4 : 3);
        }
        if (c == 'd' || c == 'D' || c == 's' || c == 'S' || c == 'w' || c == 'W') {
            m_index++;
            classSetAddBuiltIn(set, builtInFor(c), (c & 0x20) == 0);
            return failed() ? 0 : 1;
        }
        if (c == 'p' || c == 'P') {
            std::optional<uint32_t> id = readPropertyEscape(c == 'P');
            if (!id)
                return 0;
            classSetAddBuiltIn(set, *id, c == 'P');
            return failed() ? 0 : 1;
        }
        std::optional<uint32_t> value = readCharacterEscapeInClassSet(false);
        if (!value)
            return 0;
        classSetAddCharacter(set, *value);
        return failed() ? 0 : 1;
    }

    // The character escapes shared by class sets and \q{...} (index after
    // the backslash). inQuotedString: \d and kin are their letters, and \p,
    // \P, \q are errors.
    std::optional<uint32_t> readCharacterEscapeInClassSet(bool inQuotedString)
    {
        uint32_t c = peek();
        switch (c) {
        case '0':
            m_index++;
            // Leaving the switch leads to the octal error at its end, because a set has neither
            // octal escapes nor back references. The digits 1 to 9 take the same way.
            if (!atEnd() && isDecimal(peek()))
                break;
            return 0;
        case '1': case '2': case '3': case '4': case '5': case '6': case '7': case '8': case '9':
            break;
        case 'b':
            m_index++;
            return 0x08;
        case 'd': case 'D': case 's': case 'S': case 'w': case 'W':
            m_index++;
            return c;
        case 'c':
            m_index++;
            if (!atEnd() && isASCIILetter(peek()))
                return m_pattern[m_index++] & 0x1F;
            fail(atEnd() ? ErrorCode::InvalidEscapedCharacter : ErrorCode::InvalidControlEscape);
            return std::nullopt;
        case 'f': case 'n': case 'r': case 't': case 'v':
            m_index++;
            return controlEscapeValue(c);
        case 'u':
            return readUnicodeEscape(true);
        case 'x': {
            m_index++;
            std::optional<uint32_t> value = readHexDigits(2);
            if (!value)
                fail(ErrorCode::InvalidEscapedCharacter);
            return value;
        }
        default:
            m_index++;
            // Besides the syntax characters, punctuation such as & and - may be escaped here.
            if (c < 128 && !isClassSetIdentityEscape(c)) {
                fail(ErrorCode::InvalidEscapedCharacter);
                return std::nullopt;
            }
            return c;
        }
        (void)inQuotedString;
        fail(ErrorCode::InvalidOctalEscape);
        return std::nullopt;
    }

    // Index at the '{' of \q{. True when a string of other than one code
    // point (the empty string included) was read.
    bool parseQuotedStrings()
    {
        m_index++;
        // Starts with one empty string, which characters extend; a bar begins another. So \q{}
        // gives one empty string, and \q{a|bc} gives a and bc.
        std::vector<std::u32string> strings(1);
        bool containsStrings = false;
        while (!failed()) {
            if (atEnd()) {
                fail(ErrorCode::UnterminatedClassStringDisjunction);
                break;
            }
            uint32_t c = peek();
            if (c == '|' || c == '}') {
                m_index++;
                // Tests the string just finished. One that is not a single code point marks the
                // whole list, so the result is true for \q{a|bc} and false for \q{a|b}.
                containsStrings |= strings.back().size() != 1;
                if (c == '}') {
                    // The strings are handed over at the closing brace, so after an error the
                    // delegate has received no partial list.
                    m_delegate.addClassStrings(strings);
                    break;
                }
                strings.emplace_back();
                continue;
            }
            if (c == '\\') {
                m_index++;
                if (atEnd()) {
                    fail(ErrorCode::TrailingBackslash);
                    break;
                }
                uint32_t next = peek();
                if (next == 'p' || next == 'P' || next == 'q' || next == 'B' || next == 'k') {
                    fail(ErrorCode::InvalidEscapedCharacter);
                    break;
                }
                std::optional<uint32_t> value = readCharacterEscapeInClassSet(true);
                if (value)
                    strings.back().push_back(*value);
                continue;
            }
            // A hyphen has to be escaped here, as there are no ranges between the braces.
            if (c == '-') {
                fail(ErrorCode::InvalidClassSetCharacter);
                break;
            }
            c = consumeCodePoint(true);
            if (c < 128 && isClassSetSyntaxCharacter(c)) {
                fail(ErrorCode::InvalidClassSetCharacter);
                break;
            }
            if (c < 128 && !atEnd() && peek() == c && (isReservedDoublePunctuator(c))) {
                fail(ErrorCode::InvalidClassSetOperation);
                break;
            }
            strings.back().push_back(c);
        }
        return containsStrings;
    }

    // Held by reference, as the pattern is by pointer, so both must outlive the parser.
    Delegate& m_delegate;
    ErrorCode m_error { ErrorCode::NoError };
    const CharType* m_pattern;
    uint32_t m_length;
    // The one read position. Helpers advance it, and put it back where a reading is given up and
    // the same units are read another way.
    uint32_t m_index { 0 };
    ParseMode m_mode;
    // Lowered to the group count before a second pass that turns large references into text.
    uint32_t m_backReferenceLimit;
    uint32_t m_groupCount { 0 };
    uint32_t m_maxBackReference { 0 };
    bool m_forwardReferencesAllowed;
    bool m_identityEscapeKSeen { false };
    std::vector<OpenParenthesis> m_parentheses;
    bool m_nestingReserved { false };
    // At most one serial per unit of the pattern, so 31 bits hold them.
    uint32_t m_serial { 1 };
    uint32_t m_topLastBarSerial { 0 };
    // Group names seen so far, with the serial of the last group of each.
    std::vector<uint32_t> m_nameSlots;
    // One entry for each distinct name; slots refer to it by index.
    std::vector<NameEntry> m_nameEntries;
    // The base-two logarithm of the number of slots, 0 until addName sizes the table. reset leaves
    // it alone, as it leaves the slots' number.
    unsigned m_nameTableBits { 0 };
    // The units of the name read last, and of kept names written with escapes.
    std::u16string m_nameUnits;
    std::u16string m_nameArena;
    // Looked up by parse after the first pass, against the finished name table.
    std::vector<ForwardName> m_forwardNames;
};

template<typename Delegate, typename CharType>
ErrorCode parsePattern(Delegate& delegate, const CharType* pattern, uint32_t length, ParseMode mode,
    uint32_t backReferenceLimit, bool forwardReferencesAllowed)
{
    // The parser lives for this call alone; what it read remains with the delegate.
    return Parser<Delegate, CharType>(delegate, pattern, length, mode, backReferenceLimit, forwardReferencesAllowed).parse();
}

} // namespace Grex
} // namespace RUZ
