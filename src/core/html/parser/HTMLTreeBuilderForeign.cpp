// The tree builder's foreign-content rules (SVG and MathML) and the
// attribute name adjustments.
#include "core/html/parser/HTMLTreeBuilder.h"

#include "core/dom/Comment.h"
#include "core/dom/Document.h"
#include "core/dom/DocumentFragment.h"
#include "core/dom/Element.h"
#include "core/dom/Namespaces.h"
#include "core/dom/Text.h"
#include "core/html/HTMLElementFactory.h"
#include "core/html/HTMLTemplateElement.h"
#include "core/html/parser/HTMLTokenizer.h"
#include "core/html/parser/HTMLTreeBuilderRules.h"
#include "core/svg/SVGNames.h"
#include "core/util/AtomicString.h"

namespace Quendril {

using namespace TreeBuilderRules;

namespace {

    // Handles tokens met inside SVG and MathML. processForeign puts text, comments and start tags
    // into the tree itself, and passes breakout start tags and unmatched end tags on to the HTML
    // rules. adjustAttributes must run before the element is made, because it renames the token's
    // attributes in place. A finished SVG script leaves through endSVGScript, which puts it in
    // m_scriptToProcess for the parser to collect.
    const char* const xlinkAttributeNames[]
        = { "type", "href", "role", "arcrole", "title", "show", "actuate", "label", "from", "to" };

} // namespace

void HTMLTreeBuilder::processForeign(HTMLTreeToken& token)
{
    switch (token.type) {
    case HTMLTreeToken::Character:
        insertText(token.text);
        // The flag is tested first, so text is no longer scanned once a frameset is ruled out.
        if (m_framesetOk && !allWhitespaceOrReplacement(token.text))
            m_framesetOk = false;
        return;
    case HTMLTreeToken::Comment:
        insertComment(token);
        return;
    case HTMLTreeToken::DOCTYPE:
        return;
    case HTMLTreeToken::StartTag: {
        bool breakout = htmlTreeTagCategories[static_cast<int>(token.tag)] & TagCategoryBreakout;
        // A font tag also breaks out when it carries color, face or size without a namespace, in
        // any letter case.
        if (token.tag == T::Font) {
            for (auto& attribute : token.attributes) {
                String* name = attribute.name.localName();
                if (!attribute.name.namespaceURI()
                    && (equalsIgnoringASCIICase(name, "color")
                        || equalsIgnoringASCIICase(name, "face")
                        || equalsIgnoringASCIICase(name, "size")))
                    breakout = true;
            }
        }
        if (breakout) {
            // Foreign elements are closed down to the nearest HTML element or the fragment root
            // before the tag is dispatched again.
            while (!m_stack.isEmpty() && !current()->isHTML && !current()->isRoot)
                pop();
            processStartTag(token);
            return;
        }
        // With just the root open in a fragment parse, this is the context element, so new
        // elements take its namespace.
        HTMLParserItem* adjusted = adjustedCurrent();
        bool svg = adjusted->namespaceURI() == m_svgNamespace;
        adjustAttributes(token, svg);
        // A self-closed SVG script is handed over as at its end tag.
        bool svgScript = svg && token.selfClosing && token.name->equals("script");
        // A self-closed element stays off the stack, except an SVG script: endSVGScript reads it
        // from the top and pops it.
        insertElement(token, adjusted->namespaceURI(), !token.selfClosing || svgScript);
        if (svgScript)
            endSVGScript();
        return;
    }
    case HTMLTreeToken::EndTag: {
        // The end of an SVG script: the parser hands it over before the
        // next token.
        if (token.name->equals("script") && !m_stack.isEmpty() && current()->node
            && current()->node->isSVGScriptElement()) {
            endSVGScript();
            return;
        }
        // Names are interned, so comparing pointers is enough. The walk stops at the first HTML
        // element or root, and the end tag then falls to the HTML rules.
        for (size_t i = m_stack.size(); i-- > 0;) {
            HTMLParserItem* item = m_stack[i];
            if (item->isHTML || item->isRoot)
                break;
            if (item->localName == token.name) {
                popUntilPopped(item);
                return;
            }
        }
        processEndTag(token);
        return;
    }
    default:
        return;
    }
}

void HTMLTreeBuilder::endSVGScript()
{
    // Pending text is written first so the script has its whole source, and the node is read
    // before pop takes its record off the stack.
    flushPendingText();
    m_scriptToProcess = static_cast<Element*>(current()->node);
    pop();
}

void HTMLTreeBuilder::adjustAttributes(HTMLTreeToken& token, bool svg)
{
    for (auto& attribute : token.attributes) {
        String* name = attribute.name.localName();
        if (svg) {
            // The names the SVG name table marks get their mixed case back.
            for (size_t i = 0; i < static_cast<size_t>(SVGAttribute::Count); ++i) {
                auto row = static_cast<SVGAttribute>(i);
                const char* mixed = svgAttributeName(row);
                if (svgAttributeRestoredByHTMLParser(row) && equalsIgnoringASCIICase(name, mixed)) {
                    attribute.name
                        = QualifiedName(nullptr, nullptr, AtomicString::createAtomicString(mixed));
                    break;
                }
            }
        }
        if (name->length() > 6 && startsWithIgnoringASCIICase(name, "xlink:")) {
            for (const char* local : xlinkAttributeNames) {
                // The length test turns the prefix test into an exact match: xlink:href has 10
                // characters, 6 for the prefix and 4 for href, while xlink:hrefs has 11 and keeps
                // its plain name.
                if (name->length() == 6 + std::strlen(local)
                    && startsWithIgnoringASCIICase(name->substring(6, name->length() - 6), local)) {
                    attribute.name = QualifiedName(AtomicString::createAtomicString("xlink"),
                        AtomicString::createAtomicString("http://www.w3.org/1999/xlink"),
                        AtomicString::createAtomicString(local));
                    break;
                }
            }
        }
    }
}

} // namespace Quendril
