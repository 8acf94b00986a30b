// The style resolver of one tree scope (a document or a shadow root): its
// style sheets in cascade order, the rule set built from them, selector
// matching and the cascade of one element's declarations.
#pragma once

#include "core/css/values/CSSStyleValuePair.h"
#include "core/css/media/MediaQueryEvaluator.h"
#include "core/style/CascadeRecord.h"
#include "core/style/RuleSet.h"
#include "core/style/StyleSharing.h"
#include "platform/memory/Collected.h"
#include "platform/memory/GCAllocator.h"
#include "platform/memory/GCVector.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Quendril {

class CSSPseudoSelector;
class CSSSelectorList;
class CSSSimpleSelector;
class CSSStyleDeclaration;
class CSSStyleSheet;
class String;
class StyleRuleKeyframe;
class StyleRuleKeyframes;
class TimingFunction;
struct KeyframeData;
class ComputedStyle;
class ComputedStylePool;
class CustomPropertyMap;
class Document;
class Element;
class MediaQueryEvaluator;
class Node;
class ShadowRoot;
class SVGSVGElement;
class StyleResolveContext;
class StyleRule;
struct CustomPropertyScope;
struct FontFamilyList;

using CSSStyleSheetVector = std::vector<CSSStyleSheet*, GCAllocator<CSSStyleSheet*>>;

class StyleResolver : public Collected {
public:
    // What matching one selector read and found.
    struct MatchResult {
        // 1 first-line, 2 first-letter, 3 before, 4 after; 0 none.
        uint32_t pseudoElement { 0 };
        uint32_t dependencies { 0 };
        uint32_t ownStates { 0 };
        uint32_t otherStates { 0 };
        bool crossedCombinator { false };
        // Set once matching has left the subject's compound.
        bool beyondSubject { false };
        // The structure the match read (StructureFacts).
        uint32_t structureFacts { 0 };
        // The element :scope names in a selector query; null elsewhere.
        Element* scope { nullptr };
    };
    // The outcome of matching from one item: a failure that ran out of
    // ancestors ends every walk above it; one that ran out of siblings ends
    // the sibling walk above it only.
    enum MatchCode : uint32_t {
        Matches = 0,
        FailsHere = 1,
        FailsAllSiblings = 2,
        FailsCompletely = 3,
    };
    enum class ListKind : uint32_t {
        Universal = 0,
        Tag = 2,
        Id = 3,
        Class = 4,
    };

    // shadowRoot is the scope's root for a shadow tree's resolver, null for
    // the document's.
    explicit StyleResolver(Document*, ShadowRoot* shadowRoot = nullptr);

    // The user-agent sheet every resolver of the engine shares: the
    // document's engine holds it; without an engine (detached documents in
    // tools and tests) one process-wide copy is used. Parsed without a
    // document, its rules flagged as from the user-agent sheet.
    static CSSStyleSheet* sharedUserAgentStyleSheet(Document*);
    static CSSStyleSheet* createUserAgentStyleSheet();

    Document* document() const { return m_document; }
    // The view's default font size in px (16 without a view): the medium
    // keyword and the document's own font size.
    uint32_t defaultFontSize() const { return m_defaultFontSize; }
    void setDefaultFontSize(uint32_t size) { m_defaultFontSize = size; }
    // The view's default font family list (sans-serif without a view),
    // made once.
    FontFamilyList* defaultFontFamilies();
    ShadowRoot* shadowRoot() const { return m_shadowRoot; }
    bool isDocumentResolver() const { return !m_shadowRoot; }

    // ---- Sheets ------------------------------------------------------------
    const CSSStyleSheetVector& sheets() const { return m_sheets; }
    // Inserts the sheet in tree order of its owner node (before the first
    // sheet whose owner follows it); sheets without an owner in the tree
    // are appended.
    void addSheet(CSSStyleSheet*);
    void removeSheet(CSSStyleSheet*);
    bool sheetsChanged() const { return m_sheetsChanged; }
    void setSheetsChanged();
    // Rebuilds the rule set when the sheets changed: media lists evaluated
    // for "screen", rules bucketed, :host rules kept for the host.
    void collectSheetsAndFonts();
    // A sheet of this scope added (after it joined the sheet list) or about
    // to be removed once the document has been styled: marks the elements
    // its rules match for the next style pass (a sheet with fonts or
    // keyframes, or of a shadow tree, restyles every element). Nothing
    // before the first style pass or while a full restyle is pending.
    enum class SheetChange { Added, Removed };
    void invalidateForSheet(CSSStyleSheet*, SheetChange);
    MediaQueryEvaluator* mediaQueryEvaluator();
    void clearRules();
    void addStyleRule(StyleRule*, ResourceURL* baseURL);
    RuleSet* ruleSet() const { return m_ruleSet; }
    // A shadow scope's rules whose whole selector is one :host compound:
    // the host's cascade matches them (they belong to this scope, so a
    // rebuild here replaces them).
    const RuleEntryVector& hostRules() const { return m_hostRules; }
    // The attribute names some selector of the rule set tests.
    const std::vector<String*, GCAllocator<String*>>& selectorAttributeNames() const { return m_selectorAttributeNames; }
    // Adds an attribute name whose changes restyle elements, once.
    void addSelectorAttributeName(String* localName);
    bool usesFirstLineRules() const { return m_usesFirstLineRules; }
    MediaQueryResultList& viewportDependentMediaResults() { return m_viewportResults; }
    MediaQueryResultList& deviceDependentMediaResults() { return m_deviceResults; }
    // Evaluates the recorded viewport-dependent tests again against the
    // view as it is now: true at the first whose answer differs (the rule
    // set must then be rebuilt), false when all agree or none was recorded.
    bool viewportDependentMediaResultsChanged();

    // ---- Matching ----------------------------------------------------------
    MatchCode matchSelector(Element*, const CSSSelectorList&, size_t index, MatchResult&, bool noPseudoElements);
    MatchCode matchForRelation(Element*, const CSSSelectorList&, uint32_t relation, size_t index, MatchResult&,
        bool noPseudoElements);
    bool checkPseudoClass(Element*, const CSSPseudoSelector&, MatchResult&);
    bool checkPseudoElement(const CSSPseudoSelector&, MatchResult&);
    bool checkAttributeSelector(Element*, const CSSSimpleSelector&, MatchResult&);
    static bool attributeValueMatches(String* value, uint32_t kind, String* selectorValue, bool caseSensitive);
    // The an+b test for a position (counted from 1).
    static bool matchesNth(int32_t a, int32_t b, uint64_t position);

    // Calls of matchSelector and rules the ancestor filter turned away,
    // since the resolver was made (for tests and benchmarks).
    uint64_t matchSelectorCalls() const { return m_matchSelectorCalls; }
    uint64_t filterRejections() const { return m_filterRejections; }
    // Off, every rule is matched in full (the filter is an optimisation
    // only; tests compare the two).
    void setAncestorFilterEnabled(bool enabled) { m_ancestorFilterEnabled = enabled; }

    // ---- Cascade -----------------------------------------------------------
    // Collects the matching rules of the element (pseudo kind 0) or of one
    // of its pseudo-elements, orders them and applies their declarations,
    // with the presentational and inline declarations, into record.
    void resolveElementStyle(StyleResolveContext&, Element*, CascadeRecord&, uint32_t pseudoKind);
    // Convenience: a context of the element's ancestors and a new record.
    CascadeRecord* resolveElementStyle(Element*, uint32_t pseudoKind = 0);
    // Applies the pairs of declaration whose importance is important.
    void applyDeclarations(Element*, const CSSStyleDeclaration&, ResourceURL* baseURL, CascadeRecord&, bool important,
        CascadeRecord::Origin);
    // The declarations a var() pair gives once its references are replaced
    // by the custom properties in scope; a result that is again a var()
    // reference is substituted again, at most maxSubstitutionRounds times
    // (past that the property stays unset: an empty declaration).
    CSSStyleDeclaration* substituteVariables(Element*, const CSSStyleValuePair&, bool important);
    static constexpr unsigned maxSubstitutionRounds = 32;
    // The custom properties that var() reads for the element being resolved:
    // the map cascaded for it last, then its ancestors' computed maps
    // (gathered into ancestors, which must outlive the scope).
    using AncestorCustomProperties = std::vector<const CustomPropertyMap*, GCAllocator<const CustomPropertyMap*>>;
    void customPropertyScope(const Element*, CustomPropertyScope&, AncestorCustomProperties& ancestors) const;
    // Writes the computed fields of one declaration into style, inheriting
    // from parentStyle; important is true in the pass over !important
    // declarations. May mark the parent node's style.
    void applyProperty(Element*, const CSSStyleValuePair&, ResourceURL* baseURL, ComputedStyle* style,
        ComputedStyle* parentStyle, bool important);
    // Applies the CSS-wide keyword valueKind (initial, inherit or unset) to
    // every property but all, direction, unicode-bidi and the custom ones.
    static void applyAllProperties(StyleResolver*, Element*, uint8_t valueKind, ResourceURL* baseURL,
        ComputedStyle** style, ComputedStyle* parentStyle, bool important);

    // ---- Keyframes ---------------------------------------------------------
    // The first @keyframes rule of the rule set with this name (sheet
    // order), or null.
    StyleRuleKeyframes* findKeyframesRule(String* name) const;
    // Fills the keyframes of every named animation of style (one whose
    // name has no rule gets none); var() reads style's custom properties.
    void resolveAnimationKeyframes(Element*, ComputedStyle* style);
    // Element.animate: the keyframes a script gave become those of the
    // last named animation of style (no var() substitution).
    void addElementKeyframes(Element*, ComputedStyle* style,
        const std::vector<StyleRuleKeyframe*, GCAllocator<StyleRuleKeyframe*>>& rules);
    // The keyframes of rules in offset order: a key met again merges into
    // the keyframe already there; the keyframes at 0 and 1 that the rules
    // leave out are added with the element's own values; with a duration
    // each keyframe gets the time of its segment.
    GCVector<KeyframeData*> buildKeyframes(Element*,
        const std::vector<StyleRuleKeyframe*, GCAllocator<StyleRuleKeyframe*>>& rules, TimingFunction* defaultFunction,
        double durationMs, bool substituteVariables);

    // ---- Resolution passes -------------------------------------------------
    // One pass over the flat tree below node (the document): styles for
    // the dirty elements, or for every element when force is set.
    void resolveDOMStyle(Node*, bool force);
    void resolveChildStyles(StyleResolveContext&, Node* parent, ComputedStyle* parentStyle, bool force);
    // The outermost svg element's use copies, refreshed at the start of the
    // pass over its children.
    void resolveUseElementInstances(SVGSVGElement*);
    // A new style for the element under parentStyle: the cascade, then its
    // resources and the fix-up. The element's style is not replaced.
    ComputedStyle* resolveStyleForElement(StyleResolveContext&, Element*, ComputedStyle* parentStyle);
    // The initial style of the document node: display block, the view's
    // default font family, foreground colour and font size, line height
    // normal.
    static ComputedStyle* resolveDocumentStyle(Document*);
    // Style records the passes of this resolver allocated (the others came
    // from their pools), since the resolver was made (for benchmarks).
    uint64_t newStyleRecords() const { return m_newStyleRecords; }
    // Off, every element of a pass gets a record of its own (tests compare
    // the two; sharing is an optimisation only).
    void setStyleSharingEnabled(bool enabled) { m_styleSharingEnabled = enabled; }
    // Elements and text that took a like sibling's style, and the reasons
    // the others did not, since the resolver was made.
    const StyleSharing::Counts& styleSharingCounts() const { return m_sharingCounts; }

    // Whether a rule comes before another in cascade order (user-agent
    // rules first, then lower specificity, then earlier source order).
    static bool ruleOrderLess(const RuleEntry&, const RuleEntry&);

private:
    using MatchedRules = std::vector<RuleEntry, GCAllocator<RuleEntry>>;
    void collectMatchingRules(StyleResolveContext&, const RuleEntryVector&, ListKind, Element*, MatchedRules&,
        CascadeRecord&, uint32_t pseudoKind);
    CSSStyleDeclaration* substituteVariables(Element*, const CSSStyleValuePair&, bool important, unsigned round);
    // Applies the pair to the record's style, or lists it without one.
    void applyOrRecord(Element*, CascadeRecord&, const CSSStyleValuePair&, ResourceURL* baseURL,
        CascadeRecord::Origin, bool important);
    // Registers the @font-face rules of the collected sheets with the
    // document.
    void registerFontFaces();
    // Logs an unsupported pseudo-class or pseudo-element once per selector.
    void logUnsupported(const CSSSimpleSelector&);
    // The style of a like sibling styled earlier in this loop (candidates,
    // newest last), or of a like cousin under another parent of the same
    // shared style (the pool's), that the element may take, or null;
    // counts the outcome.
    ComputedStyle* findSharedStyle(Element* const* candidates, size_t count, ComputedStylePool*, Element*,
        ComputedStyle* parentStyle);
    // Whether the simple selector passes on the element, as one member of a
    // compound.
    bool matchSimpleSelector(Element*, const CSSSimpleSelector&, MatchResult&, bool noPseudoElements);

    Document* m_document;
    ShadowRoot* m_shadowRoot;
    RuleSet* m_ruleSet;
    MediaQueryEvaluator* m_mediaQueryEvaluator { nullptr };
    CSSStyleSheetVector m_sheets;
    RuleEntryVector m_hostRules;
    std::vector<String*, GCAllocator<String*>> m_selectorAttributeNames;
    MediaQueryResultList m_viewportResults;
    MediaQueryResultList m_deviceResults;
    std::vector<const CSSSimpleSelector*, GCAllocator<const CSSSimpleSelector*>> m_loggedUnsupportedSelectors;
    CustomPropertyMap* m_lastCustomPropertyMap { nullptr };
    uint64_t m_ruleSequence { 0 };
    uint64_t m_matchSelectorCalls { 0 };
    uint64_t m_filterRejections { 0 };
    uint64_t m_newStyleRecords { 0 };
    StyleSharing::Counts m_sharingCounts;
    FontFamilyList* m_defaultFontFamilies { nullptr };
    uint32_t m_defaultFontSize { 16 };
    bool m_sheetsChanged { true };
    bool m_usesFirstLineRules { false };
    bool m_ancestorFilterEnabled { true };
    bool m_styleSharingEnabled { true };
};

} // namespace Quendril
