// Generated documents and sheets shared by the style benchmarks: a tree of
// fan-out 4 whose elements carry a tag, an id and two classes, and sheets
// whose selectors name them.
#pragma once

#include "core/dom/Document.h"
#include "core/dom/Element.h"
#include "core/html/HTMLElement.h"
#include "core/html/HTMLElementFactory.h"
#include "platform/text/String.h"

#include <gc.h>

#include <string>

namespace VexaBench {

constexpr const char* kStyleTags[] = { "div", "p", "span", "section", "a", "li", "ul", "em" };
constexpr size_t kStyleTagCount = sizeof(kStyleTags) / sizeof(kStyleTags[0]);

// A sheet of count rules, a fifth each of id, class, tag, descendant and
// child selectors over the names the tree uses (and some it does not);
// rule i holds body(i).
template <typename Body>
std::string makeStyleSheetText(size_t count, Body body)
{
    std::string text;
    for (size_t i = 0; i < count; ++i) {
        std::string n = std::to_string(i % 400);
        switch (i % 5) {
        case 0:
            text += "#e" + n;
            break;
        case 1:
            text += ".c" + n;
            break;
        case 2:
            text += kStyleTags[i % kStyleTagCount];
            break;
        case 3:
            text += ".c" + n + " " + kStyleTags[(i / 5) % kStyleTagCount];
            break;
        default:
            text += std::string(kStyleTags[i % kStyleTagCount]) + ".c" + n + " > .c" + std::to_string((i + 7) % 400);
            break;
        }
        text += " { " + body(i) + " }\n";
    }
    return text;
}

// Appends an html element holding count elements in all (depth about
// log4 count) to document; returns them in creation order, the html element
// first, in a collected array.
inline Quendril::Element** makeStyledTree(Quendril::Document* document, size_t count)
{
    using namespace Quendril;
    Element* root = createHTMLElement(document, "html");
    document->appendChild(root);
    auto** elements = static_cast<Element**>(GC_MALLOC(count * sizeof(Element*)));
    elements[0] = root;
    for (size_t i = 1; i < count; ++i) {
        Element* element = createHTMLElement(document, kStyleTags[i % kStyleTagCount]);
        element->setAttribute("id", String::fromASCII(("e" + std::to_string(i)).c_str()));
        std::string classes = "c" + std::to_string(i % 500) + " c" + std::to_string((i * 7) % 500);
        element->setAttribute("class", String::fromASCII(classes.c_str()));
        elements[(i - 1) / 4]->appendChild(element);
        elements[i] = element;
    }
    return elements;
}

} // namespace VexaBench
