// @keyframes: a name, then a block of keyframe rules, each a key list
// ("from", "to", percentages) and a declaration block.
#include "core/css/om/CSSStyleDeclaration.h"
#include "core/css/om/StyleRule.h"
#include "core/css/parser/CSSParser.h"
#include "platform/text/String.h"

#include <cmath>

namespace Quendril {

// Reads an @keyframes rule from its at-keyword into an object with a name and a list of keyframes.
// The header is checked first, then parseRule walks the block in the keyframes context and calls
// back into the keyframe reader, which takes a key list and then a declaration block. The readers
// share the parser's current token, and a mark set on entry is released on each way out.
StyleRuleKeyframes* CSSParser::parseKeyframesRule()
{
    markPosition();
    CSSToken* token = advance(true);
    if (!token || token->type() != CSSToken::IdentToken) {
        putBackToken();
        dropMark();
        return nullptr;
    }
    // Taken before the next advance, because the token is only sure to be valid while it is
    // current.
    String* name = token->text().toString();
    token = advance(true);
    if (!token || !token->isDelimiter('{')) {
        // The rule list skips the statement from this token on.
        putBackToken();
        dropMark();
        return nullptr;
    }
    // At the nesting limit the parser goes back to the at-keyword, so that the rule list skips the
    // whole statement with its block.
    if (!enterNesting()) {
        rewindToMark();
        return nullptr;
    }
    StyleRuleVector rules;
    parseRule(rules, kKeyframesContext, false);
    leaveNesting();
    dropMark();
    // Only keyframes belong here: an at-rule the list read inside the block
    // (such as @media) is dropped.
    StyleRuleKeyframeVector keyframes;
    for (StyleRuleBase* rule : rules) {
        if (rule->type() == StyleRuleBase::kKeyframeRule)
            keyframes.push_back(static_cast<StyleRuleKeyframe*>(rule));
    }
    return new StyleRuleKeyframes(name, std::move(keyframes));
}

int CSSParser::parseKeyframeRule(StyleRuleVector& rules)
{
    markPosition();
    KeyframeKeyVector keys;
    // The failing token stays current: parseRule steps over it and matches the braces of the bad
    // rule's block by its own depth count.
    if (!parseKeyframeKeys(keys)) {
        dropMark();
        return kNoRule;
    }
    CSSStyleDeclaration* declaration = CSSStyleDeclaration::create(nullptr);
    declaration->setOwnerDocument(owner());
    bool blockSeen = false;
    bool stopAll = false;
    parseDeclarationBlock(declaration, blockSeen, stopAll, true, true, false);
    if (!blockSeen) {
        dropMark();
        return kNoRule;
    }
    rules.push_back(new StyleRuleKeyframe(std::move(keys), declaration));
    dropMark();
    return stopAll ? kRuleMadeStopAll : kRuleMade;
}

bool CSSParser::parseKeyframeKeys(KeyframeKeyVector& keys)
{
    CSSToken* token = currentToken();
    while (true) {
        // Running out of input is no error in the keys; the caller drops the rule because no block
        // was seen.
        if (!token || token->type() == CSSToken::EndOfInputToken)
            return true;
        switch (token->type()) {
        case CSSToken::DelimiterToken:
            return token->isDelimiter('{');
        case CSSToken::PercentageToken: {
            double value = token->number();
            // NaN compares false with both bounds, so it needs its own test; 0 and 100 are
            // allowed.
            if (std::isnan(value) || value < 0 || value > 100)
                return false;
            keys.push_back(value / 100);
            break;
        }
        case CSSToken::IdentToken:
            if (token->text().equals("from"))
                keys.push_back(0);
            else if (token->text().equals("to"))
                keys.push_back(1);
            break;
        default:
            return false;
        }
        token = advance(true);
        if (token && token->isDelimiter(','))
            token = advance(true);
    }
}

} // namespace Quendril
