// A style sheet: the text of a style or link element, of an @import, or the
// user-agent sheet. The text is kept until it is first needed and parsed
// once; the sheet then owns the top-level rules, imports apart.
#pragma once

#include "core/css/om/StyleRule.h"
#include "platform/memory/Collected.h"
#include "platform/memory/GCAllocator.h"

#include <cstdint>
#include <vector>

namespace Quendril {

class Document;
class ParsedMediaQueryList;
class String;

using StyleRuleImportVector = std::vector<StyleRuleImport*, GCAllocator<StyleRuleImport*>>;

class CSSStyleSheet : public Collected {
public:
    // How deep imports may nest below a sheet that no import loaded.
    static constexpr unsigned kMaxImportDepth = 16;

    // owner is the document whose parser reads the text (the sheet's owner
    // node once the DOM has nodes); url the sheet's own address, or null
    // for a sheet written in the document.
    CSSStyleSheet(Document* owner, String* text, String* url = nullptr);

    Document* ownerDocument() const { return m_ownerDocument; }
    String* url() const { return m_url; }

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
    void setMedia(ParsedMediaQueryList* queries) { m_mediaQueries = queries; }
    bool isDisabled() const { return m_isDisabled; }
    void setDisabled(bool disabled) { m_isDisabled = disabled; }

    // The import rule that loaded this sheet, null for a top sheet.
    StyleRuleImport* importedBy() const { return m_importedBy; }
    void setImportedBy(StyleRuleImport* rule) { m_importedBy = rule; }
    // The number of imports between this sheet and its top sheet.
    unsigned importDepth() const;
    // Whether a sheet at url may be loaded for an import of this sheet: not
    // when url is the address of this sheet or of any sheet importing it
    // (a cycle), nor once the chain is kMaxImportDepth imports deep.
    bool mayImport(String* url) const;

private:
    Document* m_ownerDocument;
    String* m_sourceText;
    String* m_url;
    StyleRuleImport* m_importedBy { nullptr };
    ParsedMediaQueryList* m_mediaQueries { nullptr };
    StyleRuleVector m_rules;
    StyleRuleImportVector m_importRules;
    bool m_isDisabled { false };
};

} // namespace Quendril
