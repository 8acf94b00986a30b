/*
 * Checks how DOM objects present themselves to script: the numbered interface table, the answers
 * objects give to interface checks, and the creation of their wrappers. Interface numbers join
 * these parts, because the same number names a table entry, selects a check and is stored in the
 * wrapper record. A wrapper is made on demand through the binding instance belonging to the
 * object's document, and the fake instance counts how many it made.
 */
#include "DOMTestSupport.h"

#include "core/dom/Attr.h"
#include "core/dom/Comment.h"
#include "core/dom/DOMException.h"
#include "core/dom/DocumentFragment.h"
#include "core/dom/DocumentType.h"
#include "core/dom/ErrorEvent.h"
#include "core/dom/HTMLCollection.h"
#include "core/dom/NodeList.h"
#include "core/dom/ProcessingInstruction.h"
#include "core/dom/ShadowRoot.h"
#include "core/html/HTMLTableElement.h"
#include "core/page/Window.h"
#include "core/dom/Namespaces.h"
#include "core/svg/SVGElement.h"

#include <cstring>
#include <set>

using namespace DOMTest;

namespace {

class ScriptWrappableTest : public DOMFixture { };

// Turns a name into its number by scanning the table from 0. Some numbers have no name, so null
// has to be ruled out before the comparison. An unknown name records a failure but does not stop
// the test; the returned count is one past the last valid number.
unsigned numberOf(const char* name)
{
    for (unsigned number = 0; number < webInterfaceCount; ++number) {
        const char* candidate = ScriptWrappable::interfaceName(number);
        if (candidate && !std::strcmp(candidate, name))
            return number;
    }
    ADD_FAILURE() << "no interface " << name;
    return webInterfaceCount;
}

TEST_F(ScriptWrappableTest, InterfaceTableKeepsTheBindingsNumbering)
{
    EXPECT_EQ(webInterfaceBrandCheckCount, 234u);
    EXPECT_EQ(webInterfaceCount, 236u);
    // Samples of the table, including numbers without a name, for which null is expected. A name
    // alone does not imply a native class: CSS and HTMLFrameElement are named but have none.
    struct {
        unsigned number;
        const char* name;
        bool native;
    } cases[] = {
        { 0, "Blob", true },
        { 1, "CSS", false },
        { 9, "DOMException", true },
        { 19, "EventTarget", true },
        { 79, "Document", true },
        { 101, "HTMLFrameElement", false },
        { 160, "Node", true },
        { 216, "Text", true },
        { 223, "Window", true },
        { 228, nullptr, false },
        { 232, "ReadableStreamDefaultController", true },
        // The legacy factories have cache entries but no brand check.
        { 233, "Image", false },
        { 234, "Option", false },
        { 235, nullptr, false },
    };
    for (const auto& entry : cases) {
        const char* name = ScriptWrappable::interfaceName(entry.number);
        if (entry.name)
            EXPECT_STREQ(name, entry.name) << entry.number;
        else
            EXPECT_EQ(name, nullptr) << entry.number;
        EXPECT_EQ(ScriptWrappable::interfaceHasNativeClass(entry.number), entry.native)
            << entry.number;
    }
    // The enum has to agree with the table's numbering, as native code uses its constants where
    // the bindings use plain numbers.
    EXPECT_EQ(static_cast<unsigned>(WebInterface::HTMLDivElement), 94u);
}

// Each object answers true exactly for its interface and its ancestors',
// never for an interface without instances or an unnamed number.
TEST_F(ScriptWrappableTest, BrandChecksFollowTheInterfaceAncestry)
{
    // A section element has no interface of its own, so its most specific answer must be
    // HTMLElement.
    auto* host = element("section");
    ExecutionContext* context = document()->executionContext();
    // Each set lists the full ancestry, from the object's own interface up to its root. Not each
    // chain ends in EventTarget: events, exceptions and collections stop earlier. The SVG title
    // must answer as an SVGElement, because its namespace decides and not its local name.
    struct {
        ScriptWrappable* object;
        std::set<std::string> interfaces;
    } cases[] = {
        { new HTMLDivElement(document()),
            { "HTMLDivElement", "HTMLElement", "Element", "Node", "EventTarget" } },
        { host, { "HTMLElement", "Element", "Node", "EventTarget" } },
        { document()->createSVGElement(QualifiedName(nullptr, svgNamespaceURI(), str("title"))),
            { "SVGElement", "Element", "Node", "EventTarget" } },
        { new HTMLTableRowElement(document()),
            { "HTMLTableRowElement", "HTMLElement", "Element", "Node", "EventTarget" } },
        { text("t"), { "Text", "CharacterData", "Node", "EventTarget" } },
        { new CDATASection(document(), str("c")),
            { "CDATASection", "Text", "CharacterData", "Node", "EventTarget" } },
        { new Comment(document(), str("c")),
            { "Comment", "CharacterData", "Node", "EventTarget" } },
        { new ProcessingInstruction(document(), str("x"), str("y")),
            { "ProcessingInstruction", "CharacterData", "Node", "EventTarget" } },
        { new DocumentType(document(), str("html"), nullptr, nullptr),
            { "DocumentType", "Node", "EventTarget" } },
        { new DocumentFragment(document()), { "DocumentFragment", "Node", "EventTarget" } },
        { host->attachShadowRoot(false),
            { "ShadowRoot", "DocumentFragment", "Node", "EventTarget" } },
        { document(), { "HTMLDocument", "Document", "Node", "EventTarget" } },
        { new Attr(document(), nullptr, QualifiedName(nullptr, nullptr, str("a")), str("v")),
            { "Attr", "Node", "EventTarget" } },
        { new Event(context, str("x")), { "Event" } },
        { new ErrorEvent(context, str("error"), ErrorEventInit()), { "ErrorEvent", "Event" } },
        { new DOMException(context, DOMException::NotFoundError), { "DOMException" } },
        { document()->childNodes(), { "NodeList" } },
        { document()->children(), { "HTMLCollection" } },
        { new Window(nullptr, nullptr), { "Window", "EventTarget" } },
    };
    // Asking for each number in the table and comparing whole sets catches a wrong yes as well as
    // a missing one. Checking only the expected names would miss the former.
    for (const auto& entry : cases) {
        std::set<std::string> answered;
        for (unsigned number = 0; number < webInterfaceCount; ++number) {
            if (!entry.object->implementsInterface(number))
                continue;
            EXPECT_TRUE(ScriptWrappable::interfaceHasNativeClass(number)) << number;
            answered.insert(ScriptWrappable::interfaceName(number));
        }
        EXPECT_EQ(answered, entry.interfaces);
    }
    EXPECT_FALSE(host->implementsInterface(numberOf("Document")));
    // The count itself is the first number outside the table, so this must give false and not read
    // past the end.
    EXPECT_FALSE(host->implementsInterface(webInterfaceCount));
}

TEST_F(ScriptWrappableTest, WrapperIsMadeOnceOnFirstUseWithTheObjectAsHolder)
{
    auto* div = new HTMLDivElement(document());
    // Until script first needs the object, it has no wrapper and names itself as holder. Merely
    // constructing it must not touch the binding instance, hence the count of 0.
    EXPECT_FALSE(div->hasScriptObject());
    EXPECT_EQ(div->holder(), div);
    EXPECT_EQ(instance().wrappersMade, 0u);

    // The first request creates the wrapper and clears the object's own holder. Later requests
    // must return the same pointer, so the count stays at 1; a second wrapper would give script
    // two identities for one object.
    Kestrone::ObjectRef* wrapper = div->scriptObject();
    ASSERT_NE(wrapper, nullptr);
    EXPECT_TRUE(div->hasScriptObject());
    EXPECT_EQ(div->holder(), nullptr);
    EXPECT_EQ(div->scriptObject(), wrapper);
    EXPECT_EQ(instance().wrappersMade, 1u);

    // In these tests the returned pointer really refers to a FakeWrapper, so the cast exposes what
    // the binding was given: the object as holder and the number of its most derived interface,
    // not of an ancestor.
    auto* record = reinterpret_cast<FakeWrapper*>(wrapper);
    EXPECT_EQ(record->holder, div);
    EXPECT_EQ(record->interfaceNumber, numberOf("HTMLDivElement"));
}

TEST_F(ScriptWrappableTest, WrappersComeFromTheObjectsOwnDocument)
{
    // A second binding instance with its own counter shows which of the two documents was asked
    // for the wrapper.
    auto* other = new FakeBindingInstance;
    auto* otherDocument = new Document(nullptr, nullptr, other);
    // The comment is never inserted into a tree, so the document passed to its constructor is all
    // that ties it to a binding instance.
    auto* node = new Comment(otherDocument, str("c"));
    document()->appendChild(element("html"));
    // Created in another document, the node still wraps in its own.
    node->scriptObject();
    EXPECT_EQ(other->wrappersMade, 1u);
    EXPECT_EQ(instance().wrappersMade, 0u);
}

TEST_F(ScriptWrappableTest, NoWrapperWithoutAScriptContext)
{
    // The document of a window built this way offers no script context. Asking for a wrapper then
    // yields null and must leave the object unchanged: still unwrapped and still its own holder.
    // Callers therefore have to expect null from scriptObject.
    auto* window = new Window(nullptr, nullptr);
    auto* node = new Comment(window->document(), str("c"));
    EXPECT_EQ(node->scriptObject(), nullptr);
    EXPECT_FALSE(node->hasScriptObject());
    EXPECT_EQ(node->holder(), node);
}

} // namespace
