/*
 * Presents parsed style rules as objects that scripts can read and edit. A wrapper holds no copy
 * of its rule: getters and setters work on the internal rule, which in turn remembers its one
 * wrapper. Setters that edit a rule first call checkAttached, then validate their input, then
 * change the internal rule, and in most cases end by marking the sheet's style dirty. Attachment
 * is found by walking the parent chain up to the sheet, so detaching a group also cuts off the
 * rules inside it.
 */
#include "core/css/om/CSSRule.h"

#include "core/css/media/MediaList.h"
#include "core/css/media/MediaQuery.h"
#include "core/css/om/CSSRuleList.h"
#include "core/css/om/CSSStyleSheet.h"
#include "core/css/om/StyleRule.h"
#include "core/css/om/StyleRuleCSSStyleDeclaration.h"
#include "core/css/parser/CSSParser.h"
#include "core/css/tokenizer/CSSToken.h"
#include "core/dom/DOMException.h"
#include "core/dom/Document.h"
#include "platform/logging/Assertions.h"
#include "platform/text/String.h"

#include <string>

namespace Quendril {

namespace CSSRuleDetail {

CSSRule* createWrapper(StyleRuleBase* rule, CSSStyleSheet* sheet, CSSRule* parent)
{
    // The rule's type is what makes each cast valid. There is no default case, so a type without
    // its own case runs into the assertion below instead of getting a wrong wrapper.
    switch (rule->type()) {
    case StyleRuleBase::kStyleRule:
        return new CSSStyleRule(static_cast<StyleRule*>(rule), sheet, parent);
    case StyleRuleBase::kImportRule:
        return new CSSImportRule(rule, sheet, parent);
    case StyleRuleBase::kMediaRule:
        return new CSSMediaRule(static_cast<StyleRuleGroup*>(rule), sheet, parent);
    case StyleRuleBase::kFontFaceRule:
        return new CSSFontFaceRule(rule, sheet, parent);
    case StyleRuleBase::kKeyframesRule:
        return new CSSKeyframesRule(static_cast<StyleRuleKeyframes*>(rule), sheet, parent);
    case StyleRuleBase::kKeyframeRule:
        return new CSSKeyframeRule(static_cast<StyleRuleKeyframe*>(rule), sheet, parent);
    case StyleRuleBase::kNamespaceRule:
        return new CSSNamespaceRule(rule, sheet, parent);
    case StyleRuleBase::kSupportsRule:
        return new CSSSupportsRule(static_cast<StyleRuleGroup*>(rule), sheet, parent);
    case StyleRuleBase::kCounterStyleRule:
        return new CSSCounterStyleRule(rule, sheet, parent);
    }
    RELEASE_ASSERT_NOT_REACHED();
}

std::string utf8(String* text) { return text ? text->toUTF8String() : std::string(); }

} // namespace CSSRuleDetail

// ---- CSSRule ---------------------------------------------------------------------------

CSSRule::CSSRule(StyleRuleBase* rule, CSSStyleSheet* parentSheet, CSSRule* parentRule)
    : m_rule(rule)
    , m_parentSheet(parentSheet)
    , m_parentRule(parentRule)
    , m_parentIsRule(parentRule)
{
}

CSSRule* CSSRule::wrapperFor(StyleRuleBase* rule, CSSStyleSheet* parentSheet)
{
    // The wrapper is made once and kept by the rule, so repeated reads give the same object. The
    // parent passed in counts only on that first call; later calls ignore it.
    if (!rule->cssomWrapper())
        rule->setCSSOMWrapper(CSSRuleDetail::createWrapper(rule, parentSheet, nullptr));
    return rule->cssomWrapper();
}

CSSRule* CSSRule::wrapperFor(StyleRuleBase* rule, CSSRule* parentRule)
{
    if (!rule->cssomWrapper())
        rule->setCSSOMWrapper(CSSRuleDetail::createWrapper(rule, nullptr, parentRule));
    return rule->cssomWrapper();
}

// The enumerator's value is handed out as it is, so renumbering the internal enum would change
// what callers see.
uint16_t CSSRule::type() const { return static_cast<uint16_t>(m_rule->type()); }

String* CSSRule::cssText() const { return m_rule->cssText(); }

CSSStyleSheet* CSSRule::parentStyleSheet() const
{
    const CSSRule* rule = this;
    // The detached flag is tested at every level because detach() marks only the removed rule
    // itself. For a style rule inside a removed media rule, the first pass finds nothing, moves up
    // to the media rule and returns null there.
    while (rule) {
        if (rule->m_detached)
            return nullptr;
        if (!rule->m_parentIsRule)
            return rule->m_parentSheet;
        rule = rule->m_parentRule;
    }
    return nullptr;
}

// Only the flag changes; the parent pointers stay, so document() can still find its way from a
// removed rule.
void CSSRule::detach() { m_detached = true; }

void CSSRule::checkAttached() const
{
    if (parentStyleSheet())
        return;
    // document() ignores detachment, so the exception can still be given the context of the
    // document the rule came from.
    Document* document = this->document();
    throw new DOMException(document ? document->executionContext() : nullptr, DOMException::InvalidStateError,
        "The rule is no longer in its style sheet.");
}

Document* CSSRule::document() const
{
    // The sheet the rule was last in, detached or not.
    const CSSRule* rule = this;
    while (rule && rule->m_parentIsRule)
        rule = rule->m_parentRule;
    CSSStyleSheet* sheet = rule ? rule->m_parentSheet : nullptr;
    if (!sheet)
        return nullptr;
    // An imported sheet is resolved through the node that owns the importing sheet; the sheet's
    // own document is asked only when there is no such node.
    Node* owner = sheet->importingOwnerNode();
    return owner ? owner->ownerDocument() : sheet->ownerDocument();
}

ScriptBindingInstance* CSSRule::scriptBindingInstance()
{
    // Walks up as document() does, without looking at the detached flags, so a removed rule still
    // finds its binding instance.
    const CSSRule* rule = this;
    while (rule && rule->m_parentIsRule)
        rule = rule->m_parentRule;
    CSSStyleSheet* sheet = rule ? rule->m_parentSheet : nullptr;
    return sheet ? sheet->scriptBindingInstance() : nullptr;
}

void CSSRule::markSheetStyleDirty()
{
    // Does nothing for a detached rule, whose content no longer affects a sheet. A caller that
    // removes a child therefore marks through the parent, not through the child.
    if (CSSStyleSheet* sheet = parentStyleSheet())
        sheet->markStyleDirty();
}

// ---- Style rules -------------------------------------------------------------------

CSSStyleRule::CSSStyleRule(StyleRule* rule, CSSStyleSheet* sheet, CSSRule* parent)
    : CSSRule(rule, sheet, parent)
{
}

String* CSSStyleRule::selectorText() const
{
    return static_cast<StyleRule*>(internalRule())->selector().selectorText();
}

void CSSStyleRule::setSelectorText(String* text)
{
    checkAttached();
    CSSParser parser(document());
    CSSSelectorVector selectors;
    // An invalid text, or anything after the list, changes nothing.
    if (!parser.parseSelectorQuery(text ? text : String::emptyString, selectors) || selectors.empty())
        return;
    // The flags are updated once the new selector is in place, and the sheet is marked last, when
    // the rule is complete.
    auto* rule = static_cast<StyleRule*>(internalRule());
    rule->setSelector(*selectors[0]);
    rule->updateSelectorFlags();
    markSheetStyleDirty();
}

CSSStyleDeclaration* CSSStyleRule::style()
{
    // Created on first read and then kept, so a script that compares two reads gets the same
    // object. It is handed this rule along with the declaration.
    if (!m_style)
        m_style = StyleRuleCSSStyleDeclaration::create(static_cast<StyleRule*>(internalRule())->declaration(), this);
    return m_style;
}

// ---- Grouping rules --------------------------------------------------------------

CSSGroupingRule::CSSGroupingRule(StyleRuleGroup* rule, CSSStyleSheet* sheet, CSSRule* parent)
    : CSSRule(rule, sheet, parent)
{
}

StyleRuleGroup* CSSGroupingRule::group() const { return static_cast<StyleRuleGroup*>(internalRule()); }

CSSRuleList* CSSGroupingRule::cssRules()
{
    // The list is given the rule, not a copy of its children, and one list serves all reads.
    if (!m_list)
        m_list = new LiveCSSRuleList(this);
    return m_list;
}

uint32_t CSSGroupingRule::length() const { return static_cast<uint32_t>(group()->childRules().size()); }

CSSRule* CSSGroupingRule::item(uint32_t index)
{
    // The wrapper is the child rule's own, so every reader of the group
    // sees the same children whatever was edited through another path.
    if (index >= length())
        return nullptr;
    return wrapperFor(group()->childRules()[index], this);
}

uint32_t CSSGroupingRule::insertRule(String* text, uint32_t index)
{
    checkAttached();
    Document* document = this->document();
    ExecutionContext* context = document ? document->executionContext() : nullptr;
    // An index equal to the length is allowed and appends: with 3 child rules, 3 is accepted and 4
    // throws. This check and those below come before the group is touched, so a failed insertion
    // leaves it as it was.
    if (index > length()) {
        // The cast brings back the sign of a negative script argument: -1 arrives as 4294967295
        // and is reported as -1.
        std::string message = "the index " + std::to_string(static_cast<int32_t>(index))
            + " must be less than or equal to the length of the rule list.";
        throw new DOMException(context, DOMException::IndexSizeError, message.c_str());
    }
    StyleRuleVector rules;
    {
        // The inner block ends the parser's life before the result is used. The token reference is
        // declared after the parser and so is destroyed before it.
        CSSParser parser(document);
        CSSTokenRef first(parser.startTokenizer(text ? text : String::emptyString));
        parser.parseRule(rules, CSSParser::kTopLevelContext, true);
    }
    // Exactly one rule must result: a text that yields none is refused like one that yields
    // several.
    if (rules.size() != 1) {
        std::string message = "the rule '" + CSSRuleDetail::utf8(text) + "' is invalid and cannot be parsed.";
        throw new DOMException(context, DOMException::SyntaxError, message.c_str());
    }
    // Tested after parsing, as an import is well formed in itself and only its place is wrong;
    // hence a different exception from the one above.
    if (rules[0]->type() == StyleRuleBase::kImportRule) {
        throw new DOMException(
            context, DOMException::HierarchyRequestError, "'@import' rules cannot be inserted inside a group rule.");
    }
    // The new rule gets no wrapper here; item() makes one when the rule is first read.
    group()->insertChildRule(index, rules[0]);
    markSheetStyleDirty();
    return index;
}

void CSSGroupingRule::deleteRule(uint32_t index)
{
    checkAttached();
    // Unlike in insertRule, an index equal to the length is refused, as there is no rule at that
    // place: with 3 child rules, 2 is the highest valid index. An empty group refuses every index.
    if (index >= length()) {
        Document* document = this->document();
        std::string message = "the index " + std::to_string(static_cast<int32_t>(index))
            + " is greater than the length of the rule list.";
        throw new DOMException(
            document ? document->executionContext() : nullptr, DOMException::IndexSizeError, message.c_str());
    }
    // Fetched before the removal, since afterwards this index means the next rule or nothing.
    StyleRuleBase* child = group()->childRules()[index];
    group()->removeChildRule(index);
    // A child that was never read has no wrapper, and none is made just to be detached. An
    // existing one is cut off, so that its setters guarded by checkAttached throw from now on.
    if (CSSRule* wrapper = child->cssomWrapper())
        wrapper->detach();
    markSheetStyleDirty();
}

namespace {

// A change of a rule's media may change which rules apply.
class RuleMediaListClient final : public MediaListClient {
public:
    explicit RuleMediaListClient(CSSRule* rule)
        : m_rule(rule)
    {
    }
    // Goes through the rule at the time of the change, so editing the media of a rule that has
    // since been removed marks no sheet.
    void mediaListChanged() override { m_rule->markSheetStyleDirty(); }

private:
    CSSRule* m_rule;
};

} // namespace

CSSMediaRule::CSSMediaRule(StyleRuleGroup* rule, CSSStyleSheet* sheet, CSSRule* parent)
    : CSSGroupingRule(rule, sheet, parent)
{
}

MediaList* CSSMediaRule::media()
{
    auto* rule = static_cast<StyleRuleMedia*>(internalRule());
    // Without queries there is nothing for a MediaList to edit, so the answer is null;
    // conditionText gives an empty string in the same case.
    if (!rule->mediaQueries())
        return nullptr;
    if (!m_media)
        m_media = new MediaList(rule->mediaQueries(), new RuleMediaListClient(this));
    return m_media;
}

String* CSSMediaRule::conditionText() const
{
    auto* rule = static_cast<StyleRuleMedia*>(internalRule());
    return rule->mediaQueries() ? rule->mediaQueries()->toString() : String::emptyString;
}

CSSSupportsRule::CSSSupportsRule(StyleRuleGroup* rule, CSSStyleSheet* sheet, CSSRule* parent)
    : CSSGroupingRule(rule, sheet, parent)
{
}

String* CSSSupportsRule::conditionText() const
{
    String* text = static_cast<StyleRuleSupports*>(internalRule())->conditionText();
    return text ? text : String::emptyString;
}

void CSSSupportsRule::setConditionText(String* text)
{
    checkAttached();
    auto* rule = static_cast<StyleRuleSupports*>(internalRule());
    // Only a text that evaluates to true gets past this line, so the result can be set to true
    // below without a second evaluation. Otherwise the old condition and its result stay.
    if (!StyleRuleSupports::evaluateConditionText(document(), text))
        return;
    // Read before the result is overwritten; it decides whether the sheet has to be marked. If the
    // rule applied before, it still applies and nothing is marked.
    bool wasApplied = rule->conditionResult();
    rule->setConditionText(text);
    rule->setConditionResult(true);
    // Rules that did not apply under the old condition apply now.
    if (!wasApplied)
        markSheetStyleDirty();
}

// ---- Other rules -----------------------------------------------------------------

CSSImportRule::CSSImportRule(StyleRuleBase* rule, CSSStyleSheet* sheet, CSSRule* parent)
    : CSSRule(rule, sheet, parent)
{
}

String* CSSImportRule::href() const { return static_cast<StyleRuleImport*>(internalRule())->href(); }

MediaList* CSSImportRule::media()
{
    // An import without media gets an empty list on first read, which
    // matches all media as no list does.
    auto* rule = static_cast<StyleRuleImport*>(internalRule());
    // The new list is stored in the rule before it is wrapped, so edits made through the MediaList
    // reach the rule's own queries.
    if (!rule->mediaQueries())
        rule->setMediaQueries(ParsedMediaQueryList::create(document()));
    if (!m_media)
        m_media = new MediaList(rule->mediaQueries(), new RuleMediaListClient(this));
    return m_media;
}

CSSStyleSheet* CSSImportRule::styleSheet()
{
    CSSStyleSheet* sheet = static_cast<StyleRuleImport*>(internalRule())->styleSheet();
    // The link back to this wrapper is made on first read, because the sheet can exist before any
    // wrapper does. An owner that is already set is left alone.
    if (sheet && !sheet->ownerRule())
        sheet->setOwnerRule(this);
    return sheet;
}

CSSFontFaceRule::CSSFontFaceRule(StyleRuleBase* rule, CSSStyleSheet* sheet, CSSRule* parent)
    : CSSRule(rule, sheet, parent)
{
}

CSSStyleDeclaration* CSSFontFaceRule::style()
{
    if (!m_style)
        m_style = StyleRuleCSSStyleDeclaration::create(
            static_cast<StyleRuleFontFace*>(internalRule())->declaration(), this);
    return m_style;
}

CSSNamespaceRule::CSSNamespaceRule(StyleRuleBase* rule, CSSStyleSheet* sheet, CSSRule* parent)
    : CSSRule(rule, sheet, parent)
{
}

String* CSSNamespaceRule::namespaceURI() const
{
    // A missing namespace or prefix is returned as an empty string, so callers of these two
    // getters never get null.
    String* uri = static_cast<StyleRuleNamespace*>(internalRule())->namespaceURI();
    return uri ? uri : String::emptyString;
}

String* CSSNamespaceRule::prefix() const
{
    String* prefix = static_cast<StyleRuleNamespace*>(internalRule())->prefix();
    return prefix ? prefix : String::emptyString;
}

CSSCounterStyleRule::CSSCounterStyleRule(StyleRuleBase* rule, CSSStyleSheet* sheet, CSSRule* parent)
    : CSSRule(rule, sheet, parent)
{
}

// ---- Keyframes ---------------------------------------------------------------------

CSSKeyframeRule::CSSKeyframeRule(StyleRuleKeyframe* rule, CSSStyleSheet* sheet, CSSRule* parent)
    : CSSRule(rule, sheet, parent)
{
}

String* CSSKeyframeRule::keyText() const { return static_cast<StyleRuleKeyframe*>(internalRule())->keyText(); }

void CSSKeyframeRule::setKeyText(String* text)
{
    checkAttached();
    Document* document = this->document();
    if (!static_cast<StyleRuleKeyframe*>(internalRule())->setKeyText(document, text)) {
        std::string message
            = "Failed to set the 'keyText' property on 'CSSKeyframeRule': The key '" + CSSRuleDetail::utf8(text) + "' is invalid and cannot be parsed";
        throw new DOMException(
            document ? document->executionContext() : nullptr, DOMException::IndexSizeError, message.c_str());
    }
    // The key lives in the keyframe, so the rule around it must be told: its version is raised and
    // the sheet is marked through it. The type is checked first because the cast is valid only for
    // a keyframes parent.
    if (CSSRule* parent = parentRule()) {
        if (parent->internalRule()->type() == StyleRuleBase::kKeyframesRule)
            static_cast<StyleRuleKeyframes*>(parent->internalRule())->increaseVersion();
        parent->markSheetStyleDirty();
    }
}

CSSStyleDeclaration* CSSKeyframeRule::style()
{
    if (!m_style)
        m_style = StyleRuleCSSStyleDeclaration::create(
            static_cast<StyleRuleKeyframe*>(internalRule())->declaration(), this);
    return m_style;
}

CSSKeyframesRule::CSSKeyframesRule(StyleRuleKeyframes* rule, CSSStyleSheet* sheet, CSSRule* parent)
    : CSSRule(rule, sheet, parent)
{
}

StyleRuleKeyframes* CSSKeyframesRule::keyframes() const { return static_cast<StyleRuleKeyframes*>(internalRule()); }

String* CSSKeyframesRule::name() const { return keyframes()->name(); }

void CSSKeyframesRule::setName(String* name)
{
    checkAttached();
    keyframes()->setName(name ? name : String::emptyString);
}

CSSRuleList* CSSKeyframesRule::cssRules()
{
    if (!m_list)
        m_list = new LiveCSSRuleList(this);
    return m_list;
}

uint32_t CSSKeyframesRule::length() const { return static_cast<uint32_t>(keyframes()->keyframes().size()); }

CSSRule* CSSKeyframesRule::item(uint32_t index)
{
    if (index >= length())
        return nullptr;
    // Passing this rule as parent lets a new keyframe wrapper reach the sheet through it, which
    // checkAttached and setKeyText depend on.
    return wrapperFor(keyframes()->keyframes()[index], this);
}

void CSSKeyframesRule::appendRule(String* text)
{
    checkAttached();
    StyleRuleVector rules;
    {
        CSSParser parser(document());
        // Surrounding white space is trimmed before parsing; a null text is parsed as an empty
        // one.
        CSSTokenRef first(parser.startTokenizer(text ? text->trim() : String::emptyString));
        parser.parseKeyframeRule(rules);
    }
    // A text that does not give exactly one keyframe is ignored without an exception, unlike in
    // CSSGroupingRule::insertRule.
    if (rules.size() != 1)
        return;
    keyframes()->appendKeyframe(static_cast<StyleRuleKeyframe*>(rules[0]));
    markSheetStyleDirty();
}

void CSSKeyframesRule::deleteRule(String* keyText)
{
    checkAttached();
    int32_t index = keyframes()->findKeyframeIndex(document(), keyText);
    // A negative index means that no keyframe has this key. It must be caught before the casts
    // below, which would turn -1 into 4294967295.
    if (index < 0)
        return;
    // Held across the deletion, so that its wrapper, if one was ever made, can still be found and
    // detached.
    StyleRuleBase* keyframe = keyframes()->keyframes()[static_cast<uint32_t>(index)];
    keyframes()->deleteKeyframe(static_cast<uint32_t>(index));
    if (CSSRule* wrapper = keyframe->cssomWrapper())
        wrapper->detach();
    markSheetStyleDirty();
}

CSSKeyframeRule* CSSKeyframesRule::findRule(String* keyText)
{
    // There is no attachment check, as this only reads: a removed keyframes rule can still be
    // searched.
    int32_t index = keyframes()->findKeyframeIndex(document(), keyText);
    // Going through item() gives the same wrapper as access by index. The cast relies on the
    // entries being keyframe rules, for which createWrapper makes a CSSKeyframeRule.
    return index < 0 ? nullptr : static_cast<CSSKeyframeRule*>(item(static_cast<uint32_t>(index)));
}

} // namespace Quendril
