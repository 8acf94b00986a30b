// The script interface of a style sheet: its rule list, rule insertion and
// deletion, its owner rule, title, media and disabled flag, and the
// restyle that every edit asks for.
#include "core/css/om/CSSStyleSheet.h"

#include "core/css/media/MediaList.h"
#include "core/css/media/MediaQuery.h"
#include "core/css/om/CSSRule.h"
#include "core/css/om/CSSRuleList.h"
#include "core/css/parser/CSSParser.h"
#include "core/css/tokenizer/CSSToken.h"
#include "core/dom/DOMException.h"
#include "core/dom/Document.h"
#include "core/dom/Element.h"
#include "core/page/BrowsingContext.h"
#include "core/style/StyleResolver.h"
#include "platform/text/String.h"

#include <string>

namespace Quendril {

namespace {

// A change of the sheet's media may change which of its rules apply.
class SheetMediaListClient final : public MediaListClient {
public:
    // The client keeps a plain pointer to the sheet and does nothing but pass the change on.
    explicit SheetMediaListClient(CSSStyleSheet* sheet)
        : m_sheet(sheet)
    {
    }
    void mediaListChanged() override { m_sheet->markStyleDirty(); }

private:
    CSSStyleSheet* m_sheet;
};

} // namespace

ScriptBindingInstance* CSSStyleSheet::scriptBindingInstance()
{
    // importingOwnerNode climbs the import chain, so an imported sheet gets the instance of the
    // element that holds its top sheet, although its own m_ownerNode is null.
    if (Node* owner = importingOwnerNode())
        return owner->scriptBindingInstance();
    return m_ownerDocument ? m_ownerDocument->scriptBindingInstance() : nullptr;
}

String* CSSStyleSheet::type() const { return String::fromASCII("text/css"); }

String* CSSStyleSheet::href() const
{
    // A linked or imported sheet keeps its own address; a sheet written in
    // the document has none.
    return m_url ? m_url : String::emptyString;
}

CSSStyleSheet* CSSStyleSheet::parentStyleSheet() const
{
    // The parent is reached through the import rule and not stored here. deleteRule and
    // replaceSync clear the rule's parent, so a sheet whose import was removed stops reporting
    // one.
    return m_importedBy ? m_importedBy->parentStyleSheet() : nullptr;
}

String* CSSStyleSheet::title() const
{
    // Only the direct owner counts, not the top sheet's, so an imported sheet has an empty title.
    // The element test must come before the cast below.
    if (!m_ownerNode || !m_ownerNode->isElement())
        return String::emptyString;
    String* title = static_cast<Element*>(m_ownerNode)->getAttribute("title");
    return title ? title : String::emptyString;
}

MediaList* CSSStyleSheet::media()
{
    // A sheet made without media (an imported sheet, one made by script)
    // gets an empty list on first read, which matches all media as no list
    // does.
    if (!m_mediaQueries)
        m_mediaQueries = ParsedMediaQueryList::create(m_ownerDocument);
    // The wrapper is made once and kept, so repeated reads give scripts the same object. Its
    // client turns later edits of the list into a restyle.
    if (!m_mediaList)
        m_mediaList = new MediaList(m_mediaQueries, new SheetMediaListClient(this));
    return m_mediaList;
}

void CSSStyleSheet::setMedia(ParsedMediaQueryList* queries)
{
    m_mediaQueries = queries;
    // A wrapper that scripts already hold is pointed at the new list; otherwise their edits would
    // go to a list the sheet has stopped using.
    if (m_mediaList && queries)
        m_mediaList->setParsedList(queries);
}

void CSSStyleSheet::setDisabled(bool disabled)
{
    // Writing the value the flag already has must not cost a rebuild and a restyle.
    if (m_isDisabled == disabled)
        return;
    m_isDisabled = disabled;
    markStyleDirty();
}

void CSSStyleSheet::markStyleDirty()
{
    Node* owner = importingOwnerNode();
    // The resolver comes from the owner node, which ties the rebuild to the tree scope holding the
    // sheet. Without an owner node no resolver is told, and only the full style update of the
    // owner document is requested.
    if (StyleResolver* resolver = owner ? owner->styleResolver() : nullptr)
        resolver->setSheetsChanged();
    Document* document = owner ? owner->ownerDocument() : m_ownerDocument;
    if (BrowsingContext* context = document ? document->browsingContext() : nullptr)
        context->setNeedsFullStyleUpdate();
}

CSSRule* CSSStyleSheet::ruleWrapperAt(uint32_t index)
{
    // ruleAt looks at the parsed rules, so a sheet whose text is still unread would seem to have
    // none.
    parseIfNeeded();
    StyleRuleBase* rule = ruleAt(index);
    return rule ? CSSRule::wrapperFor(rule, this) : nullptr;
}

namespace SheetScriptingDetail {

ExecutionContext* contextOf(const CSSStyleSheet& sheet)
{
    Node* owner = sheet.importingOwnerNode();
    if (owner)
        return owner->executionContext();
    return sheet.ownerDocument() ? sheet.ownerDocument()->executionContext() : nullptr;
}

void checkOriginClean(const CSSStyleSheet& sheet)
{
    if (!sheet.originClean())
        throw new DOMException(contextOf(sheet), DOMException::SecurityError);
}

std::string indexMessage(uint32_t index, int64_t maximum)
{
    // Written as signed 32-bit numbers: an index of 4294967295 reads -1.
    return "The index provided (" + std::to_string(static_cast<int32_t>(index)) + ") is larger than the maximum index ("
        + std::to_string(static_cast<int32_t>(maximum)) + ").";
}

} // namespace SheetScriptingDetail

CSSRuleList* CSSStyleSheet::cssRules()
{
    // The check comes before the parse, so a refused read throws without doing any work on the
    // text.
    SheetScriptingDetail::checkOriginClean(*this);
    parseIfNeeded();
    if (!m_cssRules)
        m_cssRules = new StyleSheetCSSRuleList(this);
    return m_cssRules;
}

uint32_t CSSStyleSheet::insertRule(String* text, uint32_t index)
{
    SheetScriptingDetail::checkOriginClean(*this);
    parseIfNeeded();
    uint32_t count = ruleCount();
    // An index equal to the count is allowed and appends: with 3 rules, 3 is accepted and 4
    // throws. Every check in this method runs before the first change, so a failed insertion
    // leaves the rule lists as they were.
    if (index > count)
        throw new DOMException(SheetScriptingDetail::contextOf(*this), DOMException::IndexSizeError, SheetScriptingDetail::indexMessage(index, count).c_str());
    StyleRuleVector rules;
    {
        CSSParser parser(m_ownerNode ? m_ownerNode->ownerDocument() : m_ownerDocument);
        CSSTokenRef first(parser.startTokenizer(text ? text : String::emptyString));
        parser.parseRule(rules, CSSParser::kTopLevelContext, true);
    }
    // Both no rule and two or more rules are refused, so rules[0] below exists.
    if (rules.size() != 1) {
        std::string message = "Failed to parse the rule '" + (text ? text->toUTF8String() : std::string()) + "'.";
        throw new DOMException(SheetScriptingDetail::contextOf(*this), DOMException::SyntaxError, message.c_str());
    }
    StyleRuleBase* rule = rules[0];
    // Indexes count the imports first. With 2 imports and 3 other rules, an import may go to 0
    // through 2 and another rule to 2 through 5; index 2 suits both. A style rule inserted at 4
    // lands at position 4 - 2 = 2 of m_rules.
    uint32_t importCount = static_cast<uint32_t>(m_importRules.size());
    bool isImport = rule->type() == StyleRuleBase::kImportRule;
    // Imports come first: an import only among them, any other rule only
    // after them.
    if ((isImport && index > importCount) || (!isImport && index < importCount))
        throw new DOMException(SheetScriptingDetail::contextOf(*this), DOMException::HierarchyRequestError, "Failed to insert the rule.");
    if (isImport) {
        auto* import = static_cast<StyleRuleImport*>(rule);
        reserveForInsert(m_importRules);
        m_importRules.insert(m_importRules.begin() + index, import);
        import->setParentStyleSheet(this);
        import->requestSheet();
    } else {
        reserveForInsert(m_rules);
        m_rules.insert(m_rules.begin() + (index - importCount), rule);
    }
    markStyleDirty();
    return index;
}

void CSSStyleSheet::deleteRule(uint32_t index)
{
    SheetScriptingDetail::checkOriginClean(*this);
    parseIfNeeded();
    uint32_t count = ruleCount();
    // Unlike insertion, the count itself is out of range here. The maximum is worked out in 64
    // bits so that it can go below zero: deleting index 0 of an empty sheet reports a maximum
    // index of -1.
    if (index >= count) {
        throw new DOMException(
            SheetScriptingDetail::contextOf(*this), DOMException::IndexSizeError, SheetScriptingDetail::indexMessage(index, int64_t(count) - 1).c_str());
    }
    // The rule is fetched before the erase, because afterwards the same index names the following
    // rule or nothing, and the wrapper still has to be found.
    StyleRuleBase* rule = ruleAt(index);
    uint32_t importCount = static_cast<uint32_t>(m_importRules.size());
    if (index < importCount) {
        m_importRules[index]->setParentStyleSheet(nullptr);
        m_importRules.erase(m_importRules.begin() + index);
        shrinkAfterRemove(m_importRules);
    } else {
        m_rules.erase(m_rules.begin() + (index - importCount));
        shrinkAfterRemove(m_rules);
    }
    // A wrapper exists only if scripts have asked for this rule.
    if (CSSRule* wrapper = rule->cssomWrapper())
        wrapper->detach();
    markStyleDirty();
}

void CSSStyleSheet::replaceSync(String* text)
{
    parseIfNeeded();
    // Wrappers are detached while the old rules are still listed, since ruleAt can't find them
    // once the vectors are emptied.
    for (uint32_t i = 0; i < ruleCount(); ++i) {
        if (CSSRule* wrapper = ruleAt(i)->cssomWrapper())
            wrapper->detach();
    }
    dropImports();
    for (StyleRuleImport* import : m_importRules)
        import->setParentStyleSheet(nullptr);
    // Swapping with a fresh vector also gives up the old capacity, which clear() would keep. Both
    // lists must be empty before the parse below, which appends to them.
    StyleRuleVector().swap(m_rules);
    StyleRuleImportVector().swap(m_importRules);
    // The new text is parsed at once; imports are not loaded by a
    // replacement, so they are dropped again.
    m_sourceText = text && text->length() ? text : String::emptyString;
    parseIfNeeded();
    dropImports();
    for (StyleRuleImport* import : m_importRules)
        import->setParentStyleSheet(nullptr);
    StyleRuleImportVector().swap(m_importRules);
    // One request covers the whole replacement, the removed rules as well as the new ones.
    markStyleDirty();
}

} // namespace Quendril
