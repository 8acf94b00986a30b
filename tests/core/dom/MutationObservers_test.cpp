// Mutation observers driven from C++: registrations, the records the tree,
// attribute and character-data changes make, and their delivery at the
// document's checkpoint.
#include "DOMTestSupport.h"

#include "core/dom/DocumentFragment.h"
#include "core/dom/MutationObserver.h"
#include "core/dom/NodeList.h"

#include <string>
#include <vector>

using namespace DOMTest;

namespace {

// Observers made here turn each delivery into a string, so a test compares whole histories and not
// single fields. The helpers are public because the lambdas in the case table run outside the
// class and reach them through a reference to the fixture.
class MutationObserversTest : public DOMFixture {
public:
    // An observer whose callback appends "<label>[<record>;<record>...]"
    // per call; a record reads type:target-id:detail.
    MutationObserver* observer(const std::string& label)
    {
        // The callback runs during delivery and writes into the fixture's calls, so the text is
        // only there once checkpoint() has run. It captures the label by value, which lets the
        // caller's string go away first.
        Kestrone::ValueRef* callback = instance().function([this, label](const FakeCall& call) {
            EXPECT_EQ(call.arguments.size(), 2u);
            FakeArray* array = arrayOf(call.arguments[0]);
            std::string text = label + "[";
            // Records are joined with ";" inside one pair of brackets, so two records in one
            // delivery read "o[r1;r2]" while two deliveries would be two separate strings.
            for (size_t i = 0; i < array->count; ++i)
                text += (i ? ";" : "") + describe(static_cast<MutationRecord*>(wrapperOf(array->values[i])->holder));
            calls.push_back(text + "]");
            return Kestrone::ValueRef::createUndefined();
        });
        return new MutationObserver(document()->executionContext(), callback);
    }
    // A missing node reads "-", which is how an absent sibling shows in a record. Anything that is
    // neither an element nor text, such as a document fragment, reads "?".
    static std::string idOf(Node* node)
    {
        if (!node)
            return "-";
        if (node->isElement())
            return utf8(static_cast<Element*>(node)->getAttribute(String::fromASCII("id")));
        return node->isText() ? "#text" : "?";
    }
    // A childList record reads "childList:a:+n-b:p,q", meaning n added and b removed under a,
    // between p and q. The other types end in "=" and the old value, which reads "(null)" if the
    // registration didn't ask for it or the attribute was new.
    static std::string describe(MutationRecord* record)
    {
        std::string text = utf8(record->type()) + ":" + idOf(record->target());
        if (record->attributeName())
            text += ":" + utf8(record->attributeName());
        if (utf8(record->type()) == "childList") {
            // Ids are run together without a separator, so "+xy-" is two added nodes. One-letter
            // ids keep that readable.
            text += ":+";
            for (unsigned i = 0; i < record->addedNodes()->length(); ++i)
                text += idOf(record->addedNodes()->item(i));
            text += "-";
            for (unsigned i = 0; i < record->removedNodes()->length(); ++i)
                text += idOf(record->removedNodes()->item(i));
            text += ":" + idOf(record->previousSibling()) + "," + idOf(record->nextSibling());
        } else {
            text += "=" + utf8(record->oldValue());
        }
        return text;
    }
    // The id is set before the caller can observe the element, so setting it never adds a record
    // to an expected list.
    HTMLElement* withId(const char* tag, const char* id)
    {
        HTMLElement* created = element(tag);
        created->setAttribute("id", str(id));
        return created;
    }
    // Builds the options from their names. A leading "!" gives the flag as false, which is not the
    // same as leaving it out: "attributeOldValue" alone is accepted, but together with
    // "!attributes" it is refused.
    static MutationObserverInit options(std::initializer_list<const char*> names)
    {
        MutationObserverInit init;
        for (const char* name : names) {
            std::string option = name;
            bool value = option[0] != '!';
            if (!value)
                option = option.substr(1);
            // The second member is true for each flag that was named, whatever its value. Flags
            // not named keep the state a fresh MutationObserverInit gives them.
            MutationObserverInit::Flag flag { value, true };
            // The name is compared after the "!" has been cut off, so "!attributes" and
            // "attributes" reach the same branch and differ only in the flag's value. The
            // attributeFilter branch only marks the filter as given; a caller that needs names in
            // it appends them itself.
            if (option == "childList")
                init.childList = flag;
            else if (option == "attributes")
                init.attributes = flag;
            else if (option == "characterData")
                init.characterData = flag;
            else if (option == "subtree")
                init.subtree = flag;
            else if (option == "attributeOldValue")
                init.attributeOldValue = flag;
            else if (option == "characterDataOldValue")
                init.characterDataOldValue = flag;
            else if (option == "attributeFilter")
                init.hasAttributeFilter = true;
        }
        return init;
    }
    // Delivers what is queued and hands over the strings that delivery produced.
    std::vector<std::string> checkpoint()
    {
        document()->deliverMutationObservers();
        std::vector<std::string> out;
        // The swap leaves calls empty, so a second checkpoint in the same case, or the next case
        // on the same fixture, starts without earlier strings.
        out.swap(calls);
        return out;
    }

    // One string per callback call, in the order the calls came, which is what shows the delivery
    // order between observers.
    std::vector<std::string> calls;
};

TEST_F(MutationObserversTest, RecordsAndDelivery)
{
    using Strings = std::vector<std::string>;
    // Each case builds its own nodes and returns the strings to compare. An empty expected list
    // means that no callback ran at all, not that one ran with no records.
    struct Case {
        const char* name;
        std::function<Strings(MutationObserversTest&)> run;
        Strings expected;
    };
    const Case cases[] = {
        { "two attribute sets, one delivery with old values",
            [](MutationObserversTest& t) {
                HTMLElement* a = t.withId("div", "a");
                MutationObserver* o = t.observer("o");
                // Both changes wait for the checkpoint and arrive in one call. The first old value
                // is null because title did not exist yet, the second is "one", the value the
                // first change set.
                o->observe(a, options({ "attributes", "attributeOldValue" }));
                a->setAttribute("title", t.str("one"));
                a->setAttribute("title", t.str("two"));
                return t.checkpoint();
            },
            { "o[attributes:a:title=(null);attributes:a:title=one]" } },
        { "subtree sees a grandchild's text change",
            [](MutationObserversTest& t) {
                HTMLElement* a = t.withId("div", "a");
                HTMLElement* b = t.withId("p", "b");
                Text* text = t.text("x");
                a->appendChild(b);
                b->appendChild(text);
                MutationObserver* o = t.observer("o");
                // characterData is not named: asking for the old value is enough to be told of the
                // change. The text sits two levels below a, so the record arrives through subtree,
                // yet its target is the text itself.
                o->observe(a, options({ "characterDataOldValue", "subtree" }));
                text->setData(t.str("y"));
                return t.checkpoint();
            },
            { "o[characterData:#text=x]" } },
        { "without subtree the grandchild is not seen",
            [](MutationObserversTest& t) {
                HTMLElement* a = t.withId("div", "a");
                Text* text = t.text("x");
                // appendChild returns the node it inserted, so the text goes into b and not into
                // a.
                a->appendChild(t.withId("p", "b"))->appendChild(text);
                MutationObserver* o = t.observer("o");
                // The same change as in the case before, but the registration covers only a
                // itself, and the text is not a.
                o->observe(a, options({ "characterData" }));
                text->setData(t.str("y"));
                return t.checkpoint();
            },
            {} },
        { "a removed subtree stays observed until the checkpoint",
            [](MutationObserversTest& t) {
                HTMLElement* a = t.withId("div", "a");
                HTMLElement* b = t.withId("p", "b");
                a->appendChild(b);
                MutationObserver* o = t.observer("o");
                o->observe(a, options({ "attributes", "subtree" }));
                // The removal adds no record because childList was not asked for. It matters for
                // what follows: b is now outside a, but a's registration still covers it until the
                // next delivery.
                a->removeChild(b);
                b->setAttribute("title", t.str("seen"));
                Strings first = t.checkpoint();
                // The checkpoint has ended b's coverage, so this change queues nothing and the
                // second list is empty.
                b->setAttribute("title", t.str("unseen"));
                Strings second = t.checkpoint();
                // Both deliveries are joined into one list, so a record for "unseen" would show as
                // an additional string and fail the comparison.
                first.insert(first.end(), second.begin(), second.end());
                return first;
            },
            { "o[attributes:b:title=(null)]" } },
        { "takeRecords empties the queue",
            [](MutationObserversTest& t) {
                HTMLElement* a = t.withId("div", "a");
                MutationObserver* o = t.observer("o");
                o->observe(a, options({ "attributes" }));
                a->setAttribute("title", t.str("one"));
                a->setAttribute("lang", t.str("en"));
                // The records are handed to the caller in the order of the changes and leave the
                // observer's queue.
                GCVector<MutationRecord*> taken = o->takeRecords();
                // The count goes first, then one line per taken record, then whatever the
                // checkpoint still delivers. The expected list stops after the two records, so the
                // checkpoint delivered nothing.
                Strings out { std::to_string(taken.size()) };
                for (MutationRecord* record : taken)
                    out.push_back(describe(record));
                Strings delivered = t.checkpoint();
                out.insert(out.end(), delivered.begin(), delivered.end());
                return out;
            },
            { "2", "attributes:a:title=(null)", "attributes:a:lang=(null)" } },
        { "disconnect drops the queue and stops delivery",
            [](MutationObserversTest& t) {
                HTMLElement* a = t.withId("div", "a");
                MutationObserver* o = t.observer("o");
                o->observe(a, options({ "attributes", "childList" }));
                a->setAttribute("title", t.str("one"));
                // The record for "one" is already queued here and must be dropped. The two changes
                // after it cover the other half: neither an attribute nor a child change is
                // recorded once the registration is gone.
                o->disconnect();
                a->setAttribute("title", t.str("two"));
                a->appendChild(t.text("x"));
                return t.checkpoint();
            },
            {} },
        { "two observers deliver in creation order",
            [](MutationObserversTest& t) {
                HTMLElement* a = t.withId("div", "a");
                MutationObserver* first = t.observer("first");
                MutationObserver* second = t.observer("second");
                // Registered (and given records) in the other order.
                second->observe(a, options({ "childList" }));
                first->observe(a, options({ "attributes" }));
                // This queues a record for the second observer before the first has one. Delivery
                // still starts with the observer that was created first.
                a->appendChild(t.withId("i", "i"));
                a->setAttribute("title", t.str("t"));
                return t.checkpoint();
            },
            { "first[attributes:a:title=(null)]", "second[childList:a:+i-:-,-]" } },
        { "a fragment's children make one record on the parent",
            [](MutationObserversTest& t) {
                HTMLElement* a = t.withId("div", "a");
                a->appendChild(t.withId("p", "p"));
                // The fragment is filled before it is observed, so putting x and y into it leaves
                // no records.
                auto* fragment = new DocumentFragment(t.document());
                fragment->appendChild(t.withId("x", "x"));
                fragment->appendChild(t.withId("y", "y"));
                MutationObserver* o = t.observer("o");
                o->observe(a, options({ "childList" }));
                o->observe(fragment, options({ "childList" }));
                // Emptying the fragment gives one record per child: x leaves while y still follows
                // it (":-,y"), then y leaves with no sibling (":-,-"). Only then does a get its
                // single record for both, before p. One observer watches both nodes so that the
                // order of the three records shows.
                a->insertBefore(fragment, a->firstChild());
                return t.checkpoint();
            },
            { "o[childList:?:+-x:-,y;childList:?:+-y:-,-;childList:a:+xy-:-,p]" } },
        { "replaceChild makes one record with the replaced node's siblings",
            [](MutationObserversTest& t) {
                HTMLElement* a = t.withId("div", "a");
                HTMLElement* b = t.withId("b", "b");
                a->appendChild(t.withId("p", "p"));
                a->appendChild(b);
                a->appendChild(t.withId("q", "q"));
                MutationObserver* o = t.observer("o");
                o->observe(a, options({ "childList" }));
                // The replacement is one record holding both n and b, with the siblings p and q
                // that b had. Two records would mean it was reported as a removal and an
                // insertion.
                a->replaceChild(t.withId("n", "n"), b);
                // The children are now p, n and q. Setting empty text removes all three in one
                // record and adds no text node, hence "+-pnq".
                a->setTextContent(t.str(""));
                return t.checkpoint();
            },
            { "o[childList:a:+n-b:p,q;childList:a:+-pnq:-,-]" } },
        { "old values and filters per registration",
            [](MutationObserversTest& t) {
                HTMLElement* a = t.withId("div", "a");
                HTMLElement* b = t.withId("p", "b");
                a->appendChild(b);
                b->setAttribute("title", t.str("0"));
                MutationObserver* o = t.observer("o");
                MutationObserver* filtered = t.observer("filtered");
                // Directly and through the parent's subtree: two records.
                o->observe(b, options({ "attributes", "attributeOldValue" }));
                o->observe(a, options({ "attributes", "subtree" }));
                // Only the filter is given, without "attributes"; that alone is enough to receive
                // attribute records.
                MutationObserverInit filter = options({ "attributeFilter" });
                filter.attributeFilter.append(String::fromASCII("lang"));
                filtered->observe(b, filter);
                // Observer o covers b twice and gets a record for each registration. The one on b
                // asked for old values and gives "0"; the one on a did not and gives null. The
                // filtered observer gets nothing, as title is not in its filter.
                b->setAttribute("title", t.str("1"));
                // The record carries the local name, so it reads "lang" and not "x:lang". The
                // filter does not match it, since the attribute is in a namespace.
                b->setAttributeNS(t.str("urn:x"), t.str("x:lang"), t.str("x"));
                // This is a different attribute from x:lang and did not exist before, so its old
                // value is null in both of o's records. It is the only one of the three changes
                // that passes the filter.
                b->setAttribute("lang", t.str("en"));
                return t.checkpoint();
            },
            { "o[attributes:b:title=0;attributes:b:title=(null);attributes:b:lang=(null);"
              "attributes:b:lang=(null);attributes:b:lang=(null);attributes:b:lang=(null)]",
                "filtered[attributes:b:lang=(null)]" } },
        { "parsed markup: the insertion is seen, its elements' attributes are not",
            [](MutationObserversTest& t) {
                HTMLElement* a = t.withId("div", "a");
                MutationObserver* o = t.observer("o");
                o->observe(a, options({ "childList", "attributes", "subtree" }));
                // The markup's inner element and all its attributes are in place before b enters
                // a, so with childList, attributes and subtree all on, the insertion of b is the
                // only record.
                a->setInnerHTML(t.str("<p id=b class=c title=t><i id=d lang=en></i></p>"));
                return t.checkpoint();
            },
            { "o[childList:a:+b-:-,-]" } },
    };
    // All cases run on one fixture and one document. They stay apart because each makes new
    // elements and ends by emptying calls through checkpoint().
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.run(*this), c.expected);
    }
}

TEST_F(MutationObserversTest, OptionsAreValidated)
{
    struct Case {
        std::initializer_list<const char*> options;
        const char* error; // a fragment of the TypeError's message, or null
    };
    // The first message means that no kind of change is left to observe; the others name the
    // option that contradicts a flag given as false. With childList on and both the old value and
    // the filter contradicting "!attributes", the old value is the one reported. An old-value flag
    // that is itself false contradicts nothing.
    const Case cases[] = {
        { { "subtree" }, "must set at least one of" },
        { { "attributeOldValue" }, nullptr },
        { { "!attributes", "attributeFilter" }, "must set at least one of" },
        { { "childList", "!attributes", "attributeFilter" }, "may only set 'attributeFilter'" },
        { { "childList", "!attributes", "attributeOldValue", "attributeFilter" }, "may only set 'attributeOldValue'" },
        { { "!characterData", "characterDataOldValue" }, "must set at least one of" },
        { { "childList", "!characterData", "characterDataOldValue" }, "may only set 'characterDataOldValue'" },
        { { "childList", "!characterDataOldValue" }, nullptr },
    };
    for (const Case& c : cases) {
        MutationObserver* o = observer("o");
        // A new observer and a new element for each case keep an accepted registration from
        // affecting the next one.
        Thrown thrown = thrownBy([&] { o->observe(element("div"), options(c.options)); });
        if (!c.error) {
            // A code of -1 stands for no exception; the message is printed in case there was one.
            EXPECT_EQ(thrown.code, -1) << thrown.message;
            continue;
        }
        EXPECT_EQ(thrown.code, DOMException::ScriptTypeErrorAlternate);
        EXPECT_NE(thrown.message.find(c.error), std::string::npos) << thrown.message;
    }
    // Observing again replaces the options of the one registration.
    HTMLElement* a = withId("div", "a");
    // The second observe() takes childList away again, so the appended text leaves no record and
    // only the attribute change is delivered. Had the options been added together, the string
    // would hold a childList record too.
    MutationObserver* o = observer("o");
    o->observe(a, options({ "childList" }));
    o->observe(a, options({ "attributes" }));
    a->appendChild(text("x"));
    a->setAttribute("title", str("t"));
    EXPECT_EQ(checkpoint(), std::vector<std::string> { "o[attributes:a:title=(null)]" });
}

} // namespace
