/*
 * Turns the style sheets of one tree scope, a document or a shadow tree, into cascade results for
 * elements. Sheet changes only raise a flag; the next collection rebuilds the rule buckets, the
 * media query results and the font faces together. Resolving an element looks up buckets by id,
 * class and tag, matches and sorts the candidates, gathers custom properties, then applies
 * declarations in passes so that a later value overwrites an earlier one. References to variables
 * are expanded on the way, from the custom properties gathered just before. Each resulting value
 * goes to a property family's handler or is stored in the cascade record.
 */
#include "core/style/StyleResolver.h"

#include "core/css/om/CSSStyleDeclaration.h"
#include "core/css/om/CSSStyleSheet.h"
#include "core/css/om/CustomPropertyMap.h"
#include "core/css/om/StyleRule.h"
#include "core/css/selectors/CSSSelector.h"
#include "core/css/values/QuietUnsupportedPropertyWarnings.h"
#include "core/dom/Document.h"
#include "core/dom/Element.h"
#include "core/dom/ShadowRoot.h"
#include "Quendril.h"
#include "core/dom/ExecutionContext.h"
#include "core/page/BrowsingContext.h"
#include "core/style/CSSVariableSubstitution.h"
#include "core/style/DocumentFontFaces.h"
#include "core/style/ComputedStyle.h"
#include "core/style/StylePropertyApplication.h"
#include "core/style/StructureReadSelectors.h"
#include "core/style/StyleResolveContext.h"
#include "core/page/WebView.h"
#include "core/util/AtomicString.h"
#include "platform/text/String.h"
#include "platform/url/ResourceURL.h"

#include <gc.h>

#include <algorithm>

namespace Quendril {

StyleResolver::StyleResolver(Document* document, ShadowRoot* shadowRoot)
    : m_document(document)
    , m_shadowRoot(shadowRoot)
    , m_ruleSet(new RuleSet)
{
    // Every tree scope cascades the user-agent rules itself, first. Taking
    // the sheet is part of making the scope, so it asks for no rendering.
    m_sheets.reserve(2);
    // The user-agent sheet takes slot 0, and the loops over m_sheets rely on that: index 0 is
    // exempt from the disabled and media checks that the other sheets go through.
    m_sheets.push_back(sharedUserAgentStyleSheet(document));
    BrowsingContext* context = document ? document->browsingContext() : nullptr;
    // The size is read once, when the resolver is made. Without a browsing context or a view the
    // member is left as it was.
    if (WebView* view = context ? context->webView() : nullptr)
        m_defaultFontSize = static_cast<uint32_t>(view->defaultFontSize());
}

// Built on the first call and cached, so a setting that changes afterwards does not alter the list
// this resolver hands out. With no view, no setting or no usable name, the list holds the single
// family sans-serif.
FontFamilyList* StyleResolver::defaultFontFamilies()
{
    if (m_defaultFontFamilies)
        return m_defaultFontFamilies;
    BrowsingContext* context = m_document ? m_document->browsingContext() : nullptr;
    WebView* view = context ? context->webView() : nullptr;
    String* setting = view ? view->defaultFontFamily() : nullptr;
    std::string text = setting ? setting->toUTF8String() : std::string();
    // A comma-separated list of names; blanks around a name are dropped.
    std::vector<String*> families;
    size_t start = 0;
    // The test is <= so that the piece after the last comma is visited too. For "Arial, , Noto
    // Sans" the pieces start at 0, 6 and 8: the first gives "Arial", the second holds only a blank
    // and is dropped, the third gives the nine characters from index 9. The next start, 19, is
    // past the size 18 and ends the loop.
    while (start <= text.size()) {
        size_t end = text.find(',', start);
        if (end == std::string::npos)
            end = text.size();
        // This search does not stop at the comma, so for a blank piece it can land on the comma
        // itself or in a later piece. The first < end test below rejects those.
        size_t first = text.find_first_not_of(" \t", start);
        // The backward search starts just before the comma. A leading comma gives end 0, where end
        // - 1 would wrap around to the largest size_t, hence the guard.
        size_t last = text.find_last_not_of(" \t", end ? end - 1 : 0);
        if (first != std::string::npos && first < end && last != std::string::npos && last >= first)
            families.push_back(AtomicString::createAtomicString(text.data() + first, last - first + 1));
        start = end + 1;
    }
    if (families.empty())
        families.push_back(AtomicString::createAtomicString("sans-serif"));
    m_defaultFontFamilies = FontFamilyList::create(families.data(), families.size());
    return m_defaultFontFamilies;
}

// The order of steps matters: rules exist only once the sheet is parsed, so marking them comes
// after parsing. ruleOrderLess and the cascade passes read that mark to tell user-agent rules from
// author rules.
CSSStyleSheet* StyleResolver::createUserAgentStyleSheet()
{
    auto* sheet = new CSSStyleSheet(nullptr, Document::userAgentStyleSheetText());
    {
        // The built-in sheet names properties the engine does not support
        // yet; that is no news to the page's author.
        QuietUnsupportedPropertyWarnings quiet;
        sheet->parseIfNeeded();
    }
    sheet->markRulesFromUserAgentSheet();
    // Collected once, with every @media rule entered; resolvers reuse the
    // lists.
    sheet->collectRules(nullptr, nullptr, nullptr);
    return sheet;
}

// Documents with an engine share the sheet the engine holds. Otherwise one sheet for the whole
// process is made on first use and returned from then on.
CSSStyleSheet* StyleResolver::sharedUserAgentStyleSheet(Document* document)
{
    if (Quendril* engine = document ? document->quendril() : nullptr)
        return engine->userAgentStyleSheet();
    // The collector scans no static data: the slot is an uncollectable block.
    static CSSStyleSheet** processSheet
        = static_cast<CSSStyleSheet**>(GC_MALLOC_UNCOLLECTABLE(sizeof(CSSStyleSheet*)));
    // The collector hands out this kind of block zeroed, so a null slot means that no sheet has
    // been made yet.
    if (!*processSheet)
        *processSheet = createUserAgentStyleSheet();
    return *processSheet;
}

// ---- Sheets -----------------------------------------------------------------

void StyleResolver::setSheetsChanged()
{
    // Nothing is rebuilt here. collectSheetsAndFonts does the work when a style is next resolved,
    // so several sheet changes in a row cost one rebuild.
    m_sheetsChanged = true;
    // What the old rules read no longer tells until the new ones are in.
    if (isDocumentResolver() && m_document)
        m_document->structureReadKeys().invalidate();
}

// Keeps m_sheets in tree order of the owners, because rule positions are numbered in that order
// and decide between rules of equal specificity. A null sheet is ignored before any flag is
// raised.
void StyleResolver::addSheet(CSSStyleSheet* sheet)
{
    if (!sheet)
        return;
    setSheetsChanged();
    if (BrowsingContext* context = m_document ? m_document->browsingContext() : nullptr)
        context->setNeedsStyleSheetUpdate();
    // Before the first sheet whose owner follows this sheet's owner in tree
    // order, wherever in the tree that owner is; at the end for a sheet
    // without an owner.
    size_t position = m_sheets.size();
    if (Node* owner = sheet->ownerNode()) {
        for (size_t i = 0; i < m_sheets.size(); ++i) {
            Node* other = m_sheets[i]->ownerNode();
            // Sheets without an owner, and those of the same owner, give no position. A second
            // sheet of one owner therefore lands behind the first.
            if (!other || other == owner)
                continue;
            uint16_t relation = owner->compareDocumentPosition(other);
            // Following means that the other owner comes after this one. With owners A and C in
            // slots 1 and 2 and a new owner B between them, A does not follow B but C does, so the
            // new sheet goes into slot 2. The order of disconnected nodes says nothing about the
            // tree, so it is not used.
            if ((relation & Node::Following) && !(relation & Node::Disconnected)) {
                position = i;
                break;
            }
        }
    }
    reserveForInsert(m_sheets);
    m_sheets.insert(m_sheets.begin() + static_cast<std::ptrdiff_t>(position), sheet);
}

void StyleResolver::removeSheet(CSSStyleSheet* sheet)
{
    // The flags go up before the search, so even a sheet that is not in the list causes a new
    // collection.
    setSheetsChanged();
    if (BrowsingContext* context = m_document ? m_document->browsingContext() : nullptr)
        context->setNeedsStyleSheetUpdate();
    auto found = std::find(m_sheets.begin(), m_sheets.end(), sheet);
    if (found == m_sheets.end())
        return;
    m_sheets.erase(found);
    shrinkAfterRemove(m_sheets);
}

// Made on first use and then kept. It evaluates for the "screen" medium and takes its values from
// the document through DocumentMediaValues.
MediaQueryEvaluator* StyleResolver::mediaQueryEvaluator()
{
    if (!m_mediaQueryEvaluator)
        m_mediaQueryEvaluator = new MediaQueryEvaluator(String::fromASCII("screen"), new DocumentMediaValues(m_document));
    return m_mediaQueryEvaluator;
}

// Compares the results remembered by the last collection with what the same expressions give now,
// and stops at the first difference. It only reports: the rules stay as they are until the sheets
// are marked changed and collected again.
bool StyleResolver::viewportDependentMediaResultsChanged()
{
    if (m_viewportResults.empty())
        return false;
    // A copy: evaluating reads the view and must not see the list change.
    MediaQueryResultList results(m_viewportResults);
    MediaQueryEvaluator* evaluator = mediaQueryEvaluator();
    for (const MediaQueryResult& entry : results) {
        if (evaluator->eval(entry.expression) != entry.result)
            return true;
    }
    return false;
}

void StyleResolver::clearRules()
{
    // The vectors are swapped with empty temporaries instead of cleared, which also gives up their
    // storage. Numbering restarts at zero because all the rules are about to be filed again.
    m_ruleSet->clear();
    decltype(m_selectorAttributeNames)().swap(m_selectorAttributeNames);
    RuleEntryVector().swap(m_hostRules);
    m_ruleSequence = 0;
}

// Returns at once unless the sheets changed, so it is cheap to call before each resolve. Otherwise
// everything derived from the sheets is dropped and rebuilt from the first sheet to the last,
// which gives rules of later sheets higher positions.
void StyleResolver::collectSheetsAndFonts()
{
    if (!m_sheetsChanged)
        return;
    m_sheetsChanged = false;
    clearRules();
    MediaQueryResultList().swap(m_viewportResults);
    MediaQueryResultList().swap(m_deviceResults);
    MediaQueryEvaluator* evaluator = mediaQueryEvaluator();
    // Only a document's own resolver records what its selectors read of the tree structure; for a
    // shadow scope the pointer stays null.
    StructureReadKeys* keys = isDocumentResolver() && m_document ? &m_document->structureReadKeys() : nullptr;
    if (keys)
        keys->begin();
    for (size_t i = 0; i < m_sheets.size(); ++i) {
        CSSStyleSheet* sheet = m_sheets[i];
        if (i && sheet->isDisabled())
            continue;
        // The user-agent sheet (first) is collected once, when it is made,
        // and shared by every resolver.
        if (i || !sheet->hasCollectedRules()) {
            sheet->parseIfNeeded();
            // Both result lists are passed even when the query fails. The failed results have to
            // be remembered too, or viewportDependentMediaResultsChanged could not notice that a
            // skipped sheet now applies.
            if (sheet->mediaQueries()
                && !evaluator->evalQueryList(sheet->mediaQueries(), &m_viewportResults, &m_deviceResults))
                continue;
            sheet->collectRules(evaluator, &m_viewportResults, &m_deviceResults);
        }
        for (const CSSStyleSheet::CollectedStyleRule& collected : sheet->collectedStyleRules()) {
            StyleRule* rule = collected.rule;
            // A shadow scope keeps its :host rules for the host's cascade.
            if (!isDocumentResolver() && (rule->selectorFlags() & StyleRule::kOnlyHostSelector)) {
                // Host rules draw from the same counter as the others, so they keep their sheet
                // order among themselves. They skip addStyleRule and so never enter the buckets
                // used for elements inside the shadow tree.
                rule->setPosition(m_ruleSequence++);
                m_hostRules.push_back({ rule, collected.baseURL });
                continue;
            }
            addStyleRule(rule, collected.baseURL);
            if (keys)
                noteStructureReads(rule->selector(), *keys);
        }
        for (StyleRuleKeyframes* keyframes : sheet->collectedKeyframesRules())
            m_ruleSet->keyframesRules().push_back(keyframes);
    }
    registerFontFaces();
}

// Files a rule in exactly one bucket, chosen by the key of the selector's entry 0, the part
// matched against the element itself. A rule keyed on class "note" is then examined only for
// elements with that class. An empty selector is dropped without using up a position.
void StyleResolver::addStyleRule(StyleRule* rule, ResourceURL* baseURL)
{
    const CSSSelectorList& selector = rule->selector();
    if (selector.isEmpty())
        return;
    // The key only narrows the candidates. Unless the key is the whole selector,
    // collectMatchingRules still runs the full match on them.
    CompoundKey key = compoundKeyOf(selector, 0);
    auto noteAttribute = [this](const CSSSimpleSelector* simple) {
        if (!simple->isAttribute())
            return;
        addSelectorAttributeName(asAttribute(*simple).attribute().localName());
    };
    for (size_t i = 0; i < selector.size(); ++i) {
        const CSSSimpleSelector* simple = selector.at(i).selector;
        noteAttribute(simple);
        // Attribute selectors inside a pseudo-class argument count as well. The search goes one
        // level deep: arguments within the argument are not opened.
        if (simple->hasSelectorArgument()) {
            const CSSSelectorList& argument = asPseudo(*simple).argument();
            for (size_t j = 0; j < argument.size(); ++j)
                noteAttribute(argument.at(j).selector);
        }
    }
    // The position is stored in the rule, and resolvers can share the user-agent rules, so each
    // resolver writes it again. The relative order survives, since each walks the shared sheet
    // from front to back.
    rule->setPosition(m_ruleSequence++);
    RuleEntry entry { rule, baseURL };
    // Without a name to look up, the rule has to be tried on every element, so this list is the
    // costly one to let grow.
    if (!key.name)
        m_ruleSet->universalRules().push_back(entry);
    else if (key.kind == CSSSimpleSelector::kId)
        RuleSet::addToMap(m_ruleSet->idRules(), key.name, entry);
    else if (key.kind == CSSSimpleSelector::kClass)
        RuleSet::addToMap(m_ruleSet->classRules(), key.name, entry);
    else
        RuleSet::addToMap(m_ruleSet->tagRules(), key.name, entry);
}

// ---- Cascade ------------------------------------------------------------------

bool StyleResolver::ruleOrderLess(const RuleEntry& a, const RuleEntry& b)
{
    bool aAgent = a.rule->isFromUserAgentSheet();
    bool bAgent = b.rule->isFromUserAgentSheet();
    if (aAgent != bAgent)
        return aAgent;
    uint32_t aSpecificity = a.rule->selector().specificity();
    uint32_t bSpecificity = b.rule->selector().specificity();
    if (aSpecificity != bSpecificity)
        return aSpecificity < bSpecificity;
    return a.rule->position() < b.rule->position();
}

// Tests one bucket against the element, appends the matches to matched and notes in the record
// what the tests read. pseudoKind 0 asks for the element's own rules, another value for the rules
// of that pseudo-element only.
void StyleResolver::collectMatchingRules(StyleResolveContext& context, const RuleEntryVector& entries, ListKind kind,
    Element* element, MatchedRules& matched, CascadeRecord& record, uint32_t pseudoKind)
{
    AncestorHashStack& ancestors = context.ancestors();
    // The ancestor hashes describe one particular chain of parents. They may reject a rule only
    // when the top of the stack is this element's parent; otherwise each rule gets the full match.
    bool filterUsable = m_ancestorFilterEnabled && !ancestors.isEmpty() && ancestors.top() == element->parentNode();
    uint8_t wholeKeyFlag = kind == ListKind::Id ? StyleRule::kOnlyIdSelector
        : kind == ListKind::Class               ? StyleRule::kOnlyClassSelector
        : kind == ListKind::Tag                 ? StyleRule::kOnlyTypeSelector
                                                : 0;
    for (const RuleEntry& entry : entries) {
        StyleRule* rule = entry.rule;
        // When the selector is nothing but the key, finding the bucket already proved the match.
        // The universal list has no such flag, and for a pseudo-element the shortcut is off, since
        // a plain selector does not name one.
        if (!pseudoKind && wholeKeyFlag && (rule->selectorFlags() & wholeKeyFlag)) {
            matched.push_back(entry);
            continue;
        }
        const CSSSelectorList& selector = rule->selector();
        if (filterUsable && !ancestors.mayMatch(*rule)) {
            ++m_filterRejections;
            // The ancestor compounds' ids and classes still count as read.
            for (size_t i = 1; i < selector.size(); ++i) {
                // The rejection itself depended on these ids and classes. Without the bits the
                // record would look as if the element's style had nothing to do with them. The
                // bits are 0x2 for a class and 0x1 for an id.
                CSSSimpleSelector::Kind simple = selector.at(i).selector->kind();
                if (simple == CSSSimpleSelector::kClass)
                    record.selectorDependencies |= 0x2;
                else if (simple == CSSSimpleSelector::kId)
                    record.selectorDependencies |= 0x1;
            }
            continue;
        }
        MatchResult result;
        if (matchSelector(element, selector, 0, result, false) == Matches) {
            // Three outcomes of a match: a selector without a pseudo-element counts only for the
            // element itself, one naming the requested pseudo-element is taken, and one naming
            // another is only noted as existing.
            if (!result.pseudoElement) {
                if (!pseudoKind)
                    matched.push_back(entry);
            } else if (result.pseudoElement == pseudoKind) {
                record.pseudoKind = pseudoKind;
                matched.push_back(entry);
            } else {
                CSSStyleDeclaration* declaration = rule->declaration();
                // Before and after rules are noted only if the same rule declares content, as
                // without content no such box is generated. First-line and first-letter need no
                // content and are noted regardless.
                bool hasContent = declaration && declaration->hasProperty(CSSStyleValuePair::KeyKind::Content);
                switch (result.pseudoElement) {
                case 1:
                    record.pseudoStyleRules |= CascadeRecord::FirstLineRules;
                    break;
                case 2:
                    record.pseudoStyleRules |= CascadeRecord::FirstLetterRules;
                    break;
                case 3:
                    if (hasContent)
                        record.pseudoStyleRules |= CascadeRecord::BeforeRules;
                    break;
                case 4:
                    if (hasContent)
                        record.pseudoStyleRules |= CascadeRecord::AfterRules;
                    break;
                default:
                    break;
                }
            }
        }
        // Gathered for failed matches too, because a change in what was read can turn a failure
        // into a match. Bit 0x10 is kept only if matching really crossed a combinator.
        uint32_t dependencies = result.dependencies;
        if (!result.crossedCombinator)
            dependencies &= ~0x10u;
        record.selectorDependencies |= dependencies;
        record.ownStateDependencies |= result.ownStates;
        record.otherStateDependencies |= result.otherStates;
        record.structureFacts |= result.structureFacts;
    }
}

// Runs the whole cascade for one element or pseudo-element and leaves the outcome in record. The
// rules of this resolver must already be collected, since only the inner shadow resolver is
// brought up to date here. Values go into record.style if the caller set one, and into
// record.applied otherwise.
void StyleResolver::resolveElementStyle(
    StyleResolveContext& context, Element* element, CascadeRecord& record, uint32_t pseudoKind)
{
    MatchedRules matched;
    matched.reserve(32);
    String* id = element->idAtom();
    if (id && id->length()) {
        if (const RuleEntryVector* entries = m_ruleSet->find(m_ruleSet->idRules(), id))
            collectMatchingRules(context, *entries, ListKind::Id, element, matched, record, pseudoKind);
    }
    // A rule sits in a single bucket, so the lookups by id, class, tag and universal list do not
    // find the same rule twice through different kinds of key.
    for (size_t i = 0; i < element->classCount(); ++i) {
        if (const RuleEntryVector* entries = m_ruleSet->find(m_ruleSet->classRules(), element->classAt(i)))
            collectMatchingRules(context, *entries, ListKind::Class, element, matched, record, pseudoKind);
    }
    if (const RuleEntryVector* entries = m_ruleSet->find(m_ruleSet->tagRules(), element->localName()))
        collectMatchingRules(context, *entries, ListKind::Tag, element, matched, record, pseudoKind);
    collectMatchingRules(
        context, m_ruleSet->universalRules(), ListKind::Universal, element, matched, record, pseudoKind);
    // The :host rules of the element's own shadow tree.
    if (ShadowRoot* root = element->shadowRoot()) {
        StyleResolver* inner = root->styleResolver();
        if (inner && inner != this) {
            // The inner scope has its own changed flag, and its host rules may be stale or not yet
            // collected when the host is resolved first.
            inner->collectSheetsAndFonts();
            collectMatchingRules(
                context, inner->hostRules(), ListKind::Universal, element, matched, record, pseudoKind);
        }
    }
    // Two resolvers count positions independently, so a rule of this scope and a host rule can
    // compare equal. The stable sort then keeps the order of collection, with the host rule later.
    std::stable_sort(matched.begin(), matched.end(), ruleOrderLess);

    // Custom properties: later rules replace earlier values, the style
    // attribute comes last.
    auto gatherCustomProperties = [&record](const CSSStyleDeclaration* declaration) {
        // The map is created at the first custom property found, so an element that declares none
        // leaves record.customProperties as it was.
        CustomPropertyMap* declared = declaration ? declaration->customProperties() : nullptr;
        if (!declared || !declared->size())
            return;
        if (!record.customProperties)
            record.customProperties = CustomPropertyMap::create();
        for (uint64_t i = 0; i < declared->size(); ++i)
            record.customProperties->set(AtomicString(declared->at(i).name), declared->at(i).value);
    };
    // This has to finish before any declaration is applied. If an early rule has color: var(--c)
    // with --c: red and a later rule sets --c: blue, the early rule's color must come out blue.
    for (const RuleEntry& entry : matched)
        gatherCustomProperties(entry.rule->declaration());
    // The style attribute belongs to the element, not to its pseudo-elements, so it is left out
    // for them here and in passes 4 and 6.
    CSSStyleDeclaration* inlineStyle = pseudoKind ? nullptr : element->inlineStyle();
    gatherCustomProperties(inlineStyle);
    // customPropertyScope reads this member instead of taking a parameter. It holds the map of the
    // element resolved last, so variables must be substituted before another element is resolved.
    m_lastCustomPropertyMap = record.customProperties;
    // The style keeps its own custom properties: var() in the descendants
    // looks them up there.
    if (record.style && record.customProperties)
        record.style->replaceRareData(RareDataKind::CustomProperties, record.customProperties);

    ResourceURL* documentBase = nullptr;
    // Relative URLs in the style attribute resolve against this base; declarations from a rule use
    // the base stored with their rule entry.
    if (Document* document = element->ownerDocument())
        documentBase = document->executionContext() ? document->executionContext()->baseURL() : document->url();

    // 1. User-agent rules, normal declarations.
    for (const RuleEntry& entry : matched) {
        // Within a pass the sorted order of matched decides, and across passes the later pass
        // wins. That is why the origins get separate loops over the same list.
        if (entry.rule->isFromUserAgentSheet() && entry.rule->declaration())
            applyDeclarations(element, *entry.rule->declaration(), entry.baseURL, record, false,
                CascadeRecord::Origin::UserAgent);
    }
    // 2. Presentational attributes.
    CSSStyleDeclaration* presentational = CSSStyleDeclaration::create(element);
    element->collectPresentationalStyle(*presentational);
    if (presentational->length())
        applyDeclarations(element, *presentational, element->ownerDocument() ? element->ownerDocument()->url() : nullptr,
            record, false, CascadeRecord::Origin::Presentational);
    // 3. Author rules, normal declarations.
    for (const RuleEntry& entry : matched) {
        // Coming after the attributes, even the least specific author rule overrides a
        // presentational attribute.
        if (!entry.rule->isFromUserAgentSheet() && entry.rule->declaration())
            applyDeclarations(
                element, *entry.rule->declaration(), entry.baseURL, record, false, CascadeRecord::Origin::Author);
    }
    // 4. The style attribute, normal declarations.
    if (inlineStyle)
        applyDeclarations(element, *inlineStyle, documentBase, record, false, CascadeRecord::Origin::Inline);
    // 5. Author rules, important declarations.
    for (const RuleEntry& entry : matched) {
        // The same rules again, now for their important declarations. With color: blue in the
        // style attribute and color: red !important in a rule, pass 4 sets blue and this pass
        // replaces it with red.
        if (!entry.rule->isFromUserAgentSheet() && entry.rule->declaration())
            applyDeclarations(
                element, *entry.rule->declaration(), entry.baseURL, record, true, CascadeRecord::Origin::Author);
    }
    // 6. The style attribute, important declarations.
    if (inlineStyle)
        applyDeclarations(element, *inlineStyle, documentBase, record, true, CascadeRecord::Origin::Inline);
}

// Entry point for a single element: unlike the overload it calls, it collects the sheets first and
// builds its own context and record.
CascadeRecord* StyleResolver::resolveElementStyle(Element* element, uint32_t pseudoKind)
{
    collectSheetsAndFonts();
    StyleResolveContext context(element);
    auto* record = new CascadeRecord;
    resolveElementStyle(context, element, *record, pseudoKind);
    return record;
}

// Applies the declarations of one importance in their written order. The cascade calls it twice
// for author rules and the style attribute, once for each importance.
void StyleResolver::applyDeclarations(Element* element, const CSSStyleDeclaration& declaration, ResourceURL* baseURL,
    CascadeRecord& record, bool important, CascadeRecord::Origin origin)
{
    for (uint32_t i = 0; i < declaration.length(); ++i) {
        const CSSStyleValuePair& pair = declaration.pairAt(i);
        if (static_cast<bool>(pair.important) != important)
            continue;
        if (pair.valueKind != CSSStyleValuePair::kVariableReference) {
            applyOrRecord(element, record, pair, baseURL, origin, important);
            continue;
        }
        CSSStyleDeclaration* substituted = substituteVariables(element, pair, important);
        // The expanded declaration is temporary, yet its pairs may end up in record.applied, so
        // the record keeps hold of it. One reference in a shorthand such as margin can expand to
        // several pairs, hence the loop; an empty result applies nothing.
        record.substituted.push_back(substituted);
        for (uint32_t j = 0; j < substituted->length(); ++j)
            applyOrRecord(element, record, substituted->pairAt(j), baseURL, origin, important);
    }
}

CSSStyleDeclaration* StyleResolver::substituteVariables(Element* element, const CSSStyleValuePair& pair, bool important)
{
    return substituteVariables(element, pair, important, 1);
}

// Collects where a variable may be looked up: the element's own map first, then the maps kept in
// the styles of its ancestors. Ancestors must have their styles before their descendants, as one
// without a computed style contributes nothing. A null element has no ancestors.
void StyleResolver::customPropertyScope(
    const Element* element, CustomPropertyScope& scope, AncestorCustomProperties& ancestors) const
{
    scope.own = m_lastCustomPropertyMap;
    // The custom properties of the ancestors' styles, nearest first.
    ancestors.clear();
    for (Node* node = element ? element->parentForFrameTree() : nullptr; node; node = node->parentForFrameTree()) {
        const ComputedStyle* style = node->computedStyle();
        const ComputedStyleRareDataEntry* entry = style ? style->findRareData(RareDataKind::CustomProperties) : nullptr;
        if (entry && entry->record())
            ancestors.push_back(static_cast<const CustomPropertyMap*>(entry->record()));
    }
    // The scope borrows the vector's storage, so the vector must outlive the scope and must not
    // change while the scope is in use.
    scope.ancestors = ancestors.data();
    scope.ancestorCount = ancestors.size();
}

// Resolves the references to text, then parses that text as the value of the same property. If a
// reference still comes out, it goes another round; the round number is what guarantees an end.
CSSStyleDeclaration* StyleResolver::substituteVariables(
    Element* element, const CSSStyleValuePair& pair, bool important, unsigned round)
{
    CSSStyleDeclaration* result = CSSStyleDeclaration::create(element);
    // A reference that keeps giving references (a property naming itself,
    // two naming each other) is given up: the property stays unset.
    if (round > maxSubstitutionRounds)
        return result;
    CustomPropertyScope scope;
    AncestorCustomProperties inherited;
    customPropertyScope(element, scope, inherited);
    bool invalid = false;
    std::string text = resolveVariablePairText(scope, pair, &invalid);
    // A reference to a custom property defined nowhere (or in a reference
    // cycle, or whose substitution grew past its bound), without a fallback,
    // makes the declaration invalid at computed-value time: the property
    // (every longhand of a shorthand) takes its inherited value if it
    // inherits, its initial value otherwise, as with "unset".
    if (invalid) {
        static constexpr char unset[] = "unset";
        // The size of the array includes the terminating zero, so one is taken off to pass the
        // five letters.
        result->setPropertyInternal(pair.key(), unset, sizeof unset - 1, important);
        return result;
    }
    result->setPropertyInternal(pair.key(), text.data(), text.size(), important);
    // Another round is needed only when the text parsed to a single pair that is again a
    // reference. Anything else, including an empty declaration, is final.
    if (result->length() == 1 && result->pairAt(0).valueKind == CSSStyleValuePair::kVariableReference) {
        CSSStyleValuePair again = result->pairAt(0);
        // The marker is set on a copy, which becomes the input of the next round, so the
        // declaration in result stays unchanged.
        if (text.compare(0, 5, "calc(") == 0)
            again.secondaryValueKind = CSSStyleValuePair::kCalc;
        return substituteVariables(element, again, again.important, round + 1);
    }
    return result;
}

// The one place where a cascade value leaves the resolver's loops. With a style it takes effect at
// once; without one it is appended with its origin and base URL, in cascade order, so a reader of
// the list must let later entries win.
void StyleResolver::applyOrRecord(Element* element, CascadeRecord& record, const CSSStyleValuePair& pair,
    ResourceURL* baseURL, CascadeRecord::Origin origin, bool important)
{
    if (record.style)
        applyProperty(element, pair, baseURL, record.style, record.parentStyle, important);
    else
        record.applied.push_back({ pair.key(), pair, baseURL, origin, static_cast<bool>(pair.important) });
}

namespace {

// The family that owns a property key; None for keys whose properties have
// no effect here yet (or ever: src, fx, fy, fr, the border shorthands) and
// for all and the logical border shorthands, which the dispatch handles
// itself.
enum class PropertyFamily : uint8_t {
    None,
    Box,
    Text,
    Font,
    Content,
    Border,
    Background,
    Effect,
    Interaction,
    Flex,
    SVG,
    Animation
};

// Maps a numeric property key to its family. The early tests form a ladder in which each relies on
// the ones before: key 14 fails <= 12 and == 13, then meets <= 15 and is Flex. The numbers follow
// CSSStyleValuePair::KeyKind, so renumbering that enumeration means changing this function as
// well.
PropertyFamily propertyFamily(uint32_t key)
{
    using F = PropertyFamily;
    if (key <= 2)
        return key ? F::Text : F::None;
    if (key <= 12)
        return F::Background;
    if (key == 13)
        return F::Border;
    if (key <= 15)
        return F::Flex;
    if (key <= 17)
        return F::Content;
    if (key <= 20)
        return F::Text;
    if (key <= 49)
        return F::Box;
    if (key <= 53)
        return F::Text;
    if (key <= 56)
        return F::Box;
    if (key <= 85)
        return F::Border;
    if (key <= 90)
        return F::Content;
    if (key <= 94)
        return F::Text;
    // Single keys come before the remaining ranges because some are exceptions to them: 114 is
    // Effect although it lies within 110 to 132, which otherwise goes to SVG.
    switch (key) {
    case 97:
    case 100:
    case 101:
    case 102:
    case 103:
    case 109:
        return F::Box;
    case 105:
    case 107:
    case 167:
    case 168:
    case 169:
        return F::Content;
    case 106:
    case 172:
    case 185:
    case 187:
    case 188:
    case 189:
    case 190:
    case 195:
        return F::Text;
    case 108:
        return F::Border;
    case 95:
    case 96:
    case 98:
    case 99:
    case 104:
    case 114:
    case 170:
    case 171:
        return F::Effect;
    case 163:
    case 164:
    case 165:
    case 166:
    case 197:
        return F::Font;
    case 155:
    case 173:
    case 186:
    case 191:
    case 192:
    case 193:
    case 194:
        return F::Interaction;
    case 196:
        return F::SVG;
    default:
        break;
    }
    if (key >= 110 && key <= 132)
        return F::SVG;
    // Key 139 is left out of the range and falls through to None, as do keys such as 133 to 135
    // and 198 that no test names.
    if ((key >= 136 && key <= 146 && key != 139) || (key >= 174 && key <= 184))
        return F::Flex;
    if (key >= 147 && key <= 154)
        return F::Border;
    if (key >= 199 && key <= 210)
        return F::Animation;
    if (key >= 156 && key <= 162)
        return F::Background;
    return F::None;
}

} // namespace

// Keeps each name once, in order of first use. The comparison is by pointer, so equal names are
// merged only if they are the same String object.
void StyleResolver::addSelectorAttributeName(String* localName)
{
    if (std::find(m_selectorAttributeNames.begin(), m_selectorAttributeNames.end(), localName)
        == m_selectorAttributeNames.end())
        m_selectorAttributeNames.push_back(localName);
}

// Applies one value to the style. Key 0, keys above 224 and a missing style are ignored; the rest
// is sorted out here for all and the logical borders, and passed to a family handler for the
// others.
void StyleResolver::applyProperty(Element* element, const CSSStyleValuePair& pair, ResourceURL* baseURL,
    ComputedStyle* style, ComputedStyle* parentStyle, bool important)
{
    uint32_t key = pair.keyKind;
    if (!key || key > 224 || !style)
        return;
    // A style without a parent inherits the initial values.
    ComputedStyle* parent = parentStyle ? parentStyle : new ComputedStyle;
    PropertyApplication application { *this, element, baseURL, style, parent, important };
    if (key == static_cast<uint32_t>(CSSStyleValuePair::KeyKind::All)) {
        if (pair.valueKind == CSSStyleValuePair::kInherit)
            markExplicitInheritance(application);
        if (pair.valueKind <= CSSStyleValuePair::kUnset)
            applyAllProperties(this, element, pair.valueKind, baseURL, &application.style, parent, important);
        return;
    }
    if (key >= 221) {
        // border-block-start, border-block-end, border-inline-start,
        // border-inline-end: only the colour-given marker of the side.
        static constexpr RareDataKind sides[] = { RareDataKind::BorderBlockStart, RareDataKind::BorderBlockEnd,
            RareDataKind::BorderInlineStart, RareDataKind::BorderInlineEnd };
        // The upper bound checked at the top keeps the index within 0 to 3. Key 222, for example,
        // gives index 1, the end side of the block axis.
        style->ensureRecord<LogicalBorderSide>(sides[key - 221])->colorSpecified = 1;
        return;
    }
    switch (propertyFamily(key)) {
    case PropertyFamily::Box:
        return applyBoxProperty(application, pair);
    case PropertyFamily::Text:
        return applyTextProperty(application, pair);
    case PropertyFamily::Font:
        return applyFontProperty(application, pair);
    case PropertyFamily::Content:
        return applyContentProperty(application, pair);
    case PropertyFamily::Border:
        return applyBorderProperty(application, pair);
    case PropertyFamily::Background:
        return applyBackgroundProperty(application, pair);
    case PropertyFamily::Effect:
        return applyEffectProperty(application, pair);
    case PropertyFamily::Interaction:
        return applyInteractionProperty(application, pair);
    case PropertyFamily::SVG:
        return applySVGProperty(application, pair);
    case PropertyFamily::Flex:
        return applyFlexProperty(application, pair);
    case PropertyFamily::Animation:
        return applyAnimationProperty(application, pair);
    case PropertyFamily::None:
        return;
    }
}

// Carries out all by sending the same keyword through applyProperty for one key after another.
void StyleResolver::applyAllProperties(StyleResolver* resolver, Element* element, uint8_t valueKind,
    ResourceURL* baseURL, ComputedStyle** style, ComputedStyle* parentStyle, bool important)
{
    CSSStyleValuePair pair;
    pair.valueKind = valueKind;
    pair.secondaryValueKind = 6;
    pair.important = important;
    // Skipping All keeps applyProperty from calling back into this loop without end; direction and
    // unicode-bidi are exempt from all by the CSS standard. Keys above 224 are visited but ignored
    // by applyProperty, and 248 still fits the one-byte keyKind.
    for (uint32_t key = 1; key < 249; ++key) {
        if (key == static_cast<uint32_t>(CSSStyleValuePair::KeyKind::All)
            || key == static_cast<uint32_t>(CSSStyleValuePair::KeyKind::Direction)
            || key == static_cast<uint32_t>(CSSStyleValuePair::KeyKind::UnicodeBidi))
            continue;
        pair.keyKind = static_cast<uint8_t>(key);
        resolver->applyProperty(element, pair, baseURL, *style, parentStyle, important);
    }
}

// Runs at the end of a collection, because it reads the font faces that collecting the sheets
// produced. Without a document there is nowhere to register them.
void StyleResolver::registerFontFaces()
{
    if (!m_document)
        return;
    for (size_t i = 0; i < m_sheets.size(); ++i) {
        CSSStyleSheet* sheet = m_sheets[i];
        if (i && (sheet->isDisabled() || !sheet->hasCollectedRules()))
            continue;
        // A sheet can hold rules from an earlier collection although its media query fails now, so
        // the query is asked again. No result lists are passed this time, as collectSheetsAndFonts
        // has already recorded the outcome.
        if (i && sheet->mediaQueries() && !mediaQueryEvaluator()->evalQueryList(sheet->mediaQueries()))
            continue;
        for (const CSSStyleSheet::CollectedFontFace& fontFace : sheet->collectedFontFaces()) {
            if (fontFace.declaration)
                m_document->fontFaces()->registerFontFace(*fontFace.declaration, fontFace.baseURL);
        }
    }
}

} // namespace Quendril
