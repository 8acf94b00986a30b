// The selector grammar: selector lists into the stored right-to-left form.
// Errors are collected in the parser's selector error flag and fail the
// whole list at its end.
#include "core/css/parser/CSSParser.h"
#include "core/css/selectors/CSSSelector.h"
#include "core/util/AtomicString.h"
#include "platform/text/String.h"

#include <tsl/robin_map.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <string>

namespace Quendril {

// The interned universal, type, id and class selectors of one parser,
// keyed by the header and the name's pointer.
class CSSSelectorInternTable : public Collected {
public:
    // Both fields take part in equality, and the name is compared by pointer rather than by text.
    // Names must therefore be interned strings before they come here: two separate strings with
    // the same letters would count as different keys.
    struct Key {
        // Comes from headerFor(kind), so "#a" and ".a", which share one name pointer, still get
        // separate entries.
        uint16_t header;
        String* name;
        bool operator==(const Key& other) const { return header == other.header && name == other.name; }
    };
    struct KeyHash {
        size_t operator()(const Key& key) const
        {
            // The header goes into the top 16 bits, away from the varying low bits of the pointer.
            // Overlap would do no harm to correctness, since operator== still compares both fields
            // in full.
            uint64_t value = reinterpret_cast<uintptr_t>(key.name) ^ (static_cast<uint64_t>(key.header) << 48);
            // The shifts and the multiplication carry the high bits down. The map picks a bucket
            // from the low bits of the hash, and without this step aligned pointers would share
            // their low zeros and the header would hardly count.
            value ^= value >> 33;
            value *= 0xff51afd7ed558ccdull;
            value ^= value >> 33;
            return static_cast<size_t>(value);
        }
    };
    using Map = tsl::robin_map<Key, CSSSimpleSelector*, KeyHash, std::equal_to<Key>,
        GCAllocator<std::pair<Key, CSSSimpleSelector*>>>;

    // A load factor of one half spends memory on empty buckets to keep probe sequences short.
    CSSSelectorInternTable() { m_map.max_load_factor(0.5f); }
    Map m_map;
};

// Returns the same object for the same kind and name, so the result is shared by each list that
// uses it and must not be changed for one of them. What differs from use to use, such as the
// relation to the neighbour, is kept in the CSSSelectorListItem instead. The name has to be an
// atom, because the lookup goes by pointer.
CSSSimpleSelector* CSSParser::internSimpleSelector(CSSSimpleSelector::Kind kind, String* name)
{
    // The table is made on first use, so a parser that interns no selector never allocates one.
    if (!m_simpleSelectors)
        m_simpleSelectors = new CSSSelectorInternTable();
    CSSSelectorInternTable::Key key { CSSSimpleSelector::headerFor(kind), name };
    auto found = m_simpleSelectors->m_map.find(key);
    if (found != m_simpleSelectors->m_map.end())
        return found->second;
    CSSSimpleSelector* selector = CSSSimpleSelector::create(kind, AtomicString(name));
    m_simpleSelectors->m_map.emplace(key, selector);
    return selector;
}

namespace {

using Relation = CSSSelectorListItem::RelationType;

// A null token gives false, so callers can pass the result of current() or advance() without a
// check.
bool isDelimiter(const CSSToken* token, char32_t c)
{
    return token && token->isDelimiter(c);
}

// Lower-casing and interning happen in one step, so "DIV" and "div" end up as one pointer and
// hence one entry in the intern table.
String* lowerAtom(const CSSTokenString& text)
{
    return text.toLowerCaseAtomicString(AtomicStringTable::current());
}

// A float from a number token as an int, saturated to the 32-bit range
// less its lowest value (so that it can be negated).
int32_t toSaturatedInt(double value)
{
    // NaN has to go first: it fails both range comparisons below and would reach the cast, which
    // is undefined for it.
    if (std::isnan(value))
        return 0;
    if (value >= INT_MAX)
        return INT_MAX;
    // The lower bound is -INT_MAX, not INT_MIN, because parseAnPlusB negates results. For example
    // -3e9 becomes -2147483647, whose negation still fits.
    if (value <= -INT_MAX)
        return -INT_MAX;
    return static_cast<int32_t>(value);
}

// The expected value of an attribute selector from its token: an
// identifier, or a string without its quotes (escapes are resolved already).
String* attributeSelectorValue(const CSSToken& token)
{
    const CSSTokenString& text = token.text();
    // An identifier uses its whole text. For a string token, stringValueRange narrows the range to
    // what lies between the quotes.
    size_t start = 0;
    size_t end = text.length();
    if (token.type() == CSSToken::StringToken)
        token.stringValueRange(start, end);
    std::u32string value;
    for (size_t i = start; i < end; ++i)
        value.push_back(text[i]);
    return String::fromUTF32StdString(value);
}

// Recursive descent over the parser's current token. A parse method expects its first token to be
// current and, on success, normally leaves the token after its last one current. parseAnPlusB and
// parseAttributeCaseFlag instead stop on their last token, and their callers advance past it.
// After a failure the position is unspecified, which is fine because the whole list is dropped.
class SelectorGrammar {
public:
    explicit SelectorGrammar(CSSParser& parser)
        : m_parser(parser)
    {
    }

    // Fails at once when a selector is empty, as in ",a" or "a,,b". Errors recorded in the flag
    // are looked at only after the last comma, so out can already hold lists when this returns
    // false; parseSelectorList clears them.
    bool parseComplexSelectorList(CSSSelectorVector& out)
    {
        CSSSelectorList* list = new CSSSelectorList();
        parseComplexSelector(*list);
        if (list->isEmpty())
            return false;
        out.push_back(list);
        while (isDelimiter(current(), ',')) {
            CSSToken* token = m_parser.advance(false);
            while (isTokenOfType(token, CSSToken::WhitespaceToken) || isTokenOfType(token, CSSToken::CommentDelimiterToken))
                token = m_parser.advance(false);
            list = new CSSSelectorList();
            parseComplexSelector(*list);
            if (list->isEmpty())
                return false;
            out.push_back(list);
        }
        return !m_parser.selectorError();
    }

    // A compound into list; pseudoElement tells whether it holds one.
    void parseCompoundSelector(CSSSelectorList& list, bool& pseudoElement)
    {
        // Set before any return, since callers pass an uninitialised variable.
        pseudoElement = false;
        CSSSelectorItemVector compound;
        String* typeName = parseTypeName();
        bool hostSeen = false;
        // Without a type name the compound has to open with a subclass selector. If there is none,
        // list stays empty, which is how callers learn that no compound starts here.
        if (!typeName) {
            CSSSimpleSelector* first = parseSubclassSelector();
            if (!first)
                return;
            compound.push_back(item(first, CSSSelectorListItem::kSubSelector));
            pseudoElement = first->kind() == CSSSimpleSelector::kPseudoElement;
        }
        while (CSSSimpleSelector* selector = parseSubclassSelector()) {
            // Nothing may follow a pseudo-element within its compound, so "a::before.b" is an
            // error. The flag describes the selector read before this one, so it must be tested
            // before it is updated below.
            if (pseudoElement) {
                m_parser.setSelectorError(true);
                break;
            }
            hostSeen |= selector->isHostPseudoClass();
            pseudoElement = selector->kind() == CSSSimpleSelector::kPseudoElement;
            compound.push_back(item(selector, CSSSelectorListItem::kSubSelector));
        }
        // The type is added after the loop because whether "*" is needed depends on the rest.
        // "*.a" is stored as just ".a", while a lone "*" is kept so that the compound is not
        // empty, and "*" is also kept next to a host pseudo-class.
        if (typeName) {
            bool universal = typeName->length() == 1 && typeName->charAt(0) == '*';
            if (!universal || compound.empty() || hostSeen) {
                CSSSimpleSelector* type = m_parser.internSimpleSelector(
                    universal ? CSSSimpleSelector::kUniversal : CSSSimpleSelector::kTag, typeName);
                // The type goes in front although it is handled last, so "a.b" is stored as a,
                // then .b.
                compound.insert(compound.begin(), item(type, CSSSelectorListItem::kSubSelector));
            }
        }
        if (compound.empty())
            return;
        // The last item carries the link to whatever lies to the left of the compound. kEnd means
        // nothing does; parseComplexSelector overwrites it when there is another compound on that
        // side.
        compound.back().setRelation(CSSSelectorListItem::kEnd);
        list.items().insert(list.items().end(), compound.begin(), compound.end());
    }

private:
    CSSToken* current() const { return m_parser.currentToken(); }

    static CSSSelectorListItem item(CSSSimpleSelector* selector, Relation relation)
    {
        CSSSelectorListItem result;
        result.selector = selector;
        result.setRelation(relation);
        return result;
    }

    // For "a.b > c" the compounds are [a .b] and [c]. The relation kChild goes on the last item of
    // [c], and joining in reverse gives c (kChild), a (kSubSelector), .b (kEnd). Within a compound
    // the order stays as written; only the compounds are reversed.
    void parseComplexSelector(CSSSelectorList& list)
    {
        CSSToken* token = current();
        while (isTokenOfType(token, CSSToken::WhitespaceToken) || isTokenOfType(token, CSSToken::CommentDelimiterToken))
            token = m_parser.advance(false);
        // Compounds are read left to right and stored right to left: keep
        // them apart and join them once at the end.
        std::vector<CSSSelectorList*, GCAllocator<CSSSelectorList*>> compounds;
        CSSSelectorList* first = new CSSSelectorList();
        bool pseudoElement;
        parseCompoundSelector(*first, pseudoElement);
        // An empty list and the error flag are both checked by the caller, so whatever was read is
        // simply handed over.
        if (first->isEmpty() || m_parser.selectorError()) {
            list = std::move(*first);
            return;
        }
        compounds.push_back(first);
        while (true) {
            // Trailing whitespace, as in "a {", is read here as a descendant combinator. It is
            // dropped when no compound follows, because the relation is only stored once next is
            // known to hold something.
            Relation relation = parseCombinator();
            CSSSelectorList* next = new CSSSelectorList();
            bool nextPseudoElement;
            parseCompoundSelector(*next, nextPseudoElement);
            if (next->isEmpty())
                break;
            // pseudoElement still describes the compound to the left, so "a::before b" is an error
            // while "a b::before" is allowed.
            if (pseudoElement) {
                m_parser.setSelectorError(true);
                break;
            }
            // Replaces the kEnd set by parseCompoundSelector, so only the leftmost compound,
            // stored last, keeps it.
            next->items().back().setRelation(relation);
            compounds.push_back(next);
            pseudoElement = nextPseudoElement;
            if (m_parser.selectorError())
                break;
        }
        size_t total = 0;
        for (CSSSelectorList* compound : compounds)
            total += compound->size();
        list.items().reserve(total);
        // The test decrements i before the body uses it, so the loop visits size - 1 down to 0
        // without the unsigned index wrapping inside the body.
        for (size_t i = compounds.size(); i-- > 0;)
            list.items().insert(list.items().end(), compounds[i]->items().begin(), compounds[i]->items().end());
    }

    // kSubSelector as a result means that neither whitespace nor a combinator was found.
    Relation parseCombinator()
    {
        Relation relation = CSSSelectorListItem::kSubSelector;
        CSSToken* token = current();
        if (isTokenOfType(token, CSSToken::WhitespaceToken)) {
            token = m_parser.advance(true);
            // Only provisional: in "a > b" the space suggests a descendant, then the ">" behind it
            // turns the relation into kChild.
            relation = CSSSelectorListItem::kDescendant;
        }
        if (isDelimiter(token, '>'))
            relation = CSSSelectorListItem::kChild;
        else if (isDelimiter(token, '+'))
            relation = CSSSelectorListItem::kDirectAdjacent;
        else if (isDelimiter(token, '~'))
            relation = CSSSelectorListItem::kIndirectAdjacent;
        else
            return relation;
        m_parser.advance(true);
        return relation;
    }

    // The lower-cased type name ("*" for the universal selector), or null.
    String* parseTypeName()
    {
        CSSToken* token = current();
        if (isTokenOfType(token, CSSToken::IdentToken)) {
            String* name = lowerAtom(token->text());
            m_parser.advance(false);
            return name;
        }
        if (isDelimiter(token, '*')) {
            m_parser.advance(false);
            // parseCompoundSelector recognises the universal selector by this one-character text,
            // so it needs no separate return value.
            return AtomicString::createAtomicString("*", 1);
        }
        if (isDelimiter(token, '|')) {
            // A name in the empty namespace: the name token stays current,
            // so the next compound reads it again.
            token = m_parser.advance(true);
            if (isTokenOfType(token, CSSToken::IdentToken))
                return lowerAtom(token->text());
            if (isDelimiter(token, '*'))
                return AtomicString::createAtomicString("*", 1);
        }
        return nullptr;
    }

    // Null has two meanings. If the current token starts no subclass selector, nothing is consumed
    // and no error is set, which ends a compound normally. If one was started and failed, the
    // error flag is set as well.
    CSSSimpleSelector* parseSubclassSelector()
    {
        CSSToken* token = current();
        if (!isTokenOfType(token, CSSToken::DelimiterToken))
            return nullptr;
        CSSSimpleSelector* selector;
        switch (token->codePoint()) {
        case '#':
            selector = parseNamedSelector(CSSSimpleSelector::kId);
            break;
        case '.':
            selector = parseNamedSelector(CSSSimpleSelector::kClass);
            break;
        case '[':
            selector = parseAttributeSelector();
            break;
        case ':':
            selector = parsePseudoSelector();
            break;
        default:
            return nullptr;
        }
        if (!selector)
            m_parser.setSelectorError(true);
        return selector;
    }

    // "#name" or ".name"; the name keeps its case.
    CSSSimpleSelector* parseNamedSelector(CSSSimpleSelector::Kind kind)
    {
        // Whitespace is not skipped here, so the name must follow directly: "# a" and ". a" fail.
        CSSToken* token = m_parser.advance(false);
        if (!isTokenOfType(token, CSSToken::IdentToken))
            return nullptr;
        String* name = token->text().toAtomicString(AtomicStringTable::current());
        m_parser.advance(false);
        return m_parser.internSimpleSelector(kind, name);
    }

    // The name goes through parseTypeName and so is lower-cased, whereas the value keeps its case.
    CSSSimpleSelector* parseAttributeSelector()
    {
        m_parser.advance(true);
        String* name = parseTypeName();
        if (!name)
            return nullptr;
        CSSToken* token = current();
        if (isTokenOfType(token, CSSToken::WhitespaceToken))
            token = m_parser.advance(true);
        // The form without a value, "[name]", matches on presence alone, so the value and the case
        // argument are only placeholders.
        if (isDelimiter(token, ']')) {
            m_parser.advance(false);
            return new CSSAttributeSelector(CSSSimpleSelector::kAttributeSet, name, String::emptyString, true);
        }
        CSSSimpleSelector::Kind kind = CSSSimpleSelector::kAttributeExact;
        // A missing token is treated as end of input, which falls into the default branch and sets
        // the error. For "=" the default kind, kAttributeExact, already holds.
        switch (token ? token->type() : CSSToken::EndOfInputToken) {
        case CSSToken::IncludeMatchToken:
            kind = CSSSimpleSelector::kAttributeList;
            break;
        case CSSToken::DashMatchToken:
            kind = CSSSimpleSelector::kAttributeHyphen;
            break;
        case CSSToken::PrefixMatchToken:
            kind = CSSSimpleSelector::kAttributeBegin;
            break;
        case CSSToken::SuffixMatchToken:
            kind = CSSSimpleSelector::kAttributeEnd;
            break;
        case CSSToken::SubstringMatchToken:
            kind = CSSSimpleSelector::kAttributeContain;
            break;
        default:
            if (!isDelimiter(token, '='))
                m_parser.setSelectorError(true);
            break;
        }
        token = m_parser.advance(true);
        if (!isTokenOfType(token, CSSToken::StringToken) && !isTokenOfType(token, CSSToken::IdentToken))
            return nullptr;
        String* value = attributeSelectorValue(*token);
        // Must run while the value token is current, since it peeks at what follows. It leaves
        // either the value or the flag current, so the advance below should land on "]" in both
        // cases.
        bool caseSensitive = parseAttributeCaseFlag();
        token = m_parser.advance(true, false);
        if (!isDelimiter(token, ']'))
            return nullptr;
        m_parser.advance(false);
        return new CSSAttributeSelector(kind, name, value, caseSensitive);
    }

    // Returns whether the comparison is case-sensitive: true for [a=b], false for [a=b i]. The
    // next token is only peeked at, so that "]" is left for the caller when there is no flag.
    bool parseAttributeCaseFlag()
    {
        CSSTokenRef next(m_parser.peekToken(true, true));
        if (next->type() != CSSToken::IdentToken)
            return true;
        CSSToken* flag = m_parser.advance(true);
        if (flag->text().equalsIgnoringASCIICase("i"))
            return false;
        m_parser.setSelectorError(true);
        return true;
    }

    CSSSimpleSelector* parsePseudoSelector()
    {
        CSSToken* token = m_parser.advance(false);
        // The kind as written, by one colon or two. It is only handed to the constructor; the code
        // below decides by the id looked up from the name.
        CSSSimpleSelector::Kind written = CSSSimpleSelector::kPseudoClass;
        if (isDelimiter(token, ':')) {
            written = CSSSimpleSelector::kPseudoElement;
            token = m_parser.advance(false);
        }
        bool function = isTokenOfType(token, CSSToken::FunctionToken);
        if (!function && !isTokenOfType(token, CSSToken::IdentToken))
            return nullptr;
        const CSSTokenString& text = token->text();
        if (!function) {
            // An identifier can contain "(" only through an escape. Refusing it keeps such a name
            // from ever reaching the name lookup as if it were a function.
            for (size_t i = 0; i < text.length(); ++i) {
                if (text[i] == '(')
                    return nullptr;
            }
        }
        CSSPseudoSelector* pseudo = new CSSPseudoSelector(written);
        pseudo->setPseudoName(AtomicString(lowerAtom(text)));
        uint32_t id = pseudo->pseudoType();
        // Zero stands for a name that is not known. Returning null makes parseSubclassSelector set
        // the error, so one unknown pseudo fails the whole list.
        if (!id)
            return nullptr;
        if (!function) {
            m_parser.advance(false);
            return pseudo;
        }
        // Steps to the first token of the argument, which parseSelectorArgument and parseAnPlusB
        // both expect to be current.
        token = m_parser.advance(true);
        switch (id) {
        case CSSSimpleSelector::kPseudoNot:
        case CSSSimpleSelector::kPseudoHostFunction:
            return parseSelectorArgument(pseudo) ? pseudo : nullptr;
        case CSSSimpleSelector::kPseudoLang:
        case CSSSimpleSelector::kPseudoDir:
            if (!isTokenOfType(token, CSSToken::IdentToken))
                return nullptr;
            pseudo->setArgumentText(token->text().toString());
            return closeArgument(m_parser.advance(true)) ? pseudo : nullptr;
        default:
            break;
        }
        // Relies on the An+B pseudo-classes being contiguous in the enumeration. A value inserted
        // between these two ends would have its argument parsed as An+B.
        if (id >= CSSSimpleSelector::kPseudoNthChild && id <= CSSSimpleSelector::kPseudoNthOfType) {
            int32_t a, b;
            // The order matters: parseAnPlusB stops on its last token, and only then does the
            // advance move to the expected ")". The short circuit prevents that advance after a
            // failure.
            if (!parseAnPlusB(a, b) || !closeArgument(m_parser.advance(true)))
                return nullptr;
            pseudo->setAnPlusB(a, b);
            return pseudo;
        }
        return nullptr;
    }

    // At ")": steps over it.
    bool closeArgument(CSSToken* token)
    {
        if (!isDelimiter(token, ')'))
            return false;
        m_parser.advance(false);
        return true;
    }

    // The one simple selector of :not( and :host(. A selector argument
    // cannot itself hold one, so a nested :not( or :host( fails at once
    // rather than descending (which would let deep input exhaust the stack).
    bool parseSelectorArgument(CSSPseudoSelector* pseudo)
    {
        if (m_inArgument)
            return false;
        m_inArgument = true;
        CSSSelectorList argument;
        bool pseudoElement;
        parseCompoundSelector(argument, pseudoElement);
        // Cleared before any of the checks below, so no failing path can leave it set.
        m_inArgument = false;
        // Rejects an empty argument as well as one with several items: ":not()" gives 0 and
        // ":not(a.b)" gives 2. ":not(*)" gives 1, because a lone universal selector is kept.
        if (argument.size() != 1)
            return false;
        const CSSSimpleSelector* selector = argument.at(0).selector;
        if (selector->kind() == CSSSimpleSelector::kPseudoElement || selector->hasSelectorArgument())
            return false;
        // Allows space before the parenthesis, as in ":not(.a )".
        CSSToken* token = current();
        if (isTokenOfType(token, CSSToken::WhitespaceToken))
            token = m_parser.advance(true);
        if (!closeArgument(token))
            return false;
        // Replaces the kEnd that parseCompoundSelector put on the item.
        argument.at(0).setRelation(CSSSelectorListItem::kSubSelector);
        // The argument is handed over only after ")" has been seen, so a failed parse never leaves
        // a half-filled pseudo behind.
        pseudo->argument() = std::move(argument);
        return true;
    }

    // A number token's value as an integer; false for a fraction.
    static bool integerValue(const CSSToken* token, int32_t& out)
    {
        if (!isTokenOfType(token, CSSToken::NumberToken) || token->isNonInteger())
            return false;
        out = toSaturatedInt(token->number());
        return true;
    }

    // An+B from the current token (the argument's first). On success the
    // current token is the last one used.
    bool parseAnPlusB(int32_t& a, int32_t& b)
    {
        CSSToken* token = current();
        a = b = 0;
        // A bare number has no n part: "5" gives a = 0 and b = 5.
        if (isTokenOfType(token, CSSToken::NumberToken))
            return integerValue(token, b);
        if (isTokenOfType(token, CSSToken::IdentToken)) {
            if (token->text().equalsIgnoringASCIICase("odd")) {
                a = 2;
                b = 1;
                return true;
            }
            if (token->text().equalsIgnoringASCIICase("even")) {
                a = 2;
                return true;
            }
        }
        // Collects the text from the "n" onwards, so that the three spellings of the n part share
        // the checks further down.
        std::u32string rest;
        auto restFrom = [&rest](const CSSTokenString& text, size_t start) {
            for (size_t i = start; i < text.length(); ++i)
                rest.push_back(text[i]);
        };
        // "2n-1" arrives as one dimension token, since "-1" is part of its unit: a becomes 2 and
        // rest becomes "n-1".
        if (isTokenOfType(token, CSSToken::DimensionToken)) {
            if (token->isNonInteger())
                return false;
            a = toSaturatedInt(token->number());
            const CSSTokenString& text = token->text();
            size_t n = 0;
            while (n < text.length() && text[n] != 'n')
                ++n;
            if (n == text.length())
                return false;
            restFrom(text, n);
        } else if (isTokenOfType(token, CSSToken::IdentToken)) {
            // "n", "-n" and "-n-3" are identifiers. The leading minus is taken into a and left out
            // of rest, so "-n-3" gives a = -1 and rest "n-3".
            const CSSTokenString& text = token->text();
            bool negative = text.length() && text[0] == '-';
            a = negative ? -1 : 1;
            restFrom(text, negative ? 1 : 0);
        } else if (isDelimiter(token, '+')) {
            // The "n" has to follow the plus directly, so whitespace is not skipped: "+n" passes
            // and "+ n" fails.
            token = m_parser.advance(false, false);
            if (!isTokenOfType(token, CSSToken::IdentToken))
                return false;
            a = 1;
            restFrom(token->text(), 0);
        } else {
            return false;
        }
        if (rest.empty() || (rest[0] != 'n' && rest[0] != 'N'))
            return false;
        if (rest.size() > 1 && rest[1] != '-')
            return false;
        // The number is glued to the n. For "n-3" the digits start after the "n" and include the
        // minus, so strtol yields -3 and no further negation is needed. The copy stops at the
        // first non-ASCII character, which keeps the cast to char lossless.
        if (rest.size() > 2) {
            std::string digits;
            for (size_t i = 1; i < rest.size() && rest[i] < 0x80; ++i)
                digits.push_back(static_cast<char>(rest[i]));
            errno = 0;
            long value = std::strtol(digits.c_str(), nullptr, 10);
            b = value > INT_MAX ? INT_MAX : value < -INT_MAX ? -INT_MAX : static_cast<int32_t>(value);
            return true;
        }
        if (rest.size() == 2) {
            // "n-" then a number.
            int32_t value;
            // Here the minus was already consumed with the "n", so "2n- 3" reads 3 and stores -3.
            // The saturation in toSaturatedInt is what makes the negation free of overflow.
            if (!integerValue(m_parser.advance(true), value))
                return false;
            b = -value;
            return true;
        }
        // "n", then maybe a signed part.
        CSSTokenRef next(m_parser.peekToken(true, true));
        // In "2n+1" the tokenizer attaches the sign to the number, so the tokens are "2n" and
        // "+1", and b already has its sign.
        if (next->type() == CSSToken::NumberToken) {
            m_parser.advance(true);
            return integerValue(current(), b);
        }
        // A sign standing on its own, as in "2n + 1": the sign and the number are separate tokens
        // and are combined below.
        if (next->isDelimiter('+') || next->isDelimiter('-')) {
            bool minus = next->isDelimiter('-');
            m_parser.advance(true);
            {
                CSSTokenRef after(m_parser.peekToken(false, true));
                // The number may not bring a second sign. In "2n +-1" the token after the plus is
                // "-1", which integerValue alone would accept.
                if (after->hasText() && after->text().length() && (after->text()[0] == '+' || after->text()[0] == '-'))
                    return false;
            }
            int32_t value;
            if (!integerValue(m_parser.advance(true), value))
                return false;
            b = minus ? -value : value;
            return true;
        }
        // A ")" is left for closeArgument; any other delimiter here cannot continue the
        // expression.
        if (next->type() == CSSToken::DelimiterToken && !next->isDelimiter(')'))
            return false;
        b = 0;
        return true;
    }

    CSSParser& m_parser;
    // True while the compound inside :not( or :host( is being read. It limits the recursion from
    // parseCompoundSelector through parsePseudoSelector back to parseCompoundSelector to one
    // level.
    bool m_inArgument { false };
};

} // namespace

// The error flag belongs to the parser and outlives a single list, so it is reset here; otherwise
// one bad list would fail the next. On failure out is emptied, so callers never see the selectors
// read before the error.
void CSSParser::parseSelectorList(CSSSelectorVector& out, bool& ok)
{
    m_selectorError = false;
    SelectorGrammar grammar(*this);
    ok = grammar.parseComplexSelectorList(out);
    if (!ok)
        CSSSelectorVector().swap(out);
}

// Restarts the tokenizer on text, then accepts the result only if the list uses up all of it. "a,
// b" succeeds, while "a {" parses as a list but fails on the brace that is left over.
bool CSSParser::parseSelectorQuery(String* text, CSSSelectorVector& out)
{
    CSSTokenRef first(startTokenizer(text));
    bool ok;
    parseSelectorList(out, ok);
    if (!ok)
        return false;
    // A rule's list ends at "{", ")", "}" or ";"; a query has nothing after it.
    CSSToken* token = currentToken();
    while (isTokenOfType(token, CSSToken::WhitespaceToken) || isTokenOfType(token, CSSToken::CommentDelimiterToken))
        token = advance(false);
    if (isEndOfTokens(token))
        return true;
    // The list itself was valid, so parseSelectorList left it in out; it has to be dropped here to
    // keep out empty on failure.
    CSSSelectorVector().swap(out);
    return false;
}

} // namespace Quendril
