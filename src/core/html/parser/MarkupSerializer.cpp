#include "core/html/parser/MarkupSerializer.h"

#include "core/dom/Comment.h"
#include "core/dom/DocumentFragment.h"
#include "core/dom/DocumentType.h"
#include "core/dom/Element.h"
#include "core/dom/Namespaces.h"
#include "core/dom/Text.h"
#include "core/html/HTMLTemplateElement.h"
#include "platform/text/String.h"

#include <cstring>
#include <string>
#include <vector>

namespace Quendril {

namespace {

    const char* const voidNames[] = { "area", "base", "br", "col", "embed", "hr", "img", "input",
        "keygen", "link", "meta", "param", "source", "track", "wbr" };

    // Parents whose text the parser reads raw: their text is written unescaped.
    const char* const rawTextNames[]
        = { "script", "style", "xmp", "iframe", "noembed", "noframes", "noscript", "plaintext" };

    bool nameIn(String* name, const char* const* names, size_t count)
    {
        for (size_t i = 0; i < count; ++i) {
            if (name->equals(names[i]))
                return true;
        }
        return false;
    }

    bool isHTMLElement(const Node* node)
    {
        return node && node->isElement()
            && static_cast<const Element*>(node)->namespaceURI() == htmlNamespaceURI();
    }

    bool isTemplate(const Node* node)
    {
        return isHTMLElement(node)
            && static_cast<const Element*>(node)->localName()->equals("template");
    }

    bool isVoid(const Node* node)
    {
        return isHTMLElement(node)
            && nameIn(static_cast<const Element*>(node)->localName(), voidNames, 15);
    }

    void appendEscaped(std::string& out, const std::string& text, bool attribute, bool singleQuoted)
    {
        for (char c : text) {
            switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '\'':
                out += attribute && singleQuoted ? "&apos;" : "'";
                break;
            default:
                out += c;
            }
        }
    }

    // The children to walk: a template's content stands for its child list.
    const Node* firstChildOf(const Node* node)
    {
        if (isTemplate(node))
            return static_cast<const HTMLTemplateElement*>(node)->content()->firstChild();
        return node->firstChild();
    }

    void openNode(std::string& out, const Node* node)
    {
        switch (node->nodeType()) {
        case Node::ElementNode: {
            auto* element = static_cast<const Element*>(node);
            out += '<';
            out += element->localName()->toUTF8String();
            for (size_t i = 0; i < element->attributeCount(); ++i) {
                const ElementAttribute& attribute = element->attributeAt(i);
                std::string value = element->attributeValueAt(i)->toUTF8String();
                bool single = value.find('"') != std::string::npos;
                out += ' ';
                out += attribute.name().localName()->toUTF8String();
                out += single ? "='" : "=\"";
                appendEscaped(out, value, true, single);
                out += single ? '\'' : '"';
            }
            if (isVoid(node) && !node->firstChild())
                out += "/>";
            else
                out += '>';
            return;
        }
        case Node::TextNode: {
            std::string text = static_cast<const ::Quendril::Text*>(node)->data()->toUTF8String();
            const Node* parent = node->parentNode();
            if (isHTMLElement(parent)
                && nameIn(static_cast<const Element*>(parent)->localName(), rawTextNames, 8))
                out += text;
            else
                appendEscaped(out, text, false, false);
            return;
        }
        case Node::CommentNode:
            out += "<!--";
            out += static_cast<const ::Quendril::Comment*>(node)->data()->toUTF8String();
            out += "-->";
            return;
        case Node::DocumentTypeNode:
            out += "<!DOCTYPE ";
            out += static_cast<const DocumentType*>(node)->name()->toUTF8String();
            out += '>';
            return;
        default:
            return;
        }
    }

    void closeNode(std::string& out, const Node* node)
    {
        if (!node->isElement() || (isVoid(node) && !node->firstChild()))
            return;
        out += "</";
        out += static_cast<const Element*>(node)->localName()->toUTF8String();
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
    const Node* node = outer ? root : firstChildOf(root);
    while (node) {
        openNode(out, node);
        const Node* child = node->isElement() ? firstChildOf(node) : nullptr;
        if (child) {
            open.push_back(node);
            node = child;
            continue;
        }
        closeNode(out, node);
        for (;;) {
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
            node = open.back();
            open.pop_back();
            closeNode(out, node);
        }
    }
    return String::fromUTF8(out.data(), out.size());
}

} // namespace Quendril
