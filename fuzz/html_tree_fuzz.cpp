// Parses the input as an HTML document or fragment, checks that the tree
// stays within the depth limit, then prints the tree and writes it back as
// markup. Byte 0 picks the fragment context (0: a whole
// document); the rest is the markup.
#include "core/dom/Document.h"
#include "core/dom/DocumentFragment.h"
#include "core/html/HTMLElementFactory.h"
#include "core/html/parser/HTMLParser.h"
#include "core/html/parser/HTMLTreeBuilder.h"
#include "core/html/parser/HTMLTreeDump.h"
#include "core/html/parser/MarkupSerializer.h"
#include "core/dom/Namespaces.h"
#include "core/svg/SVGElement.h"
#include "core/util/AtomicString.h"
#include "kestrone/Heap.h"
#include "platform/text/String.h"
#include "platform/url/ResourceURL.h"

#include <gc.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <cstring>

using namespace Quendril;

namespace {

const char* const contexts[] = { nullptr, "div", "td", "tr", "tbody", "table", "caption",
    "colgroup", "select", "template", "title", "textarea", "script", "style", "plaintext",
    "noscript", "iframe", "xmp", "html", "head", "body", "frameset", "p", "ul", "svg", "math" };

Element* makeContext(Document* document, const char* name)
{
    if (!std::strcmp(name, "svg"))
        return document->createSVGElement(
            QualifiedName(nullptr, svgNamespaceURI(), AtomicString::createAtomicString("svg")));
    if (!std::strcmp(name, "math"))
        return new NamedElement(document,
            QualifiedName(nullptr,
                AtomicString::createAtomicString("http://www.w3.org/1998/Math/MathML"),
                AtomicString::createAtomicString("math")));
    return createHTMLElement(document, name);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!size)
        return 0;
    if (!GC_is_init_called())
        Kestrone::Heap::initialize();
    const char* context = contexts[data[0] % (sizeof(contexts) / sizeof(contexts[0]))];
    String* markup = String::fromUTF8(reinterpret_cast<const char*>(data + 1), size - 1);
    Document* document
        = new HTMLDocument(nullptr, ResourceURL::create(String::fromASCII("about:blank")));
    Node* root;
    if (!context) {
        parseHTMLDocument(document, markup);
        root = document;
    } else {
        root = parseHTMLFragment(document, markup, makeContext(document, context));
    }
    // The html element (or a fragment's top level) is level 1; the deepest
    // open element is at most the limit's count of levels below that, its
    // text one more, a template's content one more again.
    size_t depth = treeDepth(root);
    if (depth > HTMLTreeBuilder::maximumTreeDepth + 2) {
        std::fprintf(stderr, "tree depth %zu past the limit\n", depth);
        std::abort();
    }
    dumpTree(root);
    serializeMarkup(root, false);
    return 0;
}
