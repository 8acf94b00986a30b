// Helpers of the SVG DOM tests: SVG elements made through each of the three
// ways markup reaches the factory (the HTML parser, DOMParser's XML builder
// and createElementNS), and lookups in the trees they build.
#pragma once

#include "core/css/om/CSSStyleDeclaration.h"
#include "core/dom/DOMTestSupport.h"
#include "core/dom/Document.h"
#include "core/dom/Namespaces.h"
#include "core/html/DOMParser.h"
#include "core/svg/SVGElement.h"
#include "core/util/AtomicString.h"

#include <string>

namespace SVGTest {

using namespace Quendril;

enum class Route { HTMLParser, XMLParser, CreateElementNS };

inline const char* routeName(Route route)
{
    switch (route) {
    case Route::HTMLParser:
        return "HTML parser";
    case Route::XMLParser:
        return "DOMParser image/svg+xml";
    default:
        return "createElementNS";
    }
}

// "property: value" of every pair of the declaration, in order.
inline std::string pairsText(const CSSStyleDeclaration& declaration)
{
    std::string out;
    for (uint32_t i = 0; i < declaration.length(); ++i) {
        const CSSStyleValuePair& pair = declaration.pairAt(i);
        out += (i ? "; " : "") + DOMTest::utf8(CSSStyleValuePair::keyName(pair)) + ": "
            + DOMTest::utf8(CSSStyleValuePair::toString(pair));
    }
    return out;
}

class SVGFixture : public DOMTest::DOMFixture {
public:
    Document* parse(const std::string& source, const char* type)
    {
        return (new DOMParser(document()))->parseFromString(String::fromUTF8(source), str(type));
    }
    // The first element below root whose local name is name (exact).
    static Element* find(Node* root, const char* name)
    {
        for (Node* node = root; node; node = node->traverseNext(root)) {
            if (node->isElement() && static_cast<Element*>(node)->localName()->equals(name))
                return static_cast<Element*>(node);
        }
        return nullptr;
    }
    // An element of the SVG namespace from createElementNS.
    SVGElement* create(const char* qualifiedName)
    {
        return static_cast<SVGElement*>(document()->createElementNS(svgNamespaceURI(), str(qualifiedName)));
    }
    // The child element markup gives inside an svg root, made the route's
    // way; attributes as markup writes them ("viewBox=\"0 0 1 1\"").
    SVGElement* made(Route route, const std::string& name, const std::string& attributes = "")
    {
        std::string tag = "<" + name + (attributes.empty() ? "" : " " + attributes) + "/>";
        switch (route) {
        case Route::HTMLParser: {
            Document* result = parse("<svg>" + tag + "</svg>", "text/html");
            Element* svg = find(result, "svg");
            return svg ? static_cast<SVGElement*>(svg->firstElementChild()) : nullptr;
        }
        case Route::XMLParser: {
            Document* result = parse("<svg xmlns=\"http://www.w3.org/2000/svg\">" + tag + "</svg>", "image/svg+xml");
            Element* root = result->documentElement();
            return root ? static_cast<SVGElement*>(root->firstElementChild()) : nullptr;
        }
        default: {
            SVGElement* element = create(name.c_str());
            // Attributes are name="value" pairs separated by spaces.
            size_t at = 0;
            while (at < attributes.size()) {
                size_t equals = attributes.find('=', at);
                size_t close = attributes.find('"', equals + 2);
                element->setAttribute(str(attributes.substr(at, equals - at).c_str()),
                    str(attributes.substr(equals + 2, close - equals - 2).c_str()));
                at = close + 2;
            }
            return element;
        }
        }
    }
};

} // namespace SVGTest
