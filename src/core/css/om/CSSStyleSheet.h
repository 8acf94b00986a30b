// A style sheet: the text of a style or link element, of an @import, or the
// user-agent sheet. The text is kept until it is first needed and parsed
// once; the sheet then owns the top-level rules, imports apart.
#pragma once

#include "core/css/om/StyleRule.h"
#include "core/css/om/StyleSheet.h"
#include "platform/memory/GCAllocator.h"

#include <cstdint>
#include <vector>

namespace Quendril {

class CSSImportRule;
class CSSRule;
class CSSRuleList;
class CSSStyleDeclaration;
class MediaList;
class Document;
class MediaQueryEvaluator;
class Node;
class ParsedMediaQueryList;
class ResourceURL;
class String;
struct MediaQueryResult;

using StyleRuleImportVector = std::vector<StyleRuleImport*, GCAllocator<StyleRuleImport*>>;

class CSSStyleSheet final : public StyleSheet {
public:
    // How deep imports may nest below a sheet that no import loaded.
    static constexpr unsigned kMaxImportDepth = 16;

    // owner is the document whose parser reads the text (the sheet's owner
    // node once the DOM has nodes); url the sheet's own address, or null
    // for a sheet written in the document.
    CSSStyleSheet(Document* owner, String* text, String* url = nullptr);

    QUENDRIL_WRAPPER_OF(CSSStyleSheet)
    // The owner node's binding instance, else the owner document's.
    ScriptBindingInstance* scriptBindingInstance() override;

    Document* ownerDocument() const { return m_ownerDocument; }
    String* url() const { return m_url; }
    // The style or link element that holds the sheet; null for the
    // user-agent sheet, imported sheets and sheets made by script.
    Node* ownerNode() const override { return m_ownerNode; }

    // ---- The script interface ------------------------------------------------
    // "text/css".
    String* type() const override;
    // An imported sheet's own address, a linked sheet's address, else "".
    String* href() const override;
    // The sheet holding the import rule that loaded this one.
    CSSStyleSheet* parentStyleSheet() const override;
    // The owner element's title attribute, else "".
    String* title() const override;
    // The sheet's media; a sheet without a media condition gets an empty
    // list (matching all media) on first read.
    MediaList* media() override;
    bool disabled() const override { return m_isDisabled; }
    // A change rebuilds the rule sets of the sheet's scope and restyles the
    // document.
    void setDisabled(bool) override;
    // The wrapper of the import rule that loaded this sheet, once scripts
    // read that rule's styleSheet.
    CSSImportRule* ownerRule() const { return m_ownerRule; }
    void setOwnerRule(CSSImportRule* rule) { m_ownerRule = rule; }
    // Whether the document's scripts may read and change the rules: false
    // for a sheet loaded from another origin that did not share it by CORS
    // (the sheet still applies). cssRules, insertRule and deleteRule of
    // such a sheet throw SecurityError.
    bool originClean() const { return m_originClean; }
    void setOriginClean(bool clean) { m_originClean = clean; }
    // The live list of the top-level rules, imports first.
    CSSRuleList* cssRules();
    // IndexSizeError past the rule count, SyntaxError unless text is
    // exactly one rule, HierarchyRequestError for an import after other
    // rules or another rule among the imports. Returns index.
    uint32_t insertRule(String* text, uint32_t index);
    // IndexSizeError unless index names a rule; the rule's wrapper is
    // detached.
    void deleteRule(uint32_t index);
    // Replaces every rule with those of text; @import rules are left out.
    void replaceSync(String* text);
    // The wrapper of the top-level rule at index; null past the end.
    CSSRule* ruleWrapperAt(uint32_t index);
    // Rebuilds the rule sets of the sheet's tree scope and restyles the
    // document at the next style pass.
    void markStyleDirty();
    void setOwnerNode(Node* node) { m_ownerNode = node; }
    // What url() values in the sheet resolve against: the sheet's own
    // address, else the owner document's base URL; null for neither.
    ResourceURL* baseURL() const;

    // The rules the cascade uses, gathered by collectRules: style rules
    // with the base URL of the sheet that holds them, keyframes rules and
    // @font-face declarations, imports first and @media rules entered when
    // their media match.
    struct CollectedStyleRule {
        StyleRule* rule;
        ResourceURL* baseURL;
    };
    struct CollectedFontFace {
        CSSStyleDeclaration* declaration;
        ResourceURL* baseURL;
    };
    using CollectedStyleRuleVector = std::vector<CollectedStyleRule, GCAllocator<CollectedStyleRule>>;
    using CollectedFontFaceVector = std::vector<CollectedFontFace, GCAllocator<CollectedFontFace>>;
    using KeyframesRuleVector = std::vector<StyleRuleKeyframes*, GCAllocator<StyleRuleKeyframes*>>;
    using MediaResultVector = std::vector<MediaQueryResult, GCAllocator<MediaQueryResult>>;
    // Empties the collected lists and fills them again; media lists are
    // evaluated by evaluator, recording dependent tests in the two lists.
    void collectRules(const MediaQueryEvaluator*, MediaResultVector* viewportResults,
        MediaResultVector* deviceResults);
    bool hasCollectedRules() const { return m_hasCollectedRules; }
    const CollectedStyleRuleVector& collectedStyleRules() const { return m_collectedStyleRules; }
    const KeyframesRuleVector& collectedKeyframesRules() const { return m_collectedKeyframesRules; }
    const CollectedFontFaceVector& collectedFontFaces() const { return m_collectedFontFaces; }
    // Flags every style rule, nested ones too, as coming from the
    // user-agent sheet.
    void markRulesFromUserAgentSheet();

    // Parses the text the first time it is called; later calls do nothing.
    void parseIfNeeded();
    bool isParsed() const;
    // Called by the sheet parser for every top-level rule in order: imports
    // go to the import list (and learn their sheet), the rest to the rules.
    void appendParsedRule(StyleRuleBase*);

    // Every top-level rule but the imports, in sheet order.
    const StyleRuleVector& rules() const { return m_rules; }
    const StyleRuleImportVector& importRules() const { return m_importRules; }
    // The rule index space puts the imports first.
    uint32_t ruleCount() const { return static_cast<uint32_t>(m_importRules.size() + m_rules.size()); }
    StyleRuleBase* ruleAt(uint32_t index) const;
    // Each top-level rule's text on a line of its own.
    String* rulesText() const;

    // The owner's media condition; null when none was set.
    ParsedMediaQueryList* mediaQueries() const { return m_mediaQueries; }
    // A media wrapper handed out before follows the new list.
    void setMedia(ParsedMediaQueryList* queries);
    bool isDisabled() const { return m_isDisabled; }

    // The import rule that loaded this sheet, null for a top sheet.
    StyleRuleImport* importedBy() const { return m_importedBy; }
    void setImportedBy(StyleRuleImport* rule) { m_importedBy = rule; }
    // The number of imports between this sheet and its top sheet.
    unsigned importDepth() const;
    // Whether a sheet at url may be loaded for an import of this sheet: not
    // when url is the address of this sheet or of any sheet importing it
    // (a cycle; queries and fragments are left out of the comparison), nor
    // once the chain is kMaxImportDepth imports deep.
    bool mayImport(String* url) const;
    // The owner node of the top sheet of the import chain: the element whose
    // sheet (directly or through imports) this is; null for none.
    Node* importingOwnerNode() const;
    // Cancels the imports' loads and drops their sheets, at any depth.
    void dropImports();
    // Whether an import of this sheet, at any depth, is still loading.
    bool hasLoadingImports() const;

private:
    void collectFrom(const StyleRuleVector&, ResourceURL* baseURL, const MediaQueryEvaluator*,
        MediaResultVector* viewportResults, MediaResultVector* deviceResults, unsigned depth);
    // Appends the rules of the sheets this sheet imports (in import order,
    // each after its own imports) to target's lists.
    void collectImports(CSSStyleSheet& target, const MediaQueryEvaluator*, MediaResultVector* viewportResults,
        MediaResultVector* deviceResults, unsigned depth);
    // Appends this imported sheet's rules (its own imports first) to
    // target's lists.
    void collectImportsInto(CSSStyleSheet& target, const MediaQueryEvaluator*, MediaResultVector* viewportResults,
        MediaResultVector* deviceResults, unsigned depth);

    Document* m_ownerDocument;
    Node* m_ownerNode { nullptr };
    CollectedStyleRuleVector m_collectedStyleRules;
    KeyframesRuleVector m_collectedKeyframesRules;
    CollectedFontFaceVector m_collectedFontFaces;
    bool m_hasCollectedRules { false };
    String* m_sourceText;
    String* m_url;
    StyleRuleImport* m_importedBy { nullptr };
    ParsedMediaQueryList* m_mediaQueries { nullptr };
    StyleRuleVector m_rules;
    StyleRuleImportVector m_importRules;
    bool m_isDisabled { false };
    bool m_originClean { true };
    CSSImportRule* m_ownerRule { nullptr };
    CSSRuleList* m_cssRules { nullptr };
    MediaList* m_mediaList { nullptr };
};

} // namespace Quendril
