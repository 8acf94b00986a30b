/*
 * Parses text into a separate document that takes its window and URL from the parser's own
 * document. HTML goes straight to the document builder. XML is first scanned for nesting depth,
 * then parsed by rapidxml in a private buffer, and the resulting tree is copied node by node into
 * an XMLDocument while namespace prefixes are resolved. Failures on the XML path are caught in
 * parseXML, turned into a message with a short excerpt of the input, and sent back through the
 * HTML path as a page.
 */
#include "core/html/DOMParser.h"

#include "core/dom/Comment.h"
#include "core/dom/DOMException.h"
#include "core/dom/Document.h"
#include "core/dom/DocumentType.h"
#include "core/dom/Element.h"
#include "core/dom/ExecutionContext.h"
#include "core/dom/Namespaces.h"
#include "core/dom/Text.h"
#include "core/html/HTMLElement.h"
#include "core/html/HTMLElementFactory.h"
#include "core/html/loader/HTMLDocumentBuilder.h"
#include "core/svg/SVGElement.h"
#include "core/util/AtomicString.h"
#include "platform/text/String.h"

#include <rapidxml/rapidxml.hpp>

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace Quendril {

namespace {

bool equalsIgnoringASCIICase(const std::string& a, const char* b)
{
    size_t length = strlen(b);
    if (a.size() != length)
        return false;
    for (size_t i = 0; i < length; ++i) {
        // The casts matter: tolower is undefined for a negative char, which a UTF-8 byte can be.
        if (tolower(static_cast<unsigned char>(a[i])) != tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

String* fromUTF8(const char* text, size_t length) { return String::fromUTF8(std::string(text, length)); }

using Scope = std::map<std::string, String*>;

// Too deep a text: reported as a parse error at the element.
struct TooDeep {
    // Points into parseXML's buffer, so that the excerpt can be cut from there.
    const char* where;
};

// The deepest element nesting of an XML text, found without building
// anything: rapidxml itself recurses per level, so a text too deep for the
// stack must be refused before it parses. Returns the position of the first
// start tag beyond limit, or null.
const char* startTagBeyondDepth(const char* text, unsigned limit)
{
    unsigned depth = 0;
    const char* p = text;
    // Without the closing text, p moves to the final NUL, which ends the outer loop; reporting the
    // malformed text is left to the parser.
    auto skipPast = [&](const char* end) {
        const char* found = strstr(p, end);
        p = found ? found + strlen(end) : p + strlen(p);
    };
    while (*p) {
        if (*p != '<') {
            ++p;
            continue;
        }
        if (!strncmp(p, "<!--", 4)) {
            skipPast("-->");
        } else if (!strncmp(p, "<![CDATA[", 9)) {
            skipPast("]]>");
        } else if (p[1] == '?') {
            skipPast("?>");
        } else if (p[1] == '!') {
            // A DOCTYPE, with a bracketed internal subset.
            int brackets = 0;
            // A '>' within the brackets does not end the DOCTYPE: in <!DOCTYPE a [<!ENTITY b
            // "c">]> the first '>' is met with brackets at 1 and passed, the second with brackets
            // at 0 and taken.
            for (++p; *p && (*p != '>' || brackets > 0); ++p)
                brackets += *p == '[' ? 1 : *p == ']' ? -1 : 0;
            if (*p)
                ++p;
        } else if (p[1] == '/') {
            // A stray end tag must not take the unsigned depth below zero, where it would wrap to
            // a huge value and refuse the next start tag.
            if (depth)
                --depth;
            skipPast(">");
        } else {
            const char* start = p;
            char quote = 0;
            const char* q = p + 1;
            for (; *q; ++q) {
                // A '>' inside a quoted value, as in <a b=">">, does not end the tag, and the
                // other kind of quote inside it does not end the value.
                if (quote) {
                    if (*q == quote)
                        quote = 0;
                } else if (*q == '"' || *q == '\'') {
                    quote = *q;
                } else if (*q == '>') {
                    break;
                }
            }
            bool selfClosing = *q == '>' && q[-1] == '/';
            p = *q ? q + 1 : q;
            // With a limit of 1, <a><b> returns the position of <b>, since depth becomes 2;
            // <a><b/> passes, because a self-closing tag opens no level.
            if (!selfClosing && ++depth > limit)
                return start;
        }
    }
    return nullptr;
}

// Copies one rapidxml node and its subtree below parent. Iterative: each
// level keeps its node, its copy and its namespace scope on an explicit
// stack, so the depth costs no native stack.
void buildDocumentFromXML(rapidxml::xml_node<char>* top, Document* document)
{
    struct Level {
        rapidxml::xml_node<char>* next; // the next library child to copy
        Node* parent;
        Scope scope;
    };
    std::vector<Level> stack;
    stack.push_back({ top, document, Scope() });
    while (!stack.empty()) {
        Level& level = stack.back();
        rapidxml::xml_node<char>* node = level.next;
        // This level has no children left; popping it resumes the parent's level at the sibling
        // stored there.
        if (!node) {
            stack.pop_back();
            continue;
        }
        // The cursor moves on before a child level is pushed: push_back may move the stack's
        // storage, after which level is a dangling reference. For the same reason parent and scope
        // are copied out first.
        level.next = node->next_sibling();
        Node* parent = level.parent;
        Node* created = nullptr;
        // A copy, so that declarations on this element reach its subtree but not its siblings.
        Scope scope = level.scope;
        switch (node->type()) {
        case rapidxml::node_data:
            // rapidxml also stores an element's first text as the element's own value. Just the
            // data nodes are copied, so the text appears once.
            created = document->createTextNode(fromUTF8(node->value(), node->value_size()));
            break;
        case rapidxml::node_cdata:
            created = document->createCDATASection(fromUTF8(node->value(), node->value_size()));
            break;
        case rapidxml::node_comment:
            created = document->createComment(fromUTF8(node->value(), node->value_size()));
            break;
        case rapidxml::node_doctype:
            created = new DocumentType(document, String::emptyString, fromUTF8(node->value(), node->value_size()),
                String::emptyString);
            break;
        case rapidxml::node_element: {
            String* ownDefault = nullptr;
            // A first pass over the attributes gathers the namespace declarations, since they
            // apply to the element that carries them: <s:g xmlns:s="..."> must know s before the
            // element can be made.
            for (auto* attribute = node->first_attribute(); attribute; attribute = attribute->next_attribute()) {
                std::string name(attribute->name(), attribute->name_size());
                String* value = fromUTF8(attribute->value(), attribute->value_size());
                if (name == "xmlns") {
                    scope[""] = AtomicString::createLowerCaseAtomicString(value);
                    ownDefault = AtomicString::createAtomicString(value);
                } else if (name.compare(0, 6, "xmlns:") == 0) {
                    scope[name.substr(6)] = AtomicString::createLowerCaseAtomicString(value);
                }
            }
            std::string name(node->name(), node->name_size());
            size_t colon = name.find(':');
            String* localName;
            String* namespaceURI = String::emptyString;
            if (colon == std::string::npos) {
                localName = AtomicString::createAtomicString(name.c_str());
                if (ownDefault)
                    namespaceURI = ownDefault;
                else if (scope.count(""))
                    namespaceURI = scope[""];
            } else {
                localName = AtomicString::createAtomicString(name.substr(colon + 1).c_str());
                // For s:g, the prefix s is looked up among the inherited and own declarations, and
                // g is the local name. An undeclared prefix is not an error here: the namespace
                // stays empty unless this element declares a default itself.
                auto found = scope.find(name.substr(0, colon));
                if (found != scope.end())
                    namespaceURI = found->second;
                else if (ownDefault)
                    namespaceURI = ownDefault;
            }
            Element* element;
            // The namespace picks the element class, and html also decides the case of attribute
            // names below: lower-cased for HTML, kept as written elsewhere, which SVG names such
            // as viewBox need.
            bool html = namespaceURI->equals(htmlNamespaceURI());
            if (html)
                element = createHTMLElement(document, QualifiedName(nullptr, htmlNamespaceURI(), localName));
            else if (namespaceURI->equals(svgNamespaceURI()))
                element = document->createSVGElement(QualifiedName(
                    colon == std::string::npos ? nullptr : AtomicString::createAtomicString(name.substr(0, colon).c_str()),
                    svgNamespaceURI(), localName));
            else
                element = new NamedElement(document, QualifiedName(nullptr, namespaceURI, localName));
            // The second pass sets the attributes, now that the element exists. The xmlns
            // declarations are set as well, like ordinary attributes.
            for (auto* attribute = node->first_attribute(); attribute; attribute = attribute->next_attribute()) {
                std::string attributeName(attribute->name(), attribute->name_size());
                String* attributeLocal = html ? AtomicString::createLowerCaseAtomicString(attributeName.c_str())
                                              : AtomicString::createAtomicString(attributeName.c_str());
                // An attribute without a prefix is in no namespace: null, as
                // every other way of making one gives it.
                element->setAttribute(QualifiedName(nullptr, nullptr, attributeLocal),
                    fromUTF8(attribute->value(), attribute->value_size()));
            }
            created = element;
            break;
        }
        default:
            // The parse flags make no other kinds.
            continue;
        }
        parent->appendChild(created);
        // The child level takes the scope with this element's declarations added. It goes on top
        // of the stack, so the subtree is copied before the next sibling and the nodes are created
        // in document order.
        if (node->type() == rapidxml::node_element && node->first_node())
            stack.push_back({ node->first_node(), created, scope });
    }
}

} // namespace

ScriptBindingInstance* DOMParser::scriptBindingInstance()
{
    return m_document->scriptBindingInstance();
}

Document* DOMParser::parseFromString(String* source, String* type)
{
    // A null type becomes an empty text, matches no supported type and reaches the throw. Case is
    // ignored, so "Text/HTML" is accepted.
    std::string kind = type ? type->toUTF8String() : std::string();
    if (equalsIgnoringASCIICase(kind, "text/html"))
        return parseHTML(source);
    if (equalsIgnoringASCIICase(kind, "text/xml") || equalsIgnoringASCIICase(kind, "application/xml")
        || equalsIgnoringASCIICase(kind, "image/svg+xml"))
        return parseXML(source);
    throw new DOMException(m_document->executionContext(), DOMException::ScriptTypeErrorAlternate,
        "Failed to execute 'parseFromString' on 'DOMParser': The provided value is not a valid enum value of type "
        "SupportedType.");
}

// Serves text/html input and also the error page of parseXML. A null source is built as an empty
// text.
Document* DOMParser::parseHTML(String* source)
{
    auto* document = new HTMLDocument(m_document->window(), m_document->url(),
        m_document->executionContext()->scriptBindingInstance(), String::fromASCII("UTF-8"));
    document->setContentType(String::fromASCII("text/html"));
    auto* builder = new HTMLDocumentBuilder(document);
    builder->buildFromString(source ? source : String::emptyString);
    return document;
}

Document* DOMParser::parseXML(String* source)
{
    std::string bytes = source ? source->toUTF8String() : std::string();
    // A NUL ends the text for the parser.
    bytes.resize(strlen(bytes.c_str()));
    // rapidxml parses in place: it writes into this buffer, and its nodes point into it. The
    // buffer must therefore be a writable copy and outlive both the tree and the copying into the
    // document.
    std::vector<char> buffer(bytes.begin(), bytes.end());
    buffer.push_back('\0');
    // At most 16 bytes from the error position, ending at the input's end
    // and never inside a UTF-8 sequence.
    auto excerpt = [&](const char* where) {
        std::string text;
        const char* end = buffer.data() + buffer.size() - 1;
        // Without a position inside the buffer the excerpt is empty, and the message still holds
        // the reason. end is the final NUL, so an error at the very end also gives an empty
        // excerpt.
        if (!where || where < buffer.data() || where > end)
            return text;
        // A position inside a sequence starts after it.
        while (where < end && (static_cast<unsigned char>(*where) & 0xC0) == 0x80)
            ++where;
        // The parser may have written NULs into the buffer before it failed, so the excerpt can
        // stop before the end of the input.
        for (const char* p = where; p < end && *p && text.size() < 16; ++p)
            text.push_back(*p);
        size_t cut = text.size();
        // Back over continuation bytes to the lead byte of the last
        // sequence; drop that sequence when it is incomplete.
        size_t lead = cut;
        while (lead > 0 && (static_cast<unsigned char>(text[lead - 1]) & 0xC0) == 0x80)
            --lead;
        if (lead > 0) {
            unsigned char byte = static_cast<unsigned char>(text[lead - 1]);
            // The top bits of the lead byte give the sequence's length. If the 16 bytes end in E2
            // 82, lead stops at 15, E2 >> 4 is 14 and the length is 3; just 2 bytes are present,
            // so cut becomes 14 and both are dropped.
            size_t length = byte < 0x80 ? 1 : (byte >> 5) == 6 ? 2 : (byte >> 4) == 14 ? 3 : (byte >> 3) == 30 ? 4 : 1;
            if (cut - (lead - 1) < length)
                cut = lead - 1;
        }
        text.resize(cut);
        return text;
    };
    std::string message;
    try {
        if (const char* where = startTagBeyondDepth(buffer.data(), maximumXMLDepth))
            throw TooDeep { where };
        rapidxml::xml_document<char> parsed;
        // By default rapidxml leaves out comments and the DOCTYPE and does not compare the names
        // of end tags; without the last flag <a></b> would parse without an error.
        parsed.parse<rapidxml::parse_comment_nodes | rapidxml::parse_doctype_node | rapidxml::parse_validate_closing_tags>(
            buffer.data());
        auto* document = new XMLDocument(m_document->window(), m_document->url(),
            m_document->executionContext()->scriptBindingInstance(), String::fromASCII("UTF-8"));
        // A text without nodes, such as an empty one, gives an XMLDocument without children.
        if (parsed.first_node())
            buildDocumentFromXML(parsed.first_node(), document);
        return document;
    } catch (const rapidxml::parse_error& error) {
        // The position still points at live memory: buffer is declared outside the try block, so
        // unwinding destroys the parsed tree but not the text.
        message = std::string(error.what()) + " where -> " + excerpt(error.where<char>());
    } catch (const TooDeep& error) {
        message = "elements nested too deeply where -> " + excerpt(error.where);
    } catch (DOMException* exception) {
        // A DOMException raised while the document is built ends in the same error page and does
        // not reach the caller.
        message = exception->message() ? exception->message()->toUTF8String() : std::string();
    }
    // The message is shown as text: escaped, so the quoted input never
    // becomes markup.
    return parseHTML(String::fromUTF8(escapeMarkupText(message)));
}

} // namespace Quendril
