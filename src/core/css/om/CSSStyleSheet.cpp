/*
 * Keeps a sheet's source text until parsing is asked for, then sorts the parsed rules into imports
 * and all others. collectRules flattens both into lists of style, keyframes and font-face rules,
 * going through imported sheets first. It parses the imported sheets itself but not its own, so
 * parseIfNeeded must have run on the top sheet before. Sheets are linked upwards through the
 * import rule that loaded them, and walks along those links or down the imports are mostly bounded
 * by kMaxImportDepth, so that import loops end.
 */
#include "core/css/om/CSSStyleSheet.h"

#include "core/css/media/MediaQueryEvaluator.h"
#include "core/css/parser/CSSParser.h"
#include "core/dom/Document.h"
#include "core/dom/ExecutionContext.h"
#include "platform/url/ResourceURL.h"
#include "platform/text/String.h"
#include "platform/text/StringBuilder.h"

namespace Quendril {

// A null text becomes the shared empty string, so such a sheet counts as parsed from the start.
CSSStyleSheet::CSSStyleSheet(Document* owner, String* text, String* url)
    : m_ownerDocument(owner)
    , m_sourceText(text ? text : String::emptyString)
    , m_url(url)
{
}

// Already true while the parser is still running, because parseIfNeeded sets the marker before it
// parses.
bool CSSStyleSheet::isParsed() const
{
    return m_sourceText == String::emptyString;
}

void CSSStyleSheet::parseIfNeeded()
{
    // By identity: the shared empty string marks a parsed sheet.
    if (m_sourceText == String::emptyString)
        return;
    // The text is taken out and the marker set before parsing, so a nested call for the same sheet
    // returns at once instead of parsing twice.
    String* text = m_sourceText;
    m_sourceText = String::emptyString;
    CSSParser parser(m_ownerDocument);
    parser.parseStyleSheet(text, this);
}

void CSSStyleSheet::appendParsedRule(StyleRuleBase* rule)
{
    // Imports go to their own list. Their parent is set before the sheet is requested, since the
    // methods that climb the import chain depend on that link.
    if (rule->type() == StyleRuleBase::kImportRule) {
        auto* import = static_cast<StyleRuleImport*>(rule);
        reserveForInsert(m_importRules);
        m_importRules.push_back(import);
        import->setParentStyleSheet(this);
        import->requestSheet();
        return;
    }
    reserveForInsert(m_rules);
    m_rules.push_back(rule);
}

// Imports take the lowest indices. With 2 imports and 3 other rules, index 3 becomes 1 and gives
// m_rules[1]; index 5 becomes 3 and gives null. The subtraction cannot wrap, as smaller indices
// have already returned.
StyleRuleBase* CSSStyleSheet::ruleAt(uint32_t index) const
{
    if (index < m_importRules.size())
        return m_importRules[index];
    index -= static_cast<uint32_t>(m_importRules.size());
    return index < m_rules.size() ? m_rules[index] : nullptr;
}

String* CSSStyleSheet::rulesText() const
{
    StringBuilder builder;
    StringVector pieces;
    for (uint32_t i = 0; i < ruleCount(); ++i) {
        pieces.push_back(ruleAt(i)->cssText());
        builder.appendString(pieces.back());
        builder.appendChar('\n');
    }
    return builder.finalize();
}

// A top sheet has depth 0 and a sheet imported by an imported one has 2. In a loop the count stops
// at kMaxImportDepth + 1.
unsigned CSSStyleSheet::importDepth() const
{
    unsigned depth = 0;
    for (const CSSStyleSheet* sheet = this;
         depth <= kMaxImportDepth && sheet->m_importedBy && sheet->m_importedBy->parentStyleSheet();
         sheet = sheet->m_importedBy->parentStyleSheet())
        ++depth;
    return depth;
}

// Refuses an address already used by this sheet or one above it, which would start a loop. Query
// and fragment are ignored, so a.css?x=1 matches a.css. A chain of more than kMaxImportDepth
// sheets is refused as well.
bool CSSStyleSheet::mayImport(String* url) const
{
    if (!url)
        return false;
    String* address = ResourceURL::create(url)->urlStringWithoutQueryAndFragment();
    unsigned depth = 0;
    for (const CSSStyleSheet* sheet = this; sheet; ++depth) {
        if (depth >= kMaxImportDepth)
            return false;
        if (sheet->m_url && ResourceURL::create(sheet->m_url)->urlStringWithoutQueryAndFragment()->equals(address))
            return false;
        sheet = sheet->m_importedBy ? sheet->m_importedBy->parentStyleSheet() : nullptr;
    }
    return true;
}

// Climbs to the top sheet, as its node stands for everything imported below it. An import rule
// without a parent sheet breaks the chain and gives null.
Node* CSSStyleSheet::importingOwnerNode() const
{
    const CSSStyleSheet* sheet = this;
    for (unsigned depth = 0; depth <= kMaxImportDepth && sheet->m_importedBy; ++depth) {
        CSSStyleSheet* parent = sheet->m_importedBy->parentStyleSheet();
        if (!parent)
            return nullptr;
        sheet = parent;
    }
    return sheet->m_ownerNode;
}

void CSSStyleSheet::dropImports()
{
    for (StyleRuleImport* import : m_importRules)
        import->dropSheet();
}

// Looks through loaded imports too, so a sheet counts as loading while an import nested further
// down is.
bool CSSStyleSheet::hasLoadingImports() const
{
    for (StyleRuleImport* import : m_importRules) {
        if (import->isLoading() || (import->styleSheet() && import->styleSheet()->hasLoadingImports()))
            return true;
    }
    return false;
}

} // namespace Quendril

namespace Quendril {

// The sheet's own non-empty URL comes first, then the base URL of the document's context, then the
// document's URL. The owner node's document is preferred to m_ownerDocument. Without a document
// the result is null.
ResourceURL* CSSStyleSheet::baseURL() const
{
    if (m_url && m_url->length())
        return ResourceURL::create(m_url);
    Document* document = m_ownerNode ? m_ownerNode->ownerDocument() : m_ownerDocument;
    if (!document)
        return nullptr;
    ExecutionContext* context = document->executionContext();
    return context ? context->baseURL() : document->url();
}

void CSSStyleSheet::collectRules(
    const MediaQueryEvaluator* evaluator, MediaResultVector* viewportResults, MediaResultVector* deviceResults)
{
    // Swapping with empty temporaries also frees the old storage, and keeps a second run from
    // adding the same rules twice.
    CollectedStyleRuleVector().swap(m_collectedStyleRules);
    KeyframesRuleVector().swap(m_collectedKeyframesRules);
    CollectedFontFaceVector().swap(m_collectedFontFaces);
    collectImports(*this, evaluator, viewportResults, deviceResults, 0);
    collectFrom(m_rules, baseURL(), evaluator, viewportResults, deviceResults, 0);
    m_hasCollectedRules = true;
}

void CSSStyleSheet::collectImports(CSSStyleSheet& target, const MediaQueryEvaluator* evaluator,
    MediaResultVector* viewportResults, MediaResultVector* deviceResults, unsigned depth)
{
    if (depth > kMaxImportDepth)
        return;
    for (StyleRuleImport* import : m_importRules) {
        CSSStyleSheet* imported = import->styleSheet();
        // Skips imports without a sheet and direct self-imports; longer loops end at the depth
        // limit.
        if (!imported || imported == this)
            continue;
        // Tested before parsing, so an import whose media do not match is not parsed here. Without
        // an evaluator it is taken as matching.
        if (import->mediaQueries() && evaluator
            && !evaluator->evalQueryList(import->mediaQueries(), viewportResults, deviceResults))
            continue;
        imported->parseIfNeeded();
        // The imported sheet's rules join target's lists, with their own
        // base URL.
        imported->collectImportsInto(target, evaluator, viewportResults, deviceResults, depth + 1);
    }
}

void CSSStyleSheet::collectImportsInto(CSSStyleSheet& target, const MediaQueryEvaluator* evaluator,
    MediaResultVector* viewportResults, MediaResultVector* deviceResults, unsigned depth)
{
    if (depth > kMaxImportDepth)
        return;
    // Deeper imports come first: if A imports B and B imports C, the order is C, B, A, which lets
    // later rules win in the cascade.
    collectImports(target, evaluator, viewportResults, deviceResults, depth);
    target.collectFrom(m_rules, baseURL(), evaluator, viewportResults, deviceResults, 0);
}

// Rules inside matching media and supports groups join the same flat lists, in source order and
// with the same base.
void CSSStyleSheet::collectFrom(const StyleRuleVector& rules, ResourceURL* base, const MediaQueryEvaluator* evaluator,
    MediaResultVector* viewportResults, MediaResultVector* deviceResults, unsigned depth)
{
    for (StyleRuleBase* rule : rules) {
        switch (rule->type()) {
        case StyleRuleBase::kStyleRule:
            m_collectedStyleRules.push_back({ static_cast<StyleRule*>(rule), base });
            break;
        case StyleRuleBase::kMediaRule: {
            auto* media = static_cast<StyleRuleMedia*>(rule);
            if (media->mediaQueries() && evaluator
                && !evaluator->evalQueryList(media->mediaQueries(), viewportResults, deviceResults))
                break;
            collectFrom(media->childRules(), base, evaluator, viewportResults, deviceResults, depth + 1);
            break;
        }
        case StyleRuleBase::kSupportsRule: {
            auto* supports = static_cast<StyleRuleSupports*>(rule);
            if (supports->conditionResult())
                collectFrom(supports->childRules(), base, evaluator, viewportResults, deviceResults, depth + 1);
            break;
        }
        case StyleRuleBase::kKeyframesRule:
            m_collectedKeyframesRules.push_back(static_cast<StyleRuleKeyframes*>(rule));
            break;
        case StyleRuleBase::kFontFaceRule:
            m_collectedFontFaces.push_back({ static_cast<StyleRuleFontFace*>(rule)->declaration(), base });
            break;
        default:
            break;
        }
    }
}

// Descends into media and supports groups whether or not their conditions hold. Imported sheets
// are not visited.
void CSSStyleSheet::markRulesFromUserAgentSheet()
{
    struct Walk {
        static void mark(const StyleRuleVector& rules)
        {
            for (StyleRuleBase* rule : rules) {
                if (rule->type() == StyleRuleBase::kStyleRule)
                    static_cast<StyleRule*>(rule)->setFromUserAgentSheet();
                else if (rule->type() == StyleRuleBase::kMediaRule || rule->type() == StyleRuleBase::kSupportsRule)
                    mark(static_cast<StyleRuleGroup*>(rule)->childRules());
            }
        }
    };
    Walk::mark(m_rules);
}

} // namespace Quendril
