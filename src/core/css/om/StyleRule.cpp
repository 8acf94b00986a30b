/*
 * Builds and edits the rules of a style sheet and turns them back into text. Rule and key arrays
 * follow one capacity policy, a power of two strictly above the count, which the constructors and
 * setters here apply by hand and the insert and remove methods get from reserveForInsert() and
 * shrinkAfterRemove(). A StyleRule derives its flags and ancestor hashes from its selector, so
 * they must be recomputed after each selector change. cssText() switches on the rule's type and
 * calls itself through the child rules, while keyframes print themselves through keyframeText().
 */
#include "core/css/om/StyleRule.h"

#include "core/css/media/MediaQuery.h"
#include "core/css/om/CSSStyleDeclaration.h"
#include "core/css/parser/CSSParser.h"
#include "core/css/values/StyleTextHelpers.h"
#include "platform/text/String.h"
#include "platform/text/StringBuilder.h"

#include <string>

namespace Quendril {

StyleRule::StyleRule(CSSSelectorList&& selector, CSSStyleDeclaration* declaration)
    : StyleRuleBase(kStyleRule)
    , m_selector(std::move(selector))
    , m_declaration(declaration)
{
    // Has to run after m_selector is filled, since flags and hashes are read from it.
    updateSelectorFlags();
}

void StyleRule::setSelector(const CSSSelectorList& other)
{
    // The copy keeps other's cached specificity with its items.
    CSSSelectorList copy(other);
    // Finds the smallest power of two strictly greater than the count: 3 items reserve 4, and 4
    // items reserve 8. An empty selector swaps in a fresh vector instead, which gives up the
    // storage.
    size_t capacity = 1;
    while (capacity <= copy.size())
        capacity <<= 1;
    if (copy.isEmpty())
        CSSSelectorItemVector().swap(copy.items());
    else
        copy.items().reserve(capacity);
    m_selector = std::move(copy);
    updateSelectorFlags();
}

// The factor keeps equal names of different kinds apart: a name hash of 100 gives 1700 as an id,
// 1900 as a class and 1300 as a type. The product wraps at 32 bits, so it can come out as 0, which
// updateSelectorFlags() leaves out.
uint32_t StyleRule::identifierHash(CSSSimpleSelector::Kind kind, String* name)
{
    uint32_t factor = kind == CSSSimpleSelector::kId ? 17 : kind == CSSSimpleSelector::kClass ? 19 : 13;
    return static_cast<uint32_t>(name->hash()) * factor;
}

void StyleRule::updateSelectorFlags()
{
    // Clears just the bits computed below; kFromUserAgentSheet is set separately and has to
    // survive a selector change.
    m_selectorFlags &= ~(kOnlyIdSelector | kOnlyClassSelector | kOnlyTypeSelector | kOnlyHostSelector | kHasHostSelector);
    size_t count = m_selector.size();
    // The "only" flags need a selector of exactly one simple selector. With several, as in a host
    // pseudo-class followed by a class, only kHasHostSelector can be set, and an empty selector
    // sets none.
    if (count == 1) {
        const CSSSimpleSelector* selector = m_selector.at(0).selector;
        switch (selector->kind()) {
        case CSSSimpleSelector::kId:
            m_selectorFlags |= kOnlyIdSelector;
            break;
        case CSSSimpleSelector::kClass:
            m_selectorFlags |= kOnlyClassSelector;
            break;
        case CSSSimpleSelector::kTag:
            m_selectorFlags |= kOnlyTypeSelector;
            break;
        default:
            if (selector->isHostPseudoClass())
                m_selectorFlags |= kOnlyHostSelector | kHasHostSelector;
            break;
        }
    } else {
        for (size_t i = 0; i < count; ++i) {
            if (m_selector.at(i).selector->isHostPseudoClass()) {
                m_selectorFlags |= kHasHostSelector;
                break;
            }
        }
    }

    // The names of the compounds that must match ancestors: every compound
    // left of a descendant or child combinator. A compound left of a
    // sibling combinator is a sibling, not an ancestor, of the one it
    // joins, but its own ancestors are still ancestors of the subject.
    size_t filled = 0;
    // Items run from the subject leftwards, and an item's relation decides about the items after
    // it, so it is read after the item's own name. For "#a > .b + p em", em is the subject, p is
    // hashed as an ancestor, .b is skipped as p's sibling and #a is hashed again as an ancestor.
    // Other relations leave the state alone, so all parts of one compound are treated alike.
    bool ancestor = false;
    for (size_t i = 0; i < count && filled < identifierHashCount; ++i) {
        const CSSSelectorListItem& item = m_selector.at(i);
        const CSSSimpleSelector* selector = item.selector;
        CSSSimpleSelector::Kind kind = selector->kind();
        if (ancestor && (kind == CSSSimpleSelector::kId || kind == CSSSimpleSelector::kClass || kind == CSSSimpleSelector::kTag)) {
            uint32_t hash = identifierHash(kind, selector->name().string());
            // A 0 would end the list early for its readers, so such a name is left out.
            if (hash)
                m_identifierHashes[filled++] = hash;
        }
        CSSSelectorListItem::RelationType relation = item.relation();
        if (relation == CSSSelectorListItem::kDescendant || relation == CSSSelectorListItem::kChild)
            ancestor = true;
        else if (relation == CSSSelectorListItem::kDirectAdjacent || relation == CSSSelectorListItem::kIndirectAdjacent)
            ancestor = false;
    }
    // Overwrites hashes left from a longer earlier selector. When all ten places are filled there
    // is no closing 0, so readers must stop at identifierHashCount as well.
    for (size_t i = filled; i < identifierHashCount; ++i)
        m_identifierHashes[i] = 0;
}

StyleRuleGroup::StyleRuleGroup(Type type, const StyleRuleVector& children)
    : StyleRuleBase(type)
{
    // Room beyond the count is reserved, so the first insertion does not reallocate: 4 children
    // get a capacity of 8. Without children nothing is allocated.
    if (!children.empty()) {
        size_t capacity = 1;
        while (capacity <= children.size())
            capacity <<= 1;
        m_childRules.reserve(capacity);
        m_childRules.assign(children.begin(), children.end());
    }
}

void StyleRuleGroup::insertChildRule(uint32_t index, StyleRuleBase* rule)
{
    // Growing may move the storage, so begin() must be taken after this call.
    reserveForInsert(m_childRules);
    m_childRules.insert(m_childRules.begin() + index, rule);
}

void StyleRuleGroup::removeChildRule(uint32_t index)
{
    m_childRules.erase(m_childRules.begin() + index);
    // With a capacity of 16, dropping to 8 children keeps the storage and dropping to 7 moves them
    // into a capacity of 8.
    shrinkAfterRemove(m_childRules);
}

StyleRuleCondition::StyleRuleCondition(Type type, String* conditionText, const StyleRuleVector& children)
    : StyleRuleGroup(type, children)
    , m_conditionText(conditionText)
{
}

// The media text comes from the query list: cssText() prints mediaQueries() and does not read the
// condition text given to the base class.
StyleRuleMedia::StyleRuleMedia(ParsedMediaQueryList* queries, const StyleRuleVector& children)
    : StyleRuleCondition(kMediaRule, String::emptyString, children)
    , m_mediaQueries(queries)
{
}

// The result is stored as given. A later setConditionText() does not evaluate the new text, so the
// caller has to update the result with setConditionResult().
StyleRuleSupports::StyleRuleSupports(String* conditionText, bool result, const StyleRuleVector& children)
    : StyleRuleCondition(kSupportsRule, conditionText, children)
    , m_conditionResult(result)
{
}

// Works on a parser of its own and changes no rule, so a text can be tried before it is stored.
bool StyleRuleSupports::evaluateConditionText(Document* document, String* text)
{
    CSSParser parser(document);
    return parser.evaluateSupportsCondition(text);
}

// The rule starts without a parent sheet, and requestSheet() does nothing until
// setParentStyleSheet() has linked it to one.
StyleRuleImport::StyleRuleImport(String* href, ParsedMediaQueryList* queries)
    : StyleRuleBase(kImportRule)
    , m_href(href)
    , m_mediaQueries(queries)
{
}

StyleRuleFontFace::StyleRuleFontFace(CSSStyleDeclaration* declaration)
    : StyleRuleBase(kFontFaceRule)
    , m_declaration(declaration)
{
}

// Null arguments become the empty string, so that cssText() can use both members without a null
// test.
StyleRuleNamespace::StyleRuleNamespace(String* namespaceURI, String* prefix)
    : StyleRuleBase(kNamespaceRule)
    , m_namespaceURI(namespaceURI ? namespaceURI : String::emptyString)
    , m_prefix(prefix ? prefix : String::emptyString)
{
}

StyleRuleKeyframe::StyleRuleKeyframe(KeyframeKeyVector&& keys, CSSStyleDeclaration* declaration)
    : StyleRuleBase(kKeyframeRule)
    , m_keys(std::move(keys))
    , m_declaration(declaration)
{
}

String* StyleRuleKeyframe::keyText() const
{
    StringBuilder builder;
    // Holds the number strings until finalize(), because the builder only refers to them.
    StringVector pieces;
    for (size_t i = 0; i < m_keys.size(); ++i) {
        if (i)
            builder.appendString(", ", 2);
        // Keys are stored as fractions, so 0.25 prints as "25%".
        pieces.push_back(String::fromDouble(m_keys[i] * 100));
        builder.appendString(pieces.back());
        builder.appendChar('%');
    }
    return builder.finalize();
}

void StyleRuleKeyframe::parseKeyText(Document* document, String* text, KeyframeKeyVector& out)
{
    out.clear();
    CSSParser parser(document);
    CSSTokenRef first(parser.startTokenizer(text));
    // Leading white space is skipped here, before the key list is parsed.
    if (first->type() == CSSToken::WhitespaceToken)
        parser.advance(true);
    // A failed parse may have left some keys in out; clearing them lets callers treat an empty
    // result as the one sign of failure.
    if (!parser.parseKeyframeKeys(out))
        out.clear();
}

// Parses into a local vector first, so a bad text leaves the old keys in place. The keyframe has
// no link to the StyleRuleKeyframes that holds it, so counting the change with increaseVersion()
// is up to the caller.
bool StyleRuleKeyframe::setKeyText(Document* document, String* text)
{
    KeyframeKeyVector keys;
    parseKeyText(document, text, keys);
    if (keys.empty())
        return false;
    size_t capacity = 1;
    while (capacity <= keys.size())
        capacity <<= 1;
    // The copy gives the stored keys the usual capacity, for example 4 for 2 keys, whatever the
    // parser's vector had grown to.
    KeyframeKeyVector stored;
    stored.reserve(capacity);
    stored.assign(keys.begin(), keys.end());
    m_keys.swap(stored);
    return true;
}

String* StyleRuleKeyframe::keyframeText() const
{
    StringBuilder builder;
    String* keys = keyText();
    String* declarations = m_declaration->cssText();
    builder.appendString(keys);
    builder.appendString(" { ", 3);
    builder.appendString(declarations);
    builder.appendString(" }", 2);
    return builder.finalize();
}

StyleRuleKeyframes::StyleRuleKeyframes(String* name, StyleRuleKeyframeVector&& keyframes)
    : StyleRuleBase(kKeyframesRule)
    , m_name(name)
    , m_keyframes(std::move(keyframes))
{
}

void StyleRuleKeyframes::appendKeyframe(StyleRuleKeyframe* keyframe)
{
    reserveForInsert(m_keyframes);
    m_keyframes.push_back(keyframe);
    ++m_version;
}

uint32_t StyleRuleKeyframes::deleteKeyframe(uint32_t index)
{
    // With one keyframe left the index is ignored; with more, an index past the end removes
    // nothing.
    if (m_keyframes.size() <= 1)
        m_keyframes.clear();
    else if (index < m_keyframes.size())
        m_keyframes.erase(m_keyframes.begin() + index);
    shrinkAfterRemove(m_keyframes);
    // The version rises even when nothing was removed, so a new number does not prove that the
    // list changed.
    return ++m_version;
}

int32_t StyleRuleKeyframes::findKeyframeIndex(Document* document, String* keyText) const
{
    KeyframeKeyVector keys;
    StyleRuleKeyframe::parseKeyText(document, keyText, keys);
    if (keys.empty())
        return -1;
    // Searches from the end, so the later of two keyframes with equal keys is found. Testing i
    // before lowering it lets the unsigned index stop at 0 without wrapping.
    for (size_t i = m_keyframes.size(); i-- > 0;) {
        // Compares exact values in order: keys of 0 and 1 do not match 1 and 0, nor a longer list
        // that contains them.
        if (m_keyframes[i]->keys() == keys)
            return static_cast<int32_t>(i);
    }
    return -1;
}

namespace {

// Only the first line of a child's text is indented, so the inner lines of a nested group do not
// gain further indentation with depth.
void appendChildLines(StringBuilder& builder, StringVector& pieces, const StyleRuleVector& children)
{
    for (StyleRuleBase* child : children) {
        pieces.push_back(child->cssText());
        builder.appendString("  ", 2);
        builder.appendString(pieces.back());
        builder.appendChar('\n');
    }
}

// url("...") with the address escaped so that it reads back the same; the
// text is kept in pieces until the builder is finished.
void appendQuotedURL(StringBuilder& builder, StringVector& pieces, String* url)
{
    std::string text = "url(";
    appendQuotedCSSString(text, url->toUTF8String());
    text += ')';
    pieces.push_back(String::fromUTF8(text));
    builder.appendString(pieces.back());
}

} // namespace

// Each case appends fixed text with its length given by hand, not counting the terminating null,
// so an edited literal needs its number changed too. Strings made on the way go into pieces first
// and are then appended from there.
String* StyleRuleBase::cssText() const
{
    StringBuilder builder;
    // The builder references its pieces until it is finished.
    StringVector pieces;
    switch (type()) {
    case kStyleRule: {
        auto* rule = static_cast<const StyleRule*>(this);
        pieces.push_back(rule->selector().selectorText());
        builder.appendString(pieces.back());
        builder.appendString(" { ", 3);
        pieces.push_back(rule->declaration()->cssText());
        builder.appendString(pieces.back());
        builder.appendString(" }", 2);
        break;
    }
    case kMediaRule: {
        auto* rule = static_cast<const StyleRuleMedia*>(this);
        builder.appendString("@media ", 7);
        // Without queries the text is "@media { " and a line break, with no second space before
        // the brace.
        if (rule->mediaQueries()) {
            pieces.push_back(rule->mediaQueries()->toString());
            builder.appendString(pieces.back());
            builder.appendChar(' ');
        }
        builder.appendString("{ \n", 3);
        appendChildLines(builder, pieces, rule->childRules());
        builder.appendString(" }", 2);
        break;
    }
    case kSupportsRule: {
        auto* rule = static_cast<const StyleRuleSupports*>(this);
        builder.appendString("@supports ", 10);
        pieces.push_back(rule->conditionText());
        builder.appendString(pieces.back());
        builder.appendString(" {\n", 3);
        appendChildLines(builder, pieces, rule->childRules());
        builder.appendString(" }", 2);
        break;
    }
    case kImportRule: {
        auto* rule = static_cast<const StyleRuleImport*>(this);
        builder.appendString("@import ", 8);
        appendQuotedURL(builder, pieces, rule->href());
        if (rule->mediaQueries()) {
            pieces.push_back(rule->mediaQueries()->toString());
            // A query list that prints as nothing adds no space, so the semicolon follows the
            // address directly.
            if (!pieces.back()->isEmpty()) {
                builder.appendChar(' ');
                builder.appendString(pieces.back());
            }
        }
        builder.appendChar(';');
        break;
    }
    case kFontFaceRule: {
        auto* rule = static_cast<const StyleRuleFontFace*>(this);
        builder.appendString("@font-face { ", 13);
        pieces.push_back(rule->declaration()->cssText());
        builder.appendString(pieces.back());
        builder.appendString(" }", 2);
        break;
    }
    case kNamespaceRule: {
        auto* rule = static_cast<const StyleRuleNamespace*>(this);
        builder.appendString("@namespace ", 11);
        // The prefix is written as an escaped identifier and the address as a quoted string:
        // prefix p with address u gives @namespace p url("u"); and without a prefix the address
        // comes right after the keyword.
        if (!rule->prefix()->isEmpty()) {
            std::string prefix;
            appendCSSIdentifier(prefix, rule->prefix()->toUTF8String());
            pieces.push_back(String::fromUTF8(prefix));
            builder.appendString(pieces.back());
            builder.appendChar(' ');
        }
        appendQuotedURL(builder, pieces, rule->namespaceURI());
        builder.appendChar(';');
        break;
    }
    case kKeyframeRule:
        // Returns at once, since keyframeText() uses a builder of its own and the one above stays
        // empty.
        return static_cast<const StyleRuleKeyframe*>(this)->keyframeText();
    case kKeyframesRule: {
        auto* rule = static_cast<const StyleRuleKeyframes*>(this);
        builder.appendString("@keyframes ", 11);
        std::string name;
        // The stored name is unescaped text, so it is escaped here to read back as a single
        // identifier.
        appendCSSIdentifier(name, rule->name()->toUTF8String());
        pieces.push_back(String::fromUTF8(name));
        builder.appendString(pieces.back());
        builder.appendString(" { \n", 4);
        // Lays keyframes out as appendChildLines() does for child rules; the loop is separate
        // because they are kept in a vector of another type.
        for (StyleRuleKeyframe* keyframe : rule->keyframes()) {
            pieces.push_back(keyframe->keyframeText());
            builder.appendString("  ", 2);
            builder.appendString(pieces.back());
            builder.appendChar('\n');
        }
        builder.appendString(" }", 2);
        break;
    }
    case kCounterStyleRule:
        return String::fromASCII("@counter-style {  }");
    }
    return builder.finalize();
}

} // namespace Quendril
