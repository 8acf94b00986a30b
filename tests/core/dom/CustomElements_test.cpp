// Custom elements driven from C++: definitions upgrade the elements already
// in the document, and lifecycle callbacks run in order when the reaction
// scope of the operation that queued them closes.
#include "DOMTestSupport.h"

#include "core/dom/CustomElementReactionScope.h"
#include "core/dom/CustomElementRegistry.h"

#include <string>
#include <vector>

using namespace DOMTest;

namespace {

class CustomElementsTest : public DOMFixture {
protected:
    // The base set-up has to run first, because document() and instance() read the roots it
    // allocates. The registry is attached before a test creates any x-el element.
    void SetUp() override
    {
        DOMFixture::SetUp();
        Element* html = element("html");
        document()->appendChild(html);
        body = element("body");
        html->appendChild(body);
        registry = new CustomElementRegistry(document()->executionContext());
        document()->setCustomElementRegistry(registry);
        // The fixture lives in malloc'd memory that the collector does not scan, so its registry
        // and body members keep nothing alive. The copies in this uncollectable block do.
        keep = static_cast<Keep*>(GC_MALLOC_UNCOLLECTABLE(sizeof(Keep)));
        keep->registry = registry;
        keep->body = body;
    }
    // The collector does not reclaim an uncollectable block by itself, so it is freed by hand.
    void TearDown() override
    {
        GC_FREE(keep);
        DOMFixture::TearDown();
    }
    // The value must be a wrapper record whose holder is an Element, because both casts are
    // unchecked. An element without an id gives "(null)".
    static std::string idOf(Kestrone::ValueRef* self)
    {
        auto* element = static_cast<Element*>(wrapperOf(self)->holder);
        return utf8(element->getAttribute("id"));
    }
    // Script strings are the engine's own String objects under the fake instance, so a cast brings
    // them back. Null is tested first because it is not a String pointer. This overload hides the
    // fixture's text(const char*).
    static std::string text(Kestrone::ValueRef* value)
    {
        return value->isNull() ? "null" : utf8(reinterpret_cast<String*>(value));
    }
    // A callback that logs "<label>:<id>" (with the arguments of an
    // attribute change); throws when the label says so.
    Kestrone::ValueRef* recorder(const std::string& label, bool throws = false)
    {
        return instance().function([this, label, throws](const FakeCall& call) -> Kestrone::ValueRef* {
            std::string line = label + ":" + idOf(call.thisValue);
            // Only attribute changes arrive with four arguments, so the count tells them apart.
            // The first three, name, old value and new value, are logged and the fourth is left
            // out.
            if (call.arguments.size() == 4)
                line += "(" + text(call.arguments[0]) + "," + text(call.arguments[1]) + "," + text(call.arguments[2]) + ")";
            // Logged before the throw, so a throwing callback still leaves its line.
            log.push_back(line);
            if (throws)
                throw FakeThrow { Kestrone::ValueRef::createInt32(0) };
            return Kestrone::ValueRef::createUndefined();
        });
    }
    // Each call registers new functions, so two definitions never share a constructor by accident.
    // The refusal tests depend on this when they expect a complaint about the name.
    CustomElementDefinitionInit definition(bool throwingConnected = false)
    {
        CustomElementDefinitionInit init;
        init.constructor = recorder("constructor");
        init.connectedCallback = recorder("connected", throwingConnected);
        init.disconnectedCallback = recorder("disconnected");
        init.attributeChangedCallback = recorder("attributeChanged");
        // The observed order is b, a, the reverse of the order in which the upgrade test sets the
        // attributes, so the log shows which of the two orders is followed.
        init.observedAttributes.append(str("b"));
        init.observedAttributes.append(str("a"));
        return init;
    }
    // The id is set after creation. Once x-el is defined, its constructor therefore runs while the
    // element has no id. The element is returned outside the tree.
    Element* custom(const char* id)
    {
        Element* created = element("x-el");
        created->setAttribute("id", str(id));
        return created;
    }

    struct Keep {
        CustomElementRegistry* registry;
        Element* body;
    };
    Keep* keep { nullptr };
    CustomElementRegistry* registry { nullptr };
    Element* body { nullptr };
    std::vector<std::string> log;
};

TEST_F(CustomElementsTest, DefineUpgradesExistingElementsInTreeOrder)
{
    Element* outer = custom("1");
    outer->setAttribute("a", str("x"));
    outer->setAttribute("b", str("y"));
    outer->setAttribute("c", str("z"));
    outer->appendChild(custom("2"));
    body->appendChild(outer);
    // Never inserted, so define must pass it over and leave it without a definition.
    Element* detached = custom("3");
    {
        CustomElementReactionScope scope;
        registry->define(str("x-el"), definition());
        // Nothing runs before the operation's scope closes.
        EXPECT_TRUE(log.empty());
    }
    // The constructor first, then the observed attributes in observed
    // order (b before a; c is not observed), then the connection.
    const std::vector<std::string> expected { "constructor:1", "attributeChanged:1(b,null,y)",
        "attributeChanged:1(a,null,x)", "connected:1", "constructor:2", "connected:2" };
    EXPECT_EQ(log, expected);
    EXPECT_FALSE(detached->customElementDefinition());
    EXPECT_TRUE(outer->isCustomElement());
}

TEST_F(CustomElementsTest, CallbacksRunInOrderAndSurviveThrows)
{
    {
        CustomElementReactionScope scope;
        registry->define(str("x-el"), definition(true));
    }
    // An element made for a defined name is constructed before the
    // factory returns (its id is set afterwards).
    Element* el = custom("e");
    // With no upgrade to wait for, the constructor runs during creation, even though no scope is
    // open here.
    EXPECT_EQ(log, std::vector<std::string> { "constructor:(null)" });
    log.clear();
    {
        // The scope holds back five reactions until the element has already been removed again.
        // The callbacks must still report the values of each step, such as (a,1,2), and not the
        // final state.
        CustomElementReactionScope scope;
        body->appendChild(el);
        el->setAttribute("a", str("1"));
        el->setAttribute("c", str("unobserved"));
        el->setAttribute("a", str("2"));
        el->removeAttribute(str("a"));
        body->removeChild(el);
        EXPECT_TRUE(log.empty());
    }
    // The connected callback throws and the next reaction still runs.
    const std::vector<std::string> expected { "connected:e", "attributeChanged:e(a,null,1)",
        "attributeChanged:e(a,1,2)", "attributeChanged:e(a,2,null)", "disconnected:e" };
    EXPECT_EQ(log, expected);
    EXPECT_EQ(instance().reportedThrows, 1u);
}

TEST_F(CustomElementsTest, ReactionsOutsideAScopeWaitForTheBackupQueue)
{
    {
        // No x-el element exists yet, so this only registers the name.
        CustomElementReactionScope scope;
        registry->define(str("x-el"), definition());
    }
    log.clear();
    Element* el = custom("e");
    // Drops the constructor line, leaving the log to show only what the insertion causes.
    log.clear();
    // No scope is open, so the connected reaction stays queued until the backup queue is processed
    // by hand.
    body->appendChild(el);
    EXPECT_TRUE(log.empty());
    registry->processBackupQueue();
    EXPECT_EQ(log, std::vector<std::string> { "connected:e" });
}

TEST_F(CustomElementsTest, DefineRefusesBadDefinitions)
{
    struct Case {
        const char* name;
        int code;
        const char* message;
    };
    {
        CustomElementReactionScope scope;
        registry->define(str("x-taken"), definition());
    }
    // The first three names fail on form: no hyphen, an upper-case letter, and a name the HTML
    // standard reserves. The last is well formed but was registered above.
    const Case cases[] = {
        { "a", DOMException::SyntaxError, "Invalid custom element name" },
        { "My-el", DOMException::SyntaxError, "Invalid custom element name" },
        { "annotation-xml", DOMException::SyntaxError, "Invalid custom element name" },
        { "x-taken", DOMException::NotSupportedError, "Same name already exists" },
    };
    for (const Case& c : cases) {
        Thrown thrown = thrownBy([&] { registry->define(str(c.name), definition()); });
        EXPECT_EQ(thrown.code, c.code) << c.name;
        EXPECT_EQ(thrown.message, c.message) << c.name;
    }
    CustomElementDefinitionInit reused = definition();
    // The constructor is taken back from the registry while the name is unused, so only the
    // constructor can be the reason for refusal.
    reused.constructor = registry->get(str("x-taken"));
    EXPECT_EQ(thrownBy([&] { registry->define(str("x-other"), reused); }).message, "Same constructor already exists");
    CustomElementDefinitionInit notCallable = definition();
    notCallable.constructor = Kestrone::ValueRef::createUndefined();
    EXPECT_EQ(thrownBy([&] { registry->define(str("x-other"), notCallable); }).code, DOMException::ScriptTypeError);
    // Neither failed call may leave the name registered.
    EXPECT_FALSE(registry->get(str("x-other")));
}

} // namespace
