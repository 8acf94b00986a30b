#include "core/css/om/CSSStyleSheet.h"

#include "core/css/parser/CSSParser.h"
#include "platform/text/String.h"
#include "platform/text/StringBuilder.h"

namespace Quendril {

CSSStyleSheet::CSSStyleSheet(Document* owner, String* text, String* url)
    : m_ownerDocument(owner)
    , m_sourceText(text ? text : String::emptyString)
    , m_url(url)
{
}

bool CSSStyleSheet::isParsed() const
{
    return m_sourceText == String::emptyString;
}

void CSSStyleSheet::parseIfNeeded()
{
    // By identity: the shared empty string marks a parsed sheet.
    if (m_sourceText == String::emptyString)
        return;
    String* text = m_sourceText;
    m_sourceText = String::emptyString;
    CSSParser parser(m_ownerDocument);
    parser.parseStyleSheet(text, this);
}

void CSSStyleSheet::appendParsedRule(StyleRuleBase* rule)
{
    if (rule->type() == StyleRuleBase::kImportRule) {
        auto* import = static_cast<StyleRuleImport*>(rule);
        reserveForInsert(m_importRules);
        m_importRules.push_back(import);
        import->setParentStyleSheet(this);
        return;
    }
    reserveForInsert(m_rules);
    m_rules.push_back(rule);
}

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

unsigned CSSStyleSheet::importDepth() const
{
    unsigned depth = 0;
    for (const CSSStyleSheet* sheet = this;
         depth <= kMaxImportDepth && sheet->m_importedBy && sheet->m_importedBy->parentStyleSheet();
         sheet = sheet->m_importedBy->parentStyleSheet())
        ++depth;
    return depth;
}

bool CSSStyleSheet::mayImport(String* url) const
{
    if (!url)
        return false;
    unsigned depth = 0;
    for (const CSSStyleSheet* sheet = this; sheet; ++depth) {
        if (depth >= kMaxImportDepth)
            return false;
        if (sheet->m_url && sheet->m_url->equals(url))
            return false;
        sheet = sheet->m_importedBy ? sheet->m_importedBy->parentStyleSheet() : nullptr;
    }
    return true;
}

} // namespace Quendril
