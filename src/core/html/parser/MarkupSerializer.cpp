/*
 * Builds markup text in one UTF-8 std::string and converts it to a String at the end.
 * serializeMarkup walks the nodes in document order: openNode writes a start tag or a complete
 * leaf, firstChildOf decides which children are visited, and closeNode writes the end tag once an
 * element's children are done. The small predicates at the top decide void, template and raw-text
 * treatment, and since openNode, closeNode and firstChildOf share them, a void element loses its
 * children and its end tag together. Elements still waiting for an end tag are kept on a stack
 * local to the walk.
 */
#include "core/html/parser/MarkupSerializer.h"

#include "core/dom/Comment.h"
#include "core/dom/DocumentFragment.h"
#include "core/dom/DocumentType.h"
#include "core/dom/Element.h"
#include "core/dom/Namespaces.h"
#include "core/dom/ProcessingInstruction.h"
#include "core/dom/Text.h"
#include "core/html/HTMLTemplateElement.h"
#include "platform/text/String.h"

#include <cstring>
#include <iterator>
#include <string>
#include <vector>

namespace Quendril {

namespace {

    // Elements written without children or an end tag.
    const char* const voidNames[] = { "area", "base", "basefont", "bgsound", "br", "col", "embed", "frame", "hr",
        "img", "input", "keygen", "link", "meta", "param", "source", "track", "wbr" };

    // Parents whose text the parser reads raw: their text is written unescaped
    // (scripting is always on, so noscript is one of them).
    const char* const rawTextNames[]
        = { "script", "style", "xmp", "iframe", "noembed", "noframes", "noscript", "plaintext" };

    // Scans the list in order and dereferences name without a check, so the caller must pass a
    // non-null name.
    bool nameIn(String* name, const char* const* names, size_t count)
    {
        for (size_t i = 0; i < count; ++i) {
            if (name->equals(names[i]))
                return true;
        }
        return false;
    }

    // Accepts null, so openNode can pass parentNode() straight in. The namespace is compared by
    // pointer, which relies on HTML elements sharing the one string htmlNamespaceURI() returns.
    bool isHTMLElement(const Node* node)
    {
        return node && node->isElement()
            && static_cast<const Element*>(node)->namespaceURI() == htmlNamespaceURI();
    }

    // The namespace test matters as much as the name: firstChildOf casts to HTMLTemplateElement on
    // this answer, and an SVG element called template must not reach that cast.
    bool isTemplate(const Node* node)
    {
        return isHTMLElement(node)
            && static_cast<const Element*>(node)->localName()->equals("template");
    }

    bool isVoid(const Node* node)
    {
        return isHTMLElement(node)
            && nameIn(static_cast<const Element*>(node)->localName(), voidNames, std::size(voidNames));
    }

    // Compares the characters, for namespaces that are not matched by pointer here; a null URI
    // matches nothing.
    bool namespaceIs(const String* uri, const char* text) { return uri && uri->equals(text); }

    // Text: & < > and no-break spaces as references; attribute values the
    // same and double quotes (values are always double-quoted).
    void appendEscaped(std::string& out, const std::string& text, bool attribute)
    {
        // The text is UTF-8 and is examined byte by byte. Bytes of a multi-byte character are all
        // above the ASCII range, so none of them can be mistaken for an ampersand, quote or angle
        // bracket.
        for (size_t i = 0; i < text.size(); ++i) {
            char c = text[i];
            if (c == '&')
                out += "&amp;";
            else if (c == '\xC2' && i + 1 < text.size() && text[i + 1] == '\xA0') {
                // U+00A0 is the byte pair C2 A0 in UTF-8. Other characters starting with C2 fail
                // the test on the second byte and are copied unchanged.
                out += "&nbsp;";
                // Steps over the A0 byte as well; copying it after the reference would leave a
                // stray continuation byte in the output.
                ++i;
            } else if (attribute && c == '"')
                out += "&quot;";
            else if (c == '<')
                out += "&lt;";
            else if (c == '>')
                out += "&gt;";
            else
                out += c;
        }
    }

    // Elements of the HTML, SVG and MathML namespaces are written by their
    // local names, others by their qualified names.
    std::string tagName(const Element* element)
    {
        // A prefix is dropped for the three known namespaces: prefix s with local name rect in the
        // SVG namespace gives rect, while prefix a with local name b in some other namespace gives
        // a:b. openNode and closeNode both call this, so start and end tags agree.
        String* uri = element->namespaceURI();
        if (uri == htmlNamespaceURI() || uri == svgNamespaceURI()
            || namespaceIs(uri, "http://www.w3.org/1998/Math/MathML") || !element->prefix()
            || !element->prefix()->length())
            return element->localName()->toUTF8String();
        return element->prefix()->toUTF8String() + ":" + element->localName()->toUTF8String();
    }

    // For the XML, XMLNS and XLink namespaces the prefix is fixed by the namespace, whatever
    // prefix the attribute itself carries. Only attributes of other namespaces use their own
    // prefix, and those without one are written by local name.
    std::string attributeName(const QualifiedName& name)
    {
        std::string local = name.localName()->toUTF8String();
        String* uri = name.namespaceURI();
        if (!uri || !uri->length())
            return local;
        if (namespaceIs(uri, "http://www.w3.org/XML/1998/namespace"))
            return "xml:" + local;
        // The default namespace declaration has the local name xmlns and stays as it is; a
        // declaration with local name foo becomes xmlns:foo.
        if (uri == xmlnsNamespaceURI() || namespaceIs(uri, "http://www.w3.org/2000/xmlns/"))
            return local == "xmlns" ? local : "xmlns:" + local;
        if (namespaceIs(uri, "http://www.w3.org/1999/xlink"))
            return "xlink:" + local;
        if (name.prefix() && name.prefix()->length())
            return name.prefix()->toUTF8String() + ":" + local;
        return local;
    }

    // The children to walk: a template's content stands for its child list,
    // and a void element has none.
    const Node* firstChildOf(const Node* node)
    {
        // The content fragment is dereferenced directly, so a template must have one by the time
        // it is serialized. The fragment itself is skipped and the walk starts at its first child.
        if (isTemplate(node))
            return static_cast<const HTMLTemplateElement*>(node)->content()->firstChild();
        // Children that a script has added to a void element are left out, because closeNode
        // writes no end tag that could enclose them.
        if (isVoid(node))
            return nullptr;
        return node->firstChild();
    }

    // Leaf nodes are written completely here; for an element only the start tag is written, and
    // its children and end tag are left to serializeMarkup.
    void openNode(std::string& out, const Node* node)
    {
        switch (node->nodeType()) {
        case Node::ElementNode: {
            auto* element = static_cast<const Element*>(node);
            out += '<';
            out += tagName(element);
            for (size_t i = 0; i < element->attributeCount(); ++i) {
                const ElementAttribute& attribute = element->attributeAt(i);
                out += ' ';
                out += attributeName(attribute.name());
                out += "=\"";
                appendEscaped(out, element->attributeValueAt(i)->toUTF8String(), true);
                out += '"';
            }
            out += '>';
            return;
        }
        case Node::TextNode:
        case Node::CDATASectionNode: {
            // A CDATA section takes the same path as text, so it comes out as ordinary escaped
            // text without CDATA delimiters.
            std::string text = static_cast<const ::Quendril::Text*>(node)->data()->toUTF8String();
            const Node* parent = node->parentNode();
            // The choice depends on the actual parent, even when the text node is itself the root
            // of an outer call. Text with no parent, or directly inside a template's content
            // fragment, is escaped.
            if (isHTMLElement(parent)
                && nameIn(static_cast<const Element*>(parent)->localName(), rawTextNames, std::size(rawTextNames)))
                out += text;
            else
                appendEscaped(out, text, false);
            return;
        }
        case Node::CommentNode:
            out += "<!--";
            out += static_cast<const ::Quendril::Comment*>(node)->data()->toUTF8String();
            out += "-->";
            return;
        case Node::ProcessingInstructionNode: {
            auto* instruction = static_cast<const ProcessingInstruction*>(node);
            out += "<?";
            out += instruction->target()->toUTF8String();
            out += ' ';
            out += instruction->data()->toUTF8String();
            out += '>';
            return;
        }
        // Only the name is written; public and system identifiers are not part of the output.
        case Node::DocumentTypeNode:
            out += "<!DOCTYPE ";
            out += static_cast<const DocumentType*>(node)->name()->toUTF8String();
            out += '>';
            return;
        default:
            return;
        }
    }

    // The walk calls this for each node it finishes, so nodes without an end tag have to be
    // filtered out here.
    void closeNode(std::string& out, const Node* node)
    {
        if (!node->isElement() || isVoid(node))
            return;
        out += "</";
        out += tagName(static_cast<const Element*>(node));
        out += '>';
    }

} // namespace

String* serializeMarkup(const Node* root, bool outer)
{
    std::string out;
    // The elements whose end tags are still to be written, innermost last.
    // The walk keeps its own path because a template's content fragment
    // has no parent to climb back to.
    std::vector<const Node*> open;
    // In the inner case root is never pushed on the stack, so its own tags are not written. A root
    // without children, or a void one, gives a null node and an empty result.
    const Node* node = outer ? root : firstChildOf(root);
    while (node) {
        openNode(out, node);
        // An element goes on the stack only if it has a child to visit; a childless one is closed
        // at once below.
        const Node* child = node->isElement() ? firstChildOf(node) : nullptr;
        if (child) {
            open.push_back(node);
            node = child;
            continue;
        }
        closeNode(out, node);
        // Climbs until a next sibling is found or the walk ends. For an outer div holding the text
        // a and a br: the text moves on to br, br has no sibling, div is popped and closed, and
        // the root test then ends the walk.
        for (;;) {
            // This test has to come before the sibling test, or an outer call would go on into the
            // siblings of root.
            if (outer && node == root) {
                node = nullptr;
                break;
            }
            if (node->nextSibling()) {
                node = node->nextSibling();
                break;
            }
            if (open.empty()) {
                node = nullptr;
                break;
            }
            // The popped element has had all its children written, so its end tag is due now; the
            // next turn of the loop looks for its own sibling.
            node = open.back();
            open.pop_back();
            closeNode(out, node);
        }
    }
    return String::fromUTF8(out.data(), out.size());
}

} // namespace Quendril
