// The object every CSS parse runs in: made on the caller's stack (or other
// memory the collector scans) for one owner, it holds the tokenizer, a pool of token blocks, one token of
// look-ahead and a stack of marks for backtracking.
//
// Token blocks: the parser keeps 24 blocks inline and files released blocks
// in a pool. Inline blocks must all be back in the pool when the parser is
// destroyed (checked in debug builds). A token that is to outlive the parser
// is taken with detachToken, which gives a collector block; releasing such a
// token after the parser is gone only reads the pool record, which is
// collected memory of its own, never the parser.
#pragma once

#include "core/css/om/StyleRule.h"
#include "core/css/selectors/CSSSelector.h"
#include "core/css/tokenizer/CSSToken.h"
#include "core/css/tokenizer/CSSTokenizer.h"

#include <gc/gc_allocator.h>

#include <cstddef>
#include <vector>

namespace Quendril {

class CSSSelectorInternTable;
class CSSStyleDeclaration;
class CSSStyleSheet;
class Document;
class ParsedMediaQueryList;
class String;

// The free blocks of one parser, in collected memory so that tokens which
// outlive the parser can still see that it is gone.
struct CSSTokenPool {
    static constexpr size_t inlineCount = 24;

    bool enabled { true };
    size_t freeCount { 0 };
    CSSToken* freeTokens[inlineCount] {};
    // Free blocks beyond 24; a collected block that is never shrunk, so
    // reusing spare blocks allocates nothing.
    CSSToken** spareTokens { nullptr };
    size_t spareCount { 0 };
    size_t spareCapacity { 0 };
    // Inline blocks currently handed out.
    size_t inlineBlocksOut { 0 };
};

class CSSParser {
public:
    explicit CSSParser(Document* owner);
    ~CSSParser();
    CSSParser(const CSSParser&) = delete;
    CSSParser& operator=(const CSSParser&) = delete;

    Document* owner() const { return m_owner; }

    // Starts reading text (dropping the current and look-ahead tokens but
    // keeping pool and marks) and returns its first token (a new reference).
    CSSToken* startTokenizer(String* text);
    CSSTokenizer* tokenizer() const { return m_tokenizer; }

    // The put-back token if there is one (whatever the flags); otherwise the
    // next token that is not skipped. The result becomes the current token;
    // the caller gets a new reference.
    CSSToken* nextToken(bool skipWhitespace = false, bool skipComments = true, bool urlMode = false);
    // What nextToken would return, leaving position, current token and
    // look-ahead unchanged (a new reference).
    CSSToken* peekToken(bool skipWhitespace = false, bool skipComments = true);
    // The current token becomes the look-ahead (one token can wait).
    void putBackToken();
    CSSToken* currentToken() const { return m_current; }
    // nextToken for callers that keep no reference: the token stays valid
    // while it is the current token.
    CSSToken* advance(bool skipWhitespace, bool skipComments = true)
    {
        CSSTokenRef token(nextToken(skipWhitespace, skipComments, false));
        return m_current;
    }

    // A mark keeps the current token, the put-back token and the reading
    // position; rewinding restores all three, so that a token put back
    // after the mark is not read again after the rewind.
    void markPosition();
    void rewindToMark();
    void dropMark();
    bool hasMark() const { return !m_marks.empty(); }

    // Skips a balanced group starting at token (a held reference, replaced
    // by the token after the group).
    void skipBlock(CSSToken*& token);
    // Skips the rest of a statement or at-rule. Inside a block, a "}" that
    // closes none of the statement's brackets ends the statement and is left
    // to close the block.
    void skipStatement(bool insideBlock = false);

    String* lastError() const { return m_lastError; }
    void setLastError(const char* text);
    bool selectorError() const { return m_selectorError; }
    void setSelectorError(bool error) { m_selectorError = error; }

    // A token (new reference) that stays valid after this parser is gone:
    // the token itself when it is a collector block, else a collector copy.
    CSSToken* detachToken(CSSToken* token);

    // The pool: a block from parser's pool (or a new collector block when
    // parser is null or the pool is empty); a released block back to its pool.
    static CSSToken* allocToken(CSSParser* parser);
    static void recycleToken(CSSToken* token);

    // Whether text begins with an identifier token.
    static bool beginsWithIdentifier(String* text);

    const CSSTokenPool& pool() const { return *m_pool; }

    // Declarations. parseDeclaration reads "name: value [!important]" from
    // token (a held reference, the declaration's first token) into the
    // declaration; a bad declaration is skipped up to its ";" or the "}"
    // of its block (which is put back). The result is 0; 1 would ask the
    // caller to stop the whole text, which no declaration does.
    int parseDeclaration(CSSToken* token, CSSStyleDeclaration*, bool acceptDescriptors);
    // The text of a value from its first token up to the terminator (";",
    // "!", "}" which is put back, a stray ")" or "]", or the end). markHeld
    // is cleared when the reader releases the declaration's mark; badUrl is
    // set for an unquoted url( whose body is more than one word.
    void readDeclarationValue(CSSToken* first, CSSTokenString& out, bool& markHeld, bool& badUrl);
    // The declaration block of a rule, at the current token.
    int parseDeclarationBlock(CSSStyleDeclaration*, bool& blockSeen, bool& stopAll, bool haveSelectors,
        bool selectorsValid, bool selectorOnly);
    // A whole text of declarations without braces (a style attribute).
    void parseDeclarationList(String* text, CSSStyleDeclaration*);

    // A media query list starting at the current token. Never fails: a query
    // that does not follow the grammar becomes "not all". Stops at the end,
    // at a "{" outside brackets (left current), or after the ";" or "}"
    // that ends the list (the token after it is current).
    ParsedMediaQueryList* parseMediaQueryList();

    // Deepest nesting of rule blocks, supports parentheses and selector
    // arguments that the grammars read; deeper input is refused (skipped
    // or failed) so that it cannot exhaust the stack.
    static constexpr unsigned kMaxNestingDepth = 128;

    // The whole text as one selector list (the selector queries): false,
    // with out emptied, when any selector is invalid or anything but white
    // space and comments follows the list.
    bool parseSelectorQuery(String* text, CSSSelectorVector& out);

    // Selectors. A selector list from the current token; ok is false (and
    // out emptied) when any selector is invalid. The current token ends on
    // the first token after the list (normally "{").
    void parseSelectorList(CSSSelectorVector& out, bool& ok);
    // The shared record of a universal, type, id or class selector.
    CSSSimpleSelector* internSimpleSelector(CSSSimpleSelector::Kind, String* name);

    // Style sheets and rules. Rule-list contexts: 0 top level, 1 inside
    // @media or @supports, 2 inside @keyframes.
    enum RuleContext {
        kTopLevelContext = 0,
        kGroupContext = 1,
        kKeyframesContext = 2,
    };
    // Parses text and appends each top-level rule to the sheet in order.
    void parseStyleSheet(String* text, CSSStyleSheet*);
    // A rule list from the current token, appending to rules. In contexts
    // 1 and 2 the current token is the "{" of the block and the list ends
    // on its "}". singleRule is the mode of the object model's insertRule.
    void parseRule(StyleRuleVector& rules, int context, bool singleRule);
    bool parseCharsetRule();
    // Results of the rule readers: 0 rules made, 1 rules made and the whole
    // parse stops, 2 nothing made.
    enum RuleResult {
        kRuleMade = 0,
        kRuleMadeStopAll = 1,
        kNoRule = 2,
    };
    // state is the rule-list state (4 inside @keyframes); selectorOnly is
    // the selector query mode, which leaves the selectors in selectorOut.
    int parseStyleRule(StyleRuleVector& rules, int state, CSSSelectorVector* selectorOut, bool selectorOnly);
    StyleRuleImport* parseImportRule();
    StyleRuleNamespace* parseNamespaceRule();
    StyleRuleMedia* parseMediaRule(bool singleRule);
    StyleRuleFontFace* parseFontFaceRule();
    StyleRuleSupports* parseSupportsRule();
    StyleRuleKeyframes* parseKeyframesRule();
    // One keyframe rule ("from, 50% { ... }") from the current token.
    int parseKeyframeRule(StyleRuleVector& rules);
    // A key list from the current token: "from" 0, "to" 1, a percentage
    // p as p / 100; ends at "{" or the end.
    bool parseKeyframeKeys(KeyframeKeyVector& keys);
    // The URL of @import and @namespace after the current token.
    String* parseImportURL();

    // Supports conditions. The whole-text form of CSS.supports(text).
    bool evaluateSupportsCondition(String* text);
    // A condition from the current token: whether it is well-formed, and
    // its value.
    bool parseSupportsCondition(bool& value);

    // Nesting guard: false (and nothing entered) at the limit.
    bool enterNesting()
    {
        if (m_nestingDepth >= kMaxNestingDepth)
            return false;
        ++m_nestingDepth;
        return true;
    }
    void leaveNesting() { --m_nestingDepth; }

private:
    // Skips a bad declaration starting at token.
    void skipBadDeclaration(CSSToken* token);

    static CSSToken* newCollectorToken(CSSTokenPool* pool);
    void setCurrent(CSSToken* adopted);

    Document* m_owner;
    struct Mark {
        CSSToken* current;
        CSSToken* lookAhead;
    };
    std::vector<Mark, gc_allocator<Mark>> m_marks;
    CSSTokenizer* m_tokenizer { nullptr };
    CSSToken* m_lookAhead { nullptr };
    CSSToken* m_current { nullptr };
    String* m_lastError;
    bool m_selectorError { false };
    unsigned m_nestingDepth { 0 };
    CSSSelectorInternTable* m_simpleSelectors { nullptr };
    CSSTokenPool* m_pool;
    CSSToken m_inlineTokens[CSSTokenPool::inlineCount];
};

// The concatenated texts of the tokens that carry text.
void cssTokensToText(CSSToken* const* tokens, size_t count, CSSTokenString& out);

// The address of a url(...) text ("url(a.css)", "url( 'a.css' )"): the
// body without quotes; null when the text is not one url() function.
String* parseURLFunctionText(const char* utf8, size_t length);

} // namespace Quendril
