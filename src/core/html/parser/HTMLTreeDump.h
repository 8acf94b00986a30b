// Prints a node tree in the html5lib tree-construction form: one line per
// node, "| " and two spaces per level, attributes sorted by name below their
// element, template contents under a "content" line, a host's shadow root
// as "shadow root (open)" or "(closed)" after the host's attributes with the
// root's children one level deeper. Iterative, so trees of
// any depth print; written line by line while walking.
#pragma once

#include "core/dom/Comment.h"
#include "core/dom/DocumentFragment.h"
#include "core/dom/DocumentType.h"
#include "core/dom/Element.h"
#include "core/dom/Namespaces.h"
#include "core/dom/ShadowRoot.h"
#include "core/dom/Text.h"
#include "core/html/HTMLTemplateElement.h"
#include "platform/text/String.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace Quendril {

inline std::string treeDumpPrefix(const String* namespaceURI)
{
    if (!namespaceURI)
        return "";
    std::string uri = namespaceURI->toUTF8String();
    if (uri == "http://www.w3.org/2000/svg")
        return "svg ";
    if (uri == "http://www.w3.org/1998/Math/MathML")
        return "math ";
    if (uri == "http://www.w3.org/1999/xlink")
        return "xlink ";
    if (uri == "http://www.w3.org/XML/1998/namespace")
        return "xml ";
    if (uri == "http://www.w3.org/2000/xmlns/")
        return "xmlns ";
    return "";
}

// Writes one line: "| ", two spaces per level, the text, a newline.
template <typename Write> void writeTreeLine(Write& write, size_t depth, const std::string& text)
{
    static const char spaces[] = "                                                                ";
    write("| ", 2);
    for (size_t left = depth * 2; left;) {
        size_t chunk = std::min(left, sizeof(spaces) - 1);
        write(spaces, chunk);
        left -= chunk;
    }
    write(text.data(), text.size());
    write("\n", 1);
}

// Writes the children of root (not root itself), starting at depth 0, line
// by line through write(const char*, size_t) while walking the tree, so the
// whole text is never held.
template <typename Write> void writeTree(const Node* root, Write&& write)
{
    using namespace Quendril;
    std::vector<std::pair<const Node*, size_t>> pending;
    for (const Node* child = root->lastChild(); child; child = child->previousSibling())
        pending.push_back({ child, 0 });
    while (!pending.empty()) {
        auto [node, depth] = pending.back();
        pending.pop_back();
        switch (node->nodeType()) {
        case Node::ElementNode: {
            auto* element = static_cast<const Element*>(node);
            writeTreeLine(write, depth,
                "<" + treeDumpPrefix(element->namespaceURI()) + element->localName()->toUTF8String()
                    + ">");
            std::vector<std::string> attributes;
            for (size_t i = 0; i < element->attributeCount(); ++i) {
                const ElementAttribute& attribute = element->attributeAt(i);
                attributes.push_back(treeDumpPrefix(attribute.name().namespaceURI())
                    + attribute.name().localName()->toUTF8String() + "=\""
                    + element->attributeValueAt(i)->toUTF8String() + "\"");
            }
            std::sort(attributes.begin(), attributes.end());
            for (auto& attribute : attributes)
                writeTreeLine(write, depth + 1, attribute);
            bool isTemplate = element->namespaceURI() == htmlNamespaceURI()
                && element->localName()->equals("template");
            if (isTemplate) {
                // The content line comes after the template's own children.
                const Node* content = static_cast<const HTMLTemplateElement*>(element)->content();
                pending.push_back({ content, depth + 1 });
            }
            for (const Node* child = node->lastChild(); child; child = child->previousSibling())
                pending.push_back({ child, depth + 1 });
            // The shadow root comes before the host's children. An
            // option's holds the engine's selection arrow, not page
            // content, and is not printed.
            const ShadowRoot* shadowRoot = element->shadowRoot();
            if (shadowRoot && !element->isHTMLOptionElement())
                pending.push_back({ shadowRoot, depth + 1 });
            break;
        }
        case Node::DocumentFragmentNode:
            if (node->isShadowRoot()) {
                bool closed = static_cast<const ShadowRoot*>(node)->mode() == ShadowRoot::Mode::Closed;
                writeTreeLine(write, depth, closed ? "shadow root (closed)" : "shadow root (open)");
            } else {
                writeTreeLine(write, depth, "content");
            }
            for (const Node* child = node->lastChild(); child; child = child->previousSibling())
                pending.push_back({ child, depth + 1 });
            break;
        case Node::TextNode:
            writeTreeLine(write, depth,
                "\"" + static_cast<const Text*>(node)->data()->toUTF8String() + "\"");
            break;
        case Node::CommentNode:
            writeTreeLine(write, depth,
                "<!-- " + static_cast<const Comment*>(node)->data()->toUTF8String() + " -->");
            break;
        case Node::DocumentTypeNode: {
            auto* doctype = static_cast<const DocumentType*>(node);
            std::string line = "<!DOCTYPE " + doctype->name()->toUTF8String();
            std::string publicId = doctype->publicId() ? doctype->publicId()->toUTF8String() : "";
            std::string systemId = doctype->systemId() ? doctype->systemId()->toUTF8String() : "";
            if (!publicId.empty() || !systemId.empty())
                line += " \"" + publicId + "\" \"" + systemId + "\"";
            writeTreeLine(write, depth, line + ">");
            break;
        }
        default:
            break;
        }
    }
}

inline std::string dumpTree(const Node* root)
{
    std::string out;
    writeTree(root, [&out](const char* data, size_t length) { out.append(data, length); });
    return out;
}

// The deepest level a line of the dump would have: a template's content
// counts as a level of its own.
inline size_t treeDepth(const Node* root)
{
    size_t deepest = 0;
    std::vector<std::pair<const Node*, size_t>> pending { { root, 0 } };
    while (!pending.empty()) {
        auto [node, depth] = pending.back();
        pending.pop_back();
        deepest = std::max(deepest, depth);
        if (node->isElement()) {
            auto* element = static_cast<const Element*>(node);
            if (element->namespaceURI() == htmlNamespaceURI()
                && element->localName()->equals("template"))
                pending.push_back(
                    { static_cast<const HTMLTemplateElement*>(element)->content(), depth + 1 });
            if (const ShadowRoot* shadowRoot = element->shadowRoot())
                pending.push_back({ shadowRoot, depth + 1 });
        }
        for (const Node* child = node->firstChild(); child; child = child->nextSibling())
            pending.push_back({ child, depth + 1 });
    }
    return deepest;
}

} // namespace Quendril
