// The form elements as natives: input value modes and their sanitising,
// checkedness, radio groups and the click steps, form owners and disabled
// field sets, the form-data set, reset, selects and options, outputs,
// labels, the length limits and the dropdown picker's script text.
#include "core/dom/DOMTestSupport.h"

#include "core/dom/Event.h"
#include "core/dom/EventTarget.h"
#include "core/dom/HTMLCollection.h"
#include "core/dom/MouseEvent.h"
#include "core/dom/NodeList.h"
#include "core/html/HTMLFormControlElements.h"
#include "core/html/HTMLFormElement.h"
#include "core/html/HTMLInputElement.h"
#include "core/html/HTMLOptionElement.h"
#include "core/html/HTMLSelectElement.h"
#include "core/html/HTMLTextAreaElement.h"

#include <string>
#include <vector>

namespace {

using namespace DOMTest;

// Fixture for tests on a div that markup() refills. While a test runs, an observer sees each event
// dispatch and adds it to the journal, so a test can check which events came and in what order.
// The observer can also cancel clicks, which lets a test follow the path on which a control must
// undo its change.
class FormControlsTest : public DOMFixture {
public:
    void SetUp() override
    {
        DOMFixture::SetUp();
        root = element("div");
        document()->appendChild(root);
        // The observer is static state of EventTarget and carries a plain pointer to this fixture.
        EventTarget::setDispatchObserver(&FormControlsTest::record, this);
    }
    void TearDown() override
    {
        // Cleared first, so that no later dispatch reaches a fixture that is being torn down or is
        // gone.
        EventTarget::setDispatchObserver(nullptr, nullptr);
        DOMFixture::TearDown();
    }

    // The markup inside the document's root element; the element of id.
    void markup(const char* text) { root->setInnerHTML(str(text)); }
    template <typename T = Element> T* byId(const char* id)
    {
        // The cast is unchecked, so the caller must name the element's real class.
        return static_cast<T*>(document()->getElementById(str(id)));
    }
    HTMLInputElement* input(const char* id) { return byId<HTMLInputElement>(id); }

    // Every dispatch as "type#id"; clicks of ids in cancelClicks are
    // cancelled as they start.
    static void record(EventTarget* target, Event* event, void* data)
    {
        auto* self = static_cast<FormControlsTest*>(data);
        std::string id = "?";
        // A target need not be a node, so its kind is tested before each cast. Targets that are
        // not elements keep "?", and an element without an id is shown by its local name.
        if (target->isNode() && static_cast<Node*>(target)->isElement()) {
            String* text = static_cast<Element*>(static_cast<Node*>(target))->getAttribute("id");
            id = text ? utf8(text) : utf8(static_cast<Element*>(static_cast<Node*>(target))->localName());
        }
        std::string type = utf8(event->type());
        if (type == "click" && self->cancelClicks)
            event->preventDefault();
        self->journal.push_back(type + "#" + id);
    }
    void click(Element* target)
    {
        MouseEventInit init;
        init.bubbles = true;
        // A click that is not cancelable would ignore preventDefault, and cancelClicks would then
        // have no effect.
        init.cancelable = true;
        // Sends the event as the user agent does, so it stands for a user's click rather than one
        // made by script.
        target->dispatchEventByUA(new MouseEvent(target->executionContext(), str("click"), init));
    }
    std::vector<std::string> journalWithout(const char* type)
    {
        std::vector<std::string> out;
        for (const std::string& entry : journal) {
            // The prefix compared includes the "#", so "click" filters out "click#c" but not a
            // longer type that merely starts with the same letters. A result other than zero means
            // a different type, and the entry is kept.
            if (entry.compare(0, std::string(type).size() + 1, std::string(type) + "#"))
                out.push_back(entry);
        }
        return out;
    }

    // Reachable from the document, which the roots hold.
    Element* root { nullptr };
    // Entries pile up during a test; a test clears the journal itself before checking a later
    // step.
    std::vector<std::string> journal;
    bool cancelClicks { false };
};

TEST_F(FormControlsTest, InputValuesAreSanitisedByType)
{
    // A range without a value takes the middle of its limits: 50 for 0 to 100, and 55 when min is
    // 10. With min 0 and step 5 the value 7 goes to the nearer grid point, 5. A step of 0, -2 or x
    // leaves 3 as it is. A number field keeps valid text exactly as written, such as 1e3 or 0012,
    // and turns other text into an empty value.
    struct {
        const char* markup;
        const char* value;
    } cases[] = {
        { "<input id=c type=range min=0 max=10 step=0 value=3>", "3" },
        { "<input id=c type=range>", "50" },
        { "<input id=c type=range value=7 step=5 min=0>", "5" },
        { "<input id=c type=range value=7 step=5>", "7" },
        { "<input id=c type=range value=7 step=any min=0>", "7" },
        { "<input id=c type=range min=10>", "55" },
        { "<input id=c type=range value=1.5 step=0.5>", "1.5" },
        { "<input id=c type=range value=3 step=-2>", "3" },
        { "<input id=c type=range value=3 step=x>", "3" },
        { "<input id=c type=range value=120 max=100>", "120" },
        { "<input id=c type=number value=-5>", "-5" },
        { "<input id=c type=number value=1.5>", "1.5" },
        { "<input id=c type=number value=1e3>", "1e3" },
        { "<input id=c type=number value=0012>", "0012" },
        { "<input id=c type=number value=12a>", "" },
        { "<input id=c type=number value=1.>", "" },
        { "<input id=c type=Checkbox>", "" },
    };
    for (const auto& entry : cases) {
        markup(entry.markup);
        EXPECT_EQ(utf8(input("c")->value()), entry.value) << entry.markup;
    }
    // The type is reported in lower case, and a name the engine does not treat as an input type
    // reads as text.
    markup("<input id=c type=Checkbox><input id=d type=datetime>");
    EXPECT_EQ(utf8(input("c")->type()), "checkbox");
    EXPECT_EQ(utf8(input("d")->type()), "text");
}

// The stepping defaults come with the range type and stay through later
// type changes; a type that never was a range has none (no minimum or
// maximum, a step of 1 at scale 1).
TEST_F(FormControlsTest, OnlyInteractiveControlsAreInTheTabOrderByDefault)
{
    markup("<input id=i><textarea id=t></textarea><select id=s><optgroup id=g><option id=o>x</option>"
           "</optgroup></select><button id=b></button><form id=f></form><fieldset id=fs><legend id=l>"
           "</legend></fieldset><output id=out></output><input id=ti tabindex=-1><output id=to tabindex=2>"
           "</output>");
    // The inputs, the text area, the select and the button default to 0, the other elements to -1.
    // A tabindex attribute overrides either default, as the last two entries show.
    const struct {
        const char* id;
        int32_t tabIndex;
    } cases[] = {
        { "i", 0 }, { "t", 0 }, { "s", 0 }, { "b", 0 },
        { "f", -1 }, { "fs", -1 }, { "l", -1 }, { "out", -1 }, { "g", -1 }, { "o", -1 },
        { "ti", -1 }, { "to", 2 },
    };
    for (const auto& entry : cases)
        EXPECT_EQ(byId(entry.id)->tabIndex(), entry.tabIndex) << entry.id;
}

TEST_F(FormControlsTest, TheRangeDefaultsStayAcrossTypeChanges)
{
    struct {
        const char* markup;
        // In order: default minimum, default maximum, default step and step scale factor. They
        // come from the type alone; min, max and step attributes change only the limits string
        // beside them.
        int32_t fields[4];
        const char* limits;
    } cases[] = {
        { "<input id=c type=range>", { 0, 100, 1, 1 }, "0 100 1" },
        { "<input id=c type=range min=-4 max=4 step=2>", { 0, 100, 1, 1 }, "-4 4 2" },
        { "<input id=c type=number>", { 0, 0, 0, 0 }, "nan nan 1" },
        { "<input id=c type=number min=1 step=0.5>", { 0, 0, 0, 0 }, "1 nan 0.5" },
        { "<input id=c type=date>", { 0, 0, 0, 0 }, "nan nan 1" },
        { "<input id=c>", { 0, 0, 0, 0 }, "nan nan 1" },
    };
    // Joins the effective minimum, maximum and step into one string. A limit that is not set
    // prints as "nan".
    auto limits = [&](HTMLInputElement* field) {
        return utf8(HTMLInputElement::formatNumber(field->minimum())) + " "
            + utf8(HTMLInputElement::formatNumber(field->maximum())) + " "
            + utf8(HTMLInputElement::formatNumber(field->step()));
    };
    for (const auto& entry : cases) {
        markup(entry.markup);
        HTMLInputElement* field = input("c");
        EXPECT_EQ(field->defaultMinimum(), entry.fields[0]) << entry.markup;
        EXPECT_EQ(field->defaultMaximum(), entry.fields[1]) << entry.markup;
        EXPECT_EQ(field->defaultStep(), entry.fields[2]) << entry.markup;
        EXPECT_EQ(field->stepScaleFactor(), entry.fields[3]) << entry.markup;
        EXPECT_EQ(limits(field), entry.limits) << entry.markup;
    }

    // A range that becomes text and a range again keeps its defaults and
    // its value's grid; as a number it still steps within 0 to 100.
    markup("<input id=c type=range min=0 step=10 value=37>");
    HTMLInputElement* field = input("c");
    // The grid is 0, 10, 20 and so on, and 37 is nearest to 40.
    EXPECT_EQ(utf8(field->value()), "40");
    field->setAttribute("type", str("text"));
    EXPECT_EQ(field->defaultMaximum(), 100);
    // The value attribute was never rewritten, so a type without rounding shows 37 again.
    EXPECT_EQ(utf8(field->value()), "37");
    field->setAttribute("type", str("range"));
    EXPECT_EQ(utf8(field->value()), "40");
    field->setAttribute("type", str("number"));
    // The maximum of 100 comes from the time as a range; a field that was a number from the start
    // would show nan there.
    EXPECT_EQ(limits(field), "0 100 10");
    field->setValue(str("95"));
    // 95 lies between two grid points, and one step up brings it to 100, which is also the
    // maximum.
    field->stepUp(1);
    EXPECT_EQ(utf8(field->value()), "100");

    auto* area = static_cast<HTMLTextAreaElement*>(element("textarea"));
    // Without a maxlength attribute editing is limited by the built-in default; the attribute then
    // takes its place.
    EXPECT_EQ(area->defaultMaxLength(), 524288);
    EXPECT_EQ(area->editingMaxLength(), 524288);
    area->setAttribute("maxlength", str("3"));
    EXPECT_EQ(area->editingMaxLength(), 3);
}

TEST_F(FormControlsTest, TheValueLeavesTheAttributeOnceSetAndReturnsOnReset)
{
    markup("<form id=f><input id=i value=ab><input id=n type=number></form>");
    HTMLInputElement* field = input("i");
    // The value has not been set yet, so the field still follows its attribute.
    field->setAttribute("value", str("cd"));
    EXPECT_EQ(utf8(field->value()), "cd");
    // From here the field holds a value of its own: the attribute keeps "cd", and a later change
    // of it no longer shows.
    field->setValue(str("x"));
    EXPECT_EQ(utf8(field->value()), "x");
    EXPECT_EQ(utf8(field->getAttribute("value")), "cd");
    field->setAttribute("value", str("ef"));
    EXPECT_EQ(utf8(field->value()), "x");
    // Reset drops the field's own value. It then shows the attribute as it is now, "ef", not as it
    // was parsed, and follows later changes again.
    byId<HTMLFormElement>("f")->reset();
    EXPECT_EQ(utf8(field->value()), "ef");
    field->setAttribute("value", str("gh"));
    EXPECT_EQ(utf8(field->value()), "gh");

    HTMLInputElement* number = input("n");
    number->setValueAsNumber(2.5);
    EXPECT_EQ(utf8(number->value()), "2.5");
    number->setAttribute("step", str("2"));
    number->setAttribute("max", str("5"));
    // 2.5 is not a multiple of 2, so one step goes to the next multiple, 4, and not to 4.5.
    number->stepUp(1);
    EXPECT_EQ(utf8(number->value()), "4");
    // Three steps from 4 would pass the maximum, so the value stops at 5.
    number->stepUp(3);
    EXPECT_EQ(utf8(number->value()), "5");
    // A text field has no steps, so the call throws.
    EXPECT_NE(thrownBy([&] { input("i")->stepUp(1); }).code, -1);
}

TEST_F(FormControlsTest, ACloneShowsWhatTheOriginalShowed)
{
    markup("<input id=i value=ab><input id=c type=checkbox checked><textarea id=t>default</textarea>");
    HTMLInputElement* field = input("i");
    // Each control is moved away from what its markup says, so a copy made from attributes or
    // child text alone would show the old state.
    field->setValue(str("typed"));
    HTMLInputElement* box = input("c");
    box->setChecked(false);
    auto* area = byId<HTMLTextAreaElement>("t");
    area->setValue(str("edited"));

    auto* fieldCopy = static_cast<HTMLInputElement*>(field->cloneNode(false));
    auto* boxCopy = static_cast<HTMLInputElement*>(box->cloneNode(false));
    // This copy is deep, so the default text comes along as a child, and the copy must still
    // prefer the edited value.
    auto* areaCopy = static_cast<HTMLTextAreaElement*>(area->cloneNode(true));
    EXPECT_EQ(utf8(fieldCopy->value()), "typed");
    EXPECT_FALSE(boxCopy->checked());
    EXPECT_EQ(utf8(areaCopy->value()), "edited");
    // The dirty flags came along: the attributes no longer steer the copies.
    fieldCopy->setAttribute("value", str("other"));
    boxCopy->setAttribute("checked", str(""));
    EXPECT_EQ(utf8(fieldCopy->value()), "typed");
    EXPECT_FALSE(boxCopy->checked());
    // An untouched control's copy still follows its attributes.
    auto* fresh = static_cast<HTMLInputElement*>(element("input"));
    auto* freshCopy = static_cast<HTMLInputElement*>(fresh->cloneNode(false));
    freshCopy->setAttribute("value", str("v"));
    EXPECT_EQ(utf8(freshCopy->value()), "v");
}

TEST_F(FormControlsTest, RadiosOfOneNameAndFormUncheckEachOther)
{
    // Both forms have a radio named r, and each form is a group of its own: checking b unchecks a
    // but leaves c alone.
    markup("<form><input type=radio id=a name=r checked><input type=radio id=b name=r>"
           "<input type=radio id=x><input type=radio id=y checked></form>"
           "<form><input type=radio id=c name=r checked></form>");
    EXPECT_TRUE(input("a")->checked());
    input("b")->setChecked(true);
    EXPECT_FALSE(input("a")->checked());
    EXPECT_TRUE(input("c")->checked());
    // Without a name there is no group.
    input("x")->setChecked(true);
    EXPECT_TRUE(input("y")->checked());
    // The checked attribute no longer drives a dirty radio.
    input("b")->removeAttribute(str("checked"));
    // Checking b changed a's state, so a no longer follows its attribute. Adding the attribute
    // must not check it and so take the selection from b.
    input("a")->setAttribute("checked", str(""));
    EXPECT_TRUE(input("b")->checked());
}

TEST_F(FormControlsTest, ClicksCheckAndFireInputThenChangeUnlessCancelled)
{
    markup("<input type=checkbox id=c><input type=radio name=r id=a checked><input type=radio name=r id=b>"
           "<input type=checkbox id=d disabled>");
    click(input("c"));
    EXPECT_TRUE(input("c")->checked());
    // The click entry is filtered out here, because this check is about what follows it: input
    // first, then change.
    EXPECT_EQ(journalWithout("click"), (std::vector<std::string> { "input#c", "change#c" }));

    journal.clear();
    cancelClicks = true;
    // The box is toggled before the event is dispatched, and a cancelled click has to put the old
    // state back, so c stays checked.
    click(input("c"));
    EXPECT_TRUE(input("c")->checked());
    // For a radio the undo concerns the group: b is unchecked again and a gets its check back.
    click(input("b"));
    EXPECT_FALSE(input("b")->checked());
    EXPECT_TRUE(input("a")->checked());
    EXPECT_TRUE(journalWithout("click").empty());

    cancelClicks = false;
    click(input("b"));
    EXPECT_TRUE(input("b")->checked());
    EXPECT_FALSE(input("a")->checked());
    // A click on a disabled control leaves its state alone.
    click(input("d"));
    EXPECT_FALSE(input("d")->checked());
}

TEST_F(FormControlsTest, ScriptClicksRunTheActivationStepsOfTheUsers)
{
    // Checks the fields of the event made for script clicks: a single click of the main button at
    // the left edge, which bubbles and can be cancelled.
    MouseEvent* event = document()->createClickEvent();
    EXPECT_EQ(utf8(event->type()), "click");
    EXPECT_TRUE(event->bubbles());
    EXPECT_TRUE(event->cancelable());
    EXPECT_EQ(event->detail(), 1);
    EXPECT_EQ(event->buttons(), 1);
    EXPECT_EQ(event->button(), 0);
    EXPECT_EQ(event->clientX(), 0);

    markup("<input type=checkbox id=c><input type=checkbox id=d disabled>");
    input("c")->click();
    EXPECT_TRUE(input("c")->checked());
    // The same steps run as for a user's click, and the click itself comes before input and
    // change.
    EXPECT_EQ(journal, (std::vector<std::string> { "click#c", "input#c", "change#c" }));
    journal.clear();
    // For a disabled control click() does not even dispatch an event, so the journal stays empty.
    input("d")->click();
    EXPECT_FALSE(input("d")->checked());
    EXPECT_TRUE(journal.empty());
    cancelClicks = true;
    input("c")->click();
    // The box was checked before this click, and cancelling restores that state.
    EXPECT_TRUE(input("c")->checked());
}

TEST_F(FormControlsTest, FormOwnersAndDisabledFieldSets)
{
    // A disabled fieldset disables its controls except those in its first legend. So b stays
    // usable, while c in the second legend and d outside the legends do not.
    markup("<form id=f><input id=a><fieldset disabled><legend><input id=b></legend><legend><input id=c></legend>"
           "<input id=d></fieldset></form><input id=e form=f><input id=g form=nothing>"
           "<fieldset disabled><form id=h><input id=i></form></fieldset>");
    auto* form = byId<HTMLFormElement>("f");
    EXPECT_EQ(input("a")->form(), form);
    EXPECT_EQ(input("e")->form(), form);
    // A form attribute that names no form leaves the control without an owner.
    EXPECT_EQ(input("g")->form(), nullptr);
    EXPECT_FALSE(input("b")->isActuallyDisabled());
    EXPECT_TRUE(input("c")->isActuallyDisabled());
    EXPECT_TRUE(input("d")->isActuallyDisabled());
    EXPECT_FALSE(input("i")->isActuallyDisabled());
    // An id change moves the owner at once.
    form->setAttribute("id", str("other"));
    // The attribute on e still says "f", which no longer matches an element, while a is inside the
    // form and keeps it.
    EXPECT_EQ(input("e")->form(), nullptr);
    EXPECT_EQ(input("a")->form(), form);
    // A form inside an iframe element owns nothing across it.
    Element* frame = element("iframe");
    form->appendChild(frame);
    HTMLElement* inner = element("input");
    frame->appendChild(inner);
    // The input sits below the form in the tree, but the iframe element between them ends the
    // search for an owner.
    EXPECT_EQ(static_cast<HTMLInputElement*>(inner)->form(), nullptr);
    EXPECT_EQ(form->elements()->length(), 6u);
}

TEST_F(FormControlsTest, TheFormDataSetHoldsTheSuccessfulControls)
{
    // The controls left out are the unchecked box and radio, the disabled input, the disabled
    // option, the image and file inputs, and the button that did not submit. The last input lies
    // outside the form and joins it through its form attribute.
    markup("<form id=f><input name=q value=\"a b&c\"><input type=checkbox name=x checked>"
           "<input type=checkbox name=y><input type=checkbox name=v value=' z ' checked>"
           "<select name=s><option>1<option selected>2</select><select name=m multiple>"
           "<option selected>3<option selected disabled>4<optgroup><option selected>5</optgroup></select>"
           "<textarea name=t>z</textarea><input name=dis disabled value=1><input name='' value=e>"
           "<input type=image name=im><button name=go value=1 id=go>Go</button><button name=no>No</button>"
           "<input type=radio name=r value=r1><input type=file name=file></form><input name=out form=f value=o>");
    auto* form = byId<HTMLFormElement>("f");
    // The argument is the submitter; its name and value join the set, while the other button's do
    // not.
    FormDataSet* set = form->createFormDataSet(byId("go"));
    std::string text;
    // Each item is written as name=value(type), so one string checks order, content and type
    // together. A checkbox without a value attribute sends "on".
    for (FormDataSetItem* item : *set)
        text += utf8(item->name) + "=" + utf8(item->value) + "(" + utf8(item->type) + ") ";
    EXPECT_EQ(text,
        "q=a b&c(text) x=on(checkbox) v=z(checkbox) s=2(select-one) m=3(select-multiple) m=5(select-multiple) "
        "t=z(textarea) =e(text) go=1(submit) out=o(text) ");
    // Encodes the first six items only. A space becomes "+", and the "&" inside a value becomes
    // "%26" so that it cannot be taken for a separator.
    EXPECT_EQ(utf8(encodeFormDataSet(set->begin(), 6, EncodeTypeURLEncoded)), "q=a+b%26c&x=on&v=z&s=2&m=3&m=5");
    // Without a submitter the go button drops out, which leaves nine of the ten items.
    EXPECT_EQ(form->createFormDataSet(nullptr)->size(), 9u);
}

// The submit overrides are read from the attributes that markup writes
// (names lower-cased), so a parsed button or input overrides its form.
TEST_F(FormControlsTest, MarkupWrittenFormOverridesAreSeen)
{
    markup("<form id=f action=/a><button id=b formaction=/b formenctype=text/plain formmethod=post "
           "formtarget=_top>B</button><input id=i type=submit FORMACTION=/i></form>");
    auto* button = byId<HTMLFormControl>("b");
    // The attribute's text is returned as written and is not resolved against the document's
    // address.
    EXPECT_EQ(utf8(button->formAction()), "/b");
    EXPECT_EQ(utf8(button->formEnctype()), "text/plain");
    EXPECT_EQ(utf8(button->formMethod()), "post");
    EXPECT_EQ(utf8(button->formTarget()), "_top");
    EXPECT_EQ(utf8(input("i")->formAction()), "/i");
    // With no formmethod attribute the result is empty; the form's own method is not filled in.
    EXPECT_EQ(utf8(input("i")->formMethod()), "");
}

TEST_F(FormControlsTest, ResetRestoresControlsUnlessCancelled)
{
    markup("<form id=f><input id=i value=a><input type=checkbox id=c checked><textarea id=t>z</textarea>"
           "<select id=s><option>1<option selected>2</select><output id=o>d</output>"
           "<input type=reset id=r><button type=RESET id=b>x</button></form>");
    auto* form = byId<HTMLFormElement>("f");
    auto* output = byId<HTMLOutputElement>("o");
    // Moves each control away from its reset state. The output's default is set before its value,
    // because a reset is expected to bring back "d0" and not the parsed "d".
    auto change = [&] {
        input("i")->setValue(str("b"));
        input("c")->setChecked(false);
        byId<HTMLTextAreaElement>("t")->setValue(str("y"));
        byId<HTMLSelectElement>("s")->setSelectedIndex(0);
        output->setDefaultValue(str("d0"));
        output->setValue(str("v"));
    };
    // One string for the whole form: the input's value, "+" or "-" for the box, the text area, the
    // select and the output. So "b-y1v" is the changed state and "a+z2d0" the state after a reset.
    auto state = [&] {
        return utf8(input("i")->value()) + (input("c")->checked() ? "+" : "-")
            + utf8(byId<HTMLTextAreaElement>("t")->value()) + utf8(byId<HTMLSelectElement>("s")->value())
            + utf8(output->value());
    };
    change();
    EXPECT_EQ(state(), "b-y1v");
    // The type attribute was written as RESET; the property gives it in lower case.
    EXPECT_EQ(utf8(byId<HTMLButtonElement>("b")->type()), "reset");
    // A reset input and a reset button reset their form.
    click(input("r"));
    EXPECT_EQ(state(), "a+z2d0");
    change();
    click(byId("b"));
    EXPECT_EQ(state(), "a+z2d0");
    // A cancelled "reset" leaves everything.
    change();
    cancelClicks = false;
    // Replaces the recording observer for the rest of this test, so the journal no longer grows.
    // TearDown removes this one as well.
    EventTarget::setDispatchObserver(
        [](EventTarget*, Event* event, void*) {
            if (utf8(event->type()) == "reset")
                event->preventDefault();
        },
        nullptr);
    form->reset();
    EXPECT_EQ(state(), "b-y1v");
}

TEST_F(FormControlsTest, SelectsKeepOneOptionSelected)
{
    markup("<select id=s><option id=a>a<option id=b selected>b<option id=c>c</select>"
           "<select id=l size=3><option>x<option>y</select><select id=m multiple><option>p<option>q</select>");
    auto* select = byId<HTMLSelectElement>("s");
    EXPECT_EQ(select->selectedIndex(), 1);
    EXPECT_EQ(utf8(select->value()), "b");
    // A select with a size above 1 is shown as a list and does not pick an option by itself,
    // unlike a dropdown.
    EXPECT_EQ(byId<HTMLSelectElement>("l")->selectedIndex(), -1);
    EXPECT_EQ(utf8(byId<HTMLSelectElement>("l")->type()), "select-one");
    EXPECT_EQ(utf8(byId<HTMLSelectElement>("m")->type()), "select-multiple");

    // Two selected through options.selectedIndex; a children change keeps
    // the last selected one.
    select->setOptionsSelectedIndex(2);
    EXPECT_EQ(select->selectedOptions()->length(), 2u);
    select->appendChild(HTMLOptionElement::create(document(), str("d"), nullptr, false));
    EXPECT_EQ(select->selectedOptions()->length(), 1u);
    EXPECT_EQ(utf8(select->value()), "c");

    // A value that no option has clears the selection, and no default is picked in its place.
    select->setValue(str("nothing"));
    EXPECT_EQ(select->selectedIndex(), -1);
    select->setSelectedIndex(0);
    EXPECT_EQ(utf8(select->value()), "a");
    // Selecting b through the option unselects a, because this select takes one choice.
    byId<HTMLOptionElement>("b")->setSelected(true);
    EXPECT_EQ(select->selectedIndex(), 1);
    // Once c is disabled, selecting it from script has no effect and b stays selected.
    byId<HTMLOptionElement>("c")->setAttribute("disabled", str(""));
    byId<HTMLOptionElement>("c")->setSelected(true);
    EXPECT_EQ(select->selectedIndex(), 1);

    // There are four options at this point, so two empty ones are added to reach six.
    select->setLength(6);
    EXPECT_EQ(select->length(), 6u);
    // An index of -1 is out of range and removes nothing; index 5 removes the last of the six.
    select->remove(-1);
    select->remove(5);
    EXPECT_EQ(select->length(), 5u);
    // The new option goes in front of the one at index 0, so the former first option moves to
    // index 1.
    select->add(HTMLOptionElement::create(document(), str("z"), str("zv"), false), 0);
    EXPECT_EQ(utf8(static_cast<HTMLOptionElement*>(select->item(0))->value()), "zv");
    EXPECT_EQ(static_cast<HTMLOptionElement*>(select->item(1))->index(), 1);
    select->setLength(0);
    EXPECT_EQ(select->length(), 0u);
    EXPECT_EQ(select->selectedIndex(), -1);

    // A host's choice selects and queues its events; the same index does
    // nothing.
    markup("<select id=s><option>a<option>b</select>");
    select = byId<HTMLSelectElement>("s");
    select->applyDropdownChoice(1);
    EXPECT_EQ(select->selectedIndex(), 1);
    // Indexes outside the list are ignored, so the earlier choice stays.
    select->applyDropdownChoice(7);
    select->applyDropdownChoice(-1);
    EXPECT_EQ(select->selectedIndex(), 1);
}

TEST_F(FormControlsTest, LabelsOutputsAndLengthLimits)
{
    // A label with a for attribute looks at the named element alone: l3 names a div, which cannot
    // be labelled, so the input inside it is not used instead. A label without one, such as l2,
    // takes a control inside it.
    markup("<label id=l1 for=t>T</label><label id=l2>I<input id=i></label><label id=l3 for=d><input></label>"
           "<div id=d></div><textarea id=t></textarea><input type=hidden id=h>");
    EXPECT_EQ(byId<HTMLLabelElement>("l1")->control(), byId("t"));
    EXPECT_EQ(byId<HTMLLabelElement>("l2")->control(), byId("i"));
    EXPECT_EQ(byId<HTMLLabelElement>("l3")->control(), nullptr);
    EXPECT_EQ(byId<HTMLTextAreaElement>("t")->labels()->length(), 1u);
    // A hidden input cannot have labels and gives null, not an empty list.
    EXPECT_EQ(input("h")->labels(), nullptr);

    auto* area = byId<HTMLTextAreaElement>("t");
    area->setMinLength(5);
    EXPECT_EQ(utf8(area->getAttribute("minlength")), "5");
    // The minimum length is 5 at this point, so a maximum of 3 is refused for being below it and
    // -1 for being negative.
    struct {
        int32_t value;
        const char* message;
    } refused[] = {
        { -1, "Failed to set the 'maxLength' property on 'HTMLFormControl': The value provided (-1) is not "
                    "positive or 0." },
        { 3, "Failed to set the 'maxLength' property on 'HTMLFormControl': The value provided (3) is less "
                   "than the minimum boundary (5)." },
    };
    for (const auto& entry : refused) {
        Thrown thrown = thrownBy([&] { area->setMaxLength(entry.value); });
        EXPECT_EQ(thrown.code, 0) << entry.value;
        EXPECT_EQ(thrown.message, entry.message);
    }
    // A maximum equal to the minimum is allowed.
    area->setMaxLength(5);
    EXPECT_EQ(area->maxLength(), 5);
    Thrown thrown = thrownBy([&] { area->setMinLength(6); });
    EXPECT_EQ(thrown.message,
        "Failed to set the 'minLength' property on 'HTMLFormControl': The value provided (6) is greater than the "
        "maximum boundary (5).");

    // Integer attributes keep the low 32 bits of the number they start
    // with, so a number past the largest reads negative and takes the
    // attribute's default.
    struct {
        const char* text;
        int32_t maxLength;
        int32_t cols;
        int32_t selectSize;
    } integers[] = {
        { "7", 7, 7, 7 },
        { " 2147483647", 2147483647, 2147483647, 2147483647 },
        { "2147483648", -1, 20, 0 },
        { "4294967295", -1, 20, 0 },
        { "-3", -1, 20, 0 },
        { "x", -1, 20, 0 },
    };
    for (const auto& entry : integers) {
        // The elements are made anew for each row, so no attribute is left from the row before.
        markup("<textarea id=a></textarea><select id=s></select>");
        byId("a")->setAttribute(str("maxlength"), str(entry.text));
        byId("a")->setAttribute(str("cols"), str(entry.text));
        byId("s")->setAttribute(str("size"), str(entry.text));
        EXPECT_EQ(byId<HTMLTextAreaElement>("a")->maxLength(), entry.maxLength) << entry.text;
        EXPECT_EQ(byId<HTMLTextAreaElement>("a")->cols(), entry.cols) << entry.text;
        EXPECT_EQ(byId<HTMLSelectElement>("s")->size(), entry.selectSize) << entry.text;
    }

    // Validity.
    markup("<input id=r required><input id=n type=number min=2 value=1><input id=ok value=x>");
    // The comparison is for equality, so no other flag may be set along with the expected one.
    EXPECT_EQ(input("r")->validityFlags(), HTMLFormControl::ValueMissing);
    EXPECT_EQ(input("n")->validityFlags(), HTMLFormControl::RangeUnderflow);
    input("ok")->setCustomValidity(str("no"));
    EXPECT_FALSE(input("ok")->checkValidity());
    EXPECT_EQ(utf8(input("ok")->validationMessage()), "no");
    // Removing the custom message makes the control valid again.
    input("ok")->setCustomValidity(str(""));
    EXPECT_TRUE(input("ok")->checkValidity());
}

// Reads the single-quoted script literal that starts at text[at] (the
// opening quote) and returns its value; end receives the index after the
// closing quote. Only the escapes the picker writes are known.
std::u16string readLiteral(const std::string& text, size_t at, size_t& end)
{
    std::u16string value;
    size_t i = at + 1;
    // Escapes are used up inside the loop, so the quote that ends it is an unescaped one.
    while (i < text.size() && text[i] != '\'') {
        if (text[i] == '\\') {
            char next = text[i + 1];
            if (next == 'u') {
                // Four hex digits give one UTF-16 unit; backslash, u and digits make the six
                // characters skipped.
                value += static_cast<char16_t>(std::stoul(text.substr(i + 2, 4), nullptr, 16));
                i += 6;
                continue;
            }
            // A character other than n, r or u stands for itself, which covers an escaped quote
            // and an escaped backslash.
            value += next == 'n' ? u'\n' : next == 'r' ? u'\r' : static_cast<char16_t>(next);
            i += 2;
            continue;
        }
        // Each byte is widened on its own, which is right for ASCII; the labels used here are
        // ASCII.
        value += static_cast<char16_t>(text[i++]);
    }
    end = i + 1;
    return value;
}

TEST_F(FormControlsTest, PickerLabelsAreStringLiterals)
{
    // Each label holds something that could end a string literal or a script element early: a
    // quote, a backslash before a quote, a line break or a closing tag.
    const char* labels[] = { "');x=1;('", "a\\'b", "line\nbreak", "</script><script>x=1</script>", "\"q\"" };
    auto* select = static_cast<HTMLSelectElement*>(element("select"));
    for (const char* label : labels) {
        auto* option = HTMLOptionElement::create(document(), str("t"), str(label), false);
        option->setAttribute("label", str(label));
        select->appendChild(option);
    }
    std::string script = select->pickerScript();
    // In a page "</script" would end the script element even inside a string literal, so the text
    // must not appear as such.
    EXPECT_EQ(script.find("</script"), std::string::npos);
    size_t at = 0;
    for (const char* label : labels) {
        at = script.find("label: '", at);
        ASSERT_NE(at, std::string::npos) << label;
        size_t end = 0;
        // The search string is eight characters long and its last one is the opening quote, hence
        // at + 7.
        EXPECT_EQ(readLiteral(script, at + 7, end), str(label)->toUTF16NonGCString()) << label;
        // The comma and line break must follow at once, which shows that the literal ended at its
        // own closing quote.
        EXPECT_EQ(script.compare(end, 2, ",\n"), 0) << label;
        // The next search starts after this literal, so text inside a label cannot be mistaken for
        // a label field.
        at = end;
    }
}

TEST_F(FormControlsTest, TheArrowOfTheSelectedOptionIsHiddenFromScripts)
{
    markup("<form id=f><select id=s><option id=a>a<option id=b selected>b</select></form>");
    auto* a = byId<HTMLOptionElement>("a");
    auto* b = byId<HTMLOptionElement>("b");
    ASSERT_TRUE(b->arrowShown());
    ASSERT_TRUE(b->arrowElement());
    // The arrow lives in the option's shadow root, which keeps it out of the child list and the
    // option's text.
    EXPECT_EQ(b->arrowElement()->parentNode(), b->shadowRoot());
    // Passing true asks for what scripts may see, and the root is not shown to them.
    EXPECT_EQ(b->shadowRoot(true), nullptr);
    EXPECT_EQ(b->childNodes()->length(), 1u);
    EXPECT_EQ(utf8(b->text()), "b");
    EXPECT_EQ(utf8(b->value()), "b");
    EXPECT_FALSE(a->arrowShown());
    // Markup shows neither the arrow nor an attribute the author did not
    // write (a form has no name attribute of its own).
    EXPECT_EQ(utf8(root->innerHTML()),
        "<form id=\"f\"><select id=\"s\"><option id=\"a\">a</option><option id=\"b\" selected=\"\">b</option>"
        "</select></form>");
    EXPECT_FALSE(byId("f")->getAttribute("name"));
    EXPECT_EQ(utf8(byId<HTMLFormElement>("f")->name()), "");

    // The arrow moves with the selection; text added later stays in front.
    Element* arrow = b->arrowElement();
    // Choosing a takes the arrow out of b's shadow root, but b keeps the element itself.
    byId<HTMLSelectElement>("s")->setSelectedIndex(0);
    EXPECT_FALSE(b->arrowShown());
    EXPECT_EQ(arrow->parentNode(), nullptr);
    EXPECT_TRUE(a->arrowShown());
    b->setSelected(true);
    // When b is selected again the same arrow element is put back; no second one is made.
    EXPECT_EQ(b->arrowElement(), arrow);
    EXPECT_EQ(arrow->parentNode(), b->shadowRoot());
    // The new text joins the option's ordinary children, so it counts in text() and the arrow does
    // not get in its way.
    b->appendChild(document()->createTextNode(str("c")));
    EXPECT_EQ(utf8(b->text()), "bc");
    EXPECT_TRUE(b->lastChild()->isText());
}

} // namespace
