/*
 * Keeps the state of an input control, which is its stored text, its checkedness and a dirty flag
 * for each, and lets typeKeyword() choose the behaviour anew at each call. Text comes in through
 * setValue, setValueFromEditing or takeValueFromAttribute, goes to the base class with storeValue
 * and is then rewritten by sanitizeValue where the type asks for it. Numbers pass through
 * parseInputNumber, alignToStep and formatNumber, with NaN standing for "no number" or "no limit"
 * throughout. A click runs legacyPreActivationBehavior first and then the canceled or the
 * completed step, which share m_activationPending and m_savedCheckedness.
 */
#include "core/html/HTMLInputElement.h"

#include "core/dom/DOMException.h"
#include "core/dom/Document.h"
#include "core/dom/Event.h"
#include "core/html/FormControlAttributes.h"
#include "core/html/HTMLFormElement.h"
#include "core/html/PresentationalStyle.h"
#include "platform/text/String.h"
#include "platform/url/ResourceURL.h"

#include <climits>
#include <cstdio>
#include <initializer_list>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace Quendril {

namespace {

// typeKeyword() returns pointers into this table, so its results are lower-case literals that
// outlive the element. A type missing here behaves as "text".
const char* const kInputTypeKeywords[] = { "hidden", "text", "search", "tel", "url", "email", "password", "date",
    "month", "week", "time", "datetime-local", "number", "range", "color", "checkbox", "radio", "file", "submit",
    "image", "reset", "button" };

// The comparison is exact in case, which works because callers pass the table's own spelling from
// typeKeyword() rather than the raw attribute.
bool isInputTypeOneOf(const char* type, std::initializer_list<const char*> names)
{
    for (const char* name : names) {
        if (!std::strcmp(type, name))
            return true;
    }
    return false;
}

// The number of a valid floating-point number text, NaN otherwise.
double parseInputNumber(String* text)
{
    // The grammar check has to come before strtod, which by itself would take leading spaces,
    // "+5", "inf", or the 12 of "12px".
    if (!text || !HTMLInputElement::isValidFloatingPointNumber(text))
        return std::numeric_limits<double>::quiet_NaN();
    std::string bytes = text->toUTF8String();
    double value = std::strtod(bytes.c_str(), nullptr);
    // "1e999" fits the grammar but overflows to infinity. Turning it into NaN leaves callers a
    // single case to test for.
    return std::isfinite(value) ? value : std::numeric_limits<double>::quiet_NaN();
}

} // namespace

HTMLInputElement::HTMLInputElement(Document* document, const QualifiedName& name)
    : HTMLTextEditable(document, name)
{
}

// Moves the index i through the text one grammar part at a time. "-1.5e+3" and ".5" pass; "",
// "+1", "1.", " 1" and "1e" fail. The text must not be null.
bool HTMLInputElement::isValidFloatingPointNumber(String* text)
{
    std::u16string units = text->toUTF16NonGCString();
    size_t i = 0;
    size_t n = units.size();
    // Advances the shared index past a run of digits and returns the run's length, so 0 means a
    // required digit is missing.
    auto digits = [&] {
        size_t start = i;
        while (i < n && units[i] >= '0' && units[i] <= '9')
            ++i;
        return i - start;
    };
    if (i < n && units[i] == '-')
        ++i;
    size_t whole = digits();
    size_t fraction = 0;
    if (i < n && units[i] == '.') {
        ++i;
        fraction = digits();
        if (!fraction)
            return false;
    }
    if (!whole && !fraction)
        return false;
    if (i < n && (units[i] == 'e' || units[i] == 'E')) {
        ++i;
        if (i < n && (units[i] == '-' || units[i] == '+'))
            ++i;
        if (!digits())
            return false;
    }
    // Leftover text makes the number invalid: "12px" stops at index 2 of 4.
    return i == n;
}

String* HTMLInputElement::formatNumber(double value)
{
    // "%g" keeps six significant digits: 0.1 + 0.2 prints as "0.3" and 1234567 as "1.23457e+06", a
    // form isValidFloatingPointNumber accepts when the value is read back.
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%g", value);
    return String::fromASCII(buffer);
}

// Matches without regard to case but returns the table's spelling, so "CheckBox" gives "checkbox".
const char* HTMLInputElement::typeKeyword() const
{
    String* type = getAttribute("type");
    if (type) {
        for (const char* name : kInputTypeKeywords) {
            if (type->equalsWithoutCase(name))
                return name;
        }
    }
    return "text";
}

String* HTMLInputElement::type() const { return String::fromASCII(typeKeyword()); }
bool HTMLInputElement::isType(const char* keyword) const { return !std::strcmp(typeKeyword(), keyword); }

String* HTMLInputElement::value() const
{
    String* stored = HTMLTextEditable::value();
    // A number being typed may not be a number yet: it reads as empty.
    if (isType("number") && !stored->isEmpty() && !isValidFloatingPointNumber(stored))
        return String::emptyString;
    return stored;
}

// The raw text, so that a half-typed number such as "-" stays visible to editing while value()
// reports it as empty.
String* HTMLInputElement::editedText() const { return HTMLTextEditable::value(); }

void HTMLInputElement::setValue(String* value)
{
    // Must be read before storeValue replaces the text, since it decides below whether the shown
    // state changed.
    String* old = this->value();
    storeValue(value ? value : String::emptyString);
    m_dirtyValue = true;
    sanitizeValue();
    // The comparison uses the sanitised text, so a value that sanitising turns back into the old
    // one counts as unchanged. With a visible caret the state is refreshed regardless.
    if (!old->equals(HTMLTextEditable::value()) || FormControlAttributes::isCaretVisible(this))
        shownStateChanged();
    // The caret stays within the new text.
    uint32_t length = static_cast<uint32_t>(HTMLTextEditable::value()->toUTF16NonGCString().size());
    // Lengths count UTF-16 units. With the caret at 10 and "abc" as the new text, the caret moves
    // to 3 and keeps its visibility.
    if (caretPosition() > length)
        FormControlAttributes::setCaret(this, length, FormControlAttributes::isCaretVisible(this));
}

void HTMLInputElement::setValueFromEditing(String* value)
{
    storeValue(value);
    m_dirtyValue = true;
    // A number is left as typed: on the way to "-5" the text is "-", which sanitizeValue would
    // erase. Until it is complete, value() reads as empty and validityFlags reports BadInput.
    if (!isType("number"))
        sanitizeValue();
    shownStateChanged();
}

String* HTMLInputElement::defaultValue() const
{
    String* value = getAttribute("value");
    return value ? value : String::emptyString;
}

void HTMLInputElement::setDefaultValue(String* value) { setAttribute("value", value ? value : String::emptyString); }

// Leaves m_dirtyValue alone. Callers use it while the value is clean, or in reset() just after
// clearing the flag.
void HTMLInputElement::takeValueFromAttribute()
{
    String* attribute = getAttribute("value");
    storeValue(attribute ? attribute : String::emptyString);
    sanitizeValue();
}

bool HTMLInputElement::checked() const { return m_checkedness; }

// The checkedness becomes dirty even if it does not change. From then on attributeChanged ignores
// the checked attribute, until reset() clears the flag.
void HTMLInputElement::setChecked(bool value)
{
    m_checkedness = value;
    m_dirtyCheckedness = true;
    if (value && isType("radio"))
        uncheckRestOfGroup();
    shownStateChanged();
    setNeedsStyleRecalcForced();
}

// The attribute's presence decides, not its text: an empty checked attribute still gives a
// non-null string and so true.
bool HTMLInputElement::defaultChecked() const { return getAttribute("checked"); }

void HTMLInputElement::setDefaultChecked(bool value)
{
    if (value)
        setAttribute("checked", String::emptyString);
    else
        removeAttribute(String::fromASCII("checked"));
}

int32_t HTMLInputElement::size() const
{
    String* text = getAttribute("size");
    if (!text || text->isEmpty())
        return m_defaultSize;
    std::string bytes = text->toUTF8String();
    // strtoll stops at the first character that is no digit, so "30px" gives 30, while "abc" gives
    // 0 and falls back to the default size.
    long long number = std::strtoll(bytes.c_str(), nullptr, 10);
    if (number <= 0)
        return m_defaultSize;
    return number > INT32_MAX ? INT32_MAX : static_cast<int32_t>(number);
}

// Null, empty and non-numeric texts read as 0 and throw, so text is not null when it reaches
// setAttribute. A positive number is stored as written, and size() parses it again.
void HTMLInputElement::setSize(String* text)
{
    std::string bytes = text ? text->toUTF8String() : std::string();
    long long number = std::strtoll(bytes.c_str(), nullptr, 10);
    if (number == 0) {
        throw new DOMException(executionContext(), 1,
            "Failed to set the 'size' property on 'HTMLInputElement': The value provided 0, which is an invalid size.");
    }
    if (number < 0)
        setAttribute("size", String::fromASCII(std::to_string(m_defaultSize)));
    else
        setAttribute("size", text);
}

// NaN means there is no lower limit, so callers must test for it before comparing. maximum()
// follows the same rule.
double HTMLInputElement::minimum() const
{
    double value = parseInputNumber(getAttribute("min"));
    if (!std::isnan(value))
        return value;
    return hasDefaultRange() ? m_defaultMinimum : std::numeric_limits<double>::quiet_NaN();
}

double HTMLInputElement::maximum() const
{
    double value = parseInputNumber(getAttribute("max"));
    if (!std::isnan(value))
        return value;
    return hasDefaultRange() ? m_defaultMaximum : std::numeric_limits<double>::quiet_NaN();
}

double HTMLInputElement::step() const
{
    // An input that never was a range has no scale factor and no default
    // step: it steps by 1 at scale 1.
    double scale = m_stepScaleFactor ? m_stepScaleFactor : 1;
    double defaultStep = m_defaultStep ? m_defaultStep * scale : 1;
    String* text = getAttribute("step");
    // For "any" the NaN makes alignToStep return its input unchanged and makes stepUp throw.
    if (text && text->equalsWithoutCase("any"))
        return std::numeric_limits<double>::quiet_NaN();
    // A missing attribute parses as NaN and stays NaN after scaling, so it ends at the default
    // step too.
    double value = parseInputNumber(text) * scale;
    // A zero, negative or unreadable step would divide by zero on the grid
    // or turn it over: the default step stands in.
    return std::isnan(value) || !std::isfinite(value) || value <= 0 ? defaultStep : value;
}

// The non-zero maximum is what makes hasDefaultRange() true, and with it minimum() and maximum()
// fall back to 0 and 100.
void HTMLInputElement::installRangeDefaults()
{
    m_defaultMinimum = 0;
    m_defaultMaximum = 100;
    m_defaultStep = 1;
    m_stepScaleFactor = 1;
}

double HTMLInputElement::stepBase() const
{
    // Reads the min attribute itself, not minimum(), so the default minimum of a range does not
    // hide the value attribute. With value 3, step 5 and no min, the grid runs 3, 8, 13.
    double base = parseInputNumber(getAttribute("min"));
    if (!std::isnan(base))
        return base;
    base = parseInputNumber(getAttribute("value"));
    if (!std::isnan(base))
        return base;
    return isType("week") ? -259200000 : 0;
}

// With base 0 and step 10, 14 lies 4 above 10 and 6 below 20 and gives 10; 15 is a tie and gives
// 20. NaN comes back as NaN.
double HTMLInputElement::alignToStep(double x) const
{
    double step = this->step();
    if (std::isnan(step) || std::isnan(x))
        return x;
    double base = stepBase();
    double steps = (x - base) / step;
    // Within rounding of a grid point, x is on it.
    double nearest = std::round(steps);
    // 0.3 / 0.1 comes out slightly below 3 in doubles, and floor would make it 2. Returning x
    // itself, not a recomputed grid point, also lets validityFlags compare for exact equality.
    if (std::fabs(steps - nearest) < 1e-9)
        return x;
    // floor, unlike truncation, keeps lower beneath x on the negative side: for -14 with step 10
    // the neighbours are -20 and -10, and -10 is nearer.
    double lower = base + std::floor(steps) * step;
    double upper = lower + step;
    return x - lower < upper - x ? lower : upper;
}

double HTMLInputElement::defaultRangeValue() const
{
    double value = parseInputNumber(getAttribute("value"));
    if (std::isnan(value)) {
        double low = minimum();
        double high = maximum();
        // If the maximum lies below the minimum, the minimum is used. With limits 0 and 25 and
        // step 10, the middle 12.5 is then aligned to 10.
        value = low <= high ? low + (high - low) * 0.5 : low;
    }
    return alignToStep(value);
}

// Writes with storeValue, because setValue would call back into this method and mark the value
// dirty. Types other than range and number keep their text unchanged.
void HTMLInputElement::sanitizeValue()
{
    String* stored = HTMLTextEditable::value();
    if (isType("range")) {
        double x = parseInputNumber(stored);
        x = std::isnan(x) ? defaultRangeValue() : alignToStep(x);
        storeValue(formatNumber(x));
    } else if (isType("number")) {
        if (!isValidFloatingPointNumber(stored))
            storeValue(String::emptyString);
    }
}

double HTMLInputElement::valueAsNumber() const
{
    if (!isType("number") && !isType("range"))
        return std::numeric_limits<double>::quiet_NaN();
    return parseInputNumber(value());
}

void HTMLInputElement::setValueAsNumber(double number)
{
    if (!isType("number") && !isType("range"))
        throw new DOMException(executionContext(), DOMException::InvalidStateError);
    // NaN and infinity clear the value. For a range, setValue's sanitising then puts the default
    // range value in place of the empty text.
    setValue(std::isfinite(number) ? formatNumber(number) : String::emptyString);
}

void HTMLInputElement::stepUp(int32_t n)
{
    double step = this->step();
    if ((!isType("number") && !isType("range")) || std::isnan(step))
        throw new DOMException(executionContext(), DOMException::InvalidStateError);
    double current = valueAsNumber();
    // An empty or unreadable value counts from 0.
    if (std::isnan(current))
        current = 0;
    // Alignment comes before the limits, so the limits have the last word. From 95 with base 0,
    // step 10 and maximum 100, the sum 105 is a tie, goes up to 110 and is then cut to 100.
    double next = alignToStep(current + n * step);
    double low = minimum();
    double high = maximum();
    if (!std::isnan(low) && next < low)
        next = low;
    if (!std::isnan(high) && next > high)
        next = high;
    setValue(formatNumber(next));
}

void HTMLInputElement::stepDown(int32_t n) { stepUp(-n); }

void HTMLInputElement::radioGroup(std::vector<HTMLInputElement*>& group) const
{
    // Cleared before the early return, so an input that is no radio or has no name yields an empty
    // group and callers simply loop over nothing.
    group.clear();
    String* name = this->name();
    if (name->isEmpty() || !isType("radio"))
        return;
    HTMLFormElement* owner = form();
    Node* root = const_cast<HTMLInputElement*>(this);
    // Climbs to the topmost parent instead of asking the document, so radios in a detached tree
    // form groups as well.
    while (root->parentNode())
        root = root->parentNode();
    for (Node* node = root; node; node = node->traverseNext(root)) {
        if (!node->isHTMLInputElement())
            continue;
        auto* input = static_cast<HTMLInputElement*>(node);
        // Two null owners compare equal, so radios outside a form group with each other but not
        // with those inside one.
        if (input->isType("radio") && input->name()->equals(name) && input->form() == owner)
            group.push_back(input);
    }
}

void HTMLInputElement::uncheckRestOfGroup()
{
    std::vector<HTMLInputElement*> group;
    radioGroup(group);
    for (HTMLInputElement* other : group) {
        if (other == this || !other->checked())
            continue;
        // Set directly because setChecked would also mark the other radio's checkedness dirty and
        // cut it off from its checked attribute.
        other->m_checkedness = false;
        other->shownStateChanged();
        other->setNeedsStyleRecalcForced();
    }
}

void HTMLInputElement::reset()
{
    // Clearing both flags lets later changes of the value and checked attributes take effect
    // again.
    m_dirtyValue = false;
    m_dirtyCheckedness = false;
    m_checkedness = getAttribute("checked");
    takeValueFromAttribute();
    shownStateChanged();
    setNeedsStyleRecalcForced();
}

bool HTMLInputElement::isPlaceholderShown() const
{
    String* placeholder = getAttribute("placeholder");
    // Tests the raw text, so a number field holding just "-" does not show its placeholder over
    // what was typed.
    return isTextField() && HTMLTextEditable::value()->isEmpty() && placeholder && !placeholder->isEmpty();
}

bool HTMLInputElement::matchesCheckedState() const { return (isType("checkbox") || isType("radio")) && checked(); }

uint32_t HTMLInputElement::validityFlags() const
{
    uint32_t flags = HTMLTextEditable::validityFlags();
    // For a number this reads as empty when the raw text is not valid. The checks below use the
    // raw text wherever that difference matters.
    String* current = value();
    const char* type = typeKeyword();
    if (required()) {
        if (!std::strcmp(type, "checkbox")) {
            if (!checked())
                flags |= ValueMissing;
        } else if (!std::strcmp(type, "radio")) {
            std::vector<HTMLInputElement*> group;
            radioGroup(group);
            // Starts from this radio's own state because the group is empty when the radio has no
            // name.
            bool any = checked();
            for (HTMLInputElement* member : group)
                any = any || member->checked();
            if (!any)
                flags |= ValueMissing;
        } else if (HTMLTextEditable::value()->isEmpty()) {
            flags |= ValueMissing;
        }
    }
    // Length is judged once a script or the user has set the value; text that came from the value
    // attribute is exempt.
    if (isTextField() && m_dirtyValue)
        flags |= lengthValidity(current);
    if (!std::strcmp(type, "email") && !current->isEmpty()) {
        std::string text = current->toUTF8String();
        size_t at = text.find('@');
        // Rejects a missing "@", one at the start ("@b"), one at the end ("a@") and any space;
        // "a@b" passes.
        if (at == std::string::npos || !at || at + 1 >= text.size() || text.find(' ') != std::string::npos)
            flags |= TypeMismatch;
    }
    if (!std::strcmp(type, "url") && !current->isEmpty() && !ResourceURL::isValidAbsoluteURL(current))
        flags |= TypeMismatch;
    // value() hides invalid number text, so an empty value over non-empty raw text means something
    // unreadable was typed.
    if (!std::strcmp(type, "number") && current->isEmpty() && !HTMLTextEditable::value()->isEmpty())
        flags |= BadInput;
    if (!std::strcmp(type, "number") || !std::strcmp(type, "range")) {
        double number = parseInputNumber(current);
        if (!std::isnan(number)) {
            double low = minimum();
            double high = maximum();
            if (!std::isnan(low) && number < low)
                flags |= RangeUnderflow;
            if (!std::isnan(high) && number > high)
                flags |= RangeOverflow;
            // alignToStep returns its argument unchanged when it is on the grid, so exact
            // comparison works: with base 0 and step 10, 20 passes, while 14 becomes 10 and is
            // flagged.
            if (alignToStep(number) != number)
                flags |= StepMismatch;
        }
    }
    return flags;
}

// The check box is in the list because displayText() gives its mark as text.
bool HTMLInputElement::drawsTextBox() const
{
    return isInputTypeOneOf(typeKeyword(),
        { "text", "submit", "reset", "button", "email", "password", "checkbox", "search", "tel", "url", "number" });
}

// Membership here also turns on the placeholder, the length check, and the handling of mousedown
// and touchstart in handleDefaultEvent.
bool HTMLInputElement::isTextField() const
{
    return isInputTypeOneOf(typeKeyword(), { "text", "email", "number", "password", "url", "tel", "search" });
}

bool HTMLInputElement::isSingleLine() const
{
    return isInputTypeOneOf(
        typeKeyword(), { "text", "search", "tel", "password", "submit", "reset", "button", "number", "checkbox" });
}

String* HTMLInputElement::displayText() const
{
    String* shown = HTMLTextEditable::value();
    const char* type = typeKeyword();
    // The fallback label is for display; value() stays empty.
    if (!std::strcmp(type, "submit") && shown->isEmpty())
        return String::fromASCII("submit");
    if (!std::strcmp(type, "reset") && shown->isEmpty())
        return String::fromASCII("Reset");
    // One bullet for each UTF-16 unit keeps the shown text as long as the stored one, so offsets
    // agree. An empty password falls through to the placeholder.
    if (!std::strcmp(type, "password") && !shown->isEmpty())
        return String::fromUTF16(std::u16string(shown->toUTF16NonGCString().size(), u'\u25CF'));
    if (!std::strcmp(type, "checkbox"))
        return checked() ? String::fromUTF16(std::u16string(1, u'\u2714')) : String::emptyString;
    if (isPlaceholderShown())
        return getAttribute("placeholder");
    return shown;
}

bool HTMLInputElement::hasActivationBehavior() const
{
    return isInputTypeOneOf(typeKeyword(), { "checkbox", "radio", "file", "submit", "image", "reset", "button" });
}

void HTMLInputElement::legacyPreActivationBehavior()
{
    // Tells the two later steps whether this click counts. For a disabled input it is false, and
    // both return without doing anything.
    m_activationPending = !isActuallyDisabled();
    if (!m_activationPending)
        return;
    if (isType("checkbox")) {
        // Changed before the event is dispatched, so listeners see the new state; the saved one
        // lets a cancel restore it.
        m_savedCheckedness = checked();
        m_checkedness = !m_savedCheckedness;
        m_dirtyCheckedness = true;
    } else if (isType("radio")) {
        // Drops a pointer left by an earlier click before this one looks for the radio to restore.
        m_previouslyCheckedRadio = nullptr;
        if (checked()) {
            // Nothing changes; a cancel leaves it so.
            m_savedCheckedness = true;
            return;
        }
        m_savedCheckedness = false;
        std::vector<HTMLInputElement*> group;
        radioGroup(group);
        // The checked member must be found before uncheckRestOfGroup() below clears it, or a
        // cancel would have nothing to go back to.
        for (HTMLInputElement* member : group) {
            if (member != this && member->checked()) {
                m_previouslyCheckedRadio = member;
                break;
            }
        }
        m_checkedness = true;
        m_dirtyCheckedness = true;
        uncheckRestOfGroup();
    }
    setNeedsStyleRecalcForced();
}

void HTMLInputElement::legacyCanceledActivationBehavior()
{
    if (!m_activationPending)
        return;
    m_activationPending = false;
    if (isType("checkbox")) {
        m_checkedness = m_savedCheckedness;
    } else if (isType("radio") && !m_savedCheckedness) {
        std::vector<HTMLInputElement*> group;
        radioGroup(group);
        HTMLInputElement* previous = m_previouslyCheckedRadio;
        m_previouslyCheckedRadio = nullptr;
        m_checkedness = false;
        // The group is collected again and the remembered pointer merely compared with its
        // members, so a radio that left the group during dispatch is not touched. A null pointer
        // matches no member.
        for (HTMLInputElement* member : group) {
            if (member == previous)
                member->m_checkedness = true;
        }
    }
    shownStateChanged();
    setNeedsStyleRecalcForced();
}

void HTMLInputElement::activationBehavior()
{
    if (!m_activationPending)
        return;
    // Cleared before the events, so one pre-activation leads to at most one "input" and "change"
    // pair.
    m_activationPending = false;
    // Clicking a radio that was already checked changes nothing, and m_savedCheckedness being true
    // keeps both events from firing.
    if (isType("checkbox") || (isType("radio") && !m_savedCheckedness)) {
        fireSimpleEvent("input", true, false);
        fireSimpleEvent("change", true, false);
    }
    shownStateChanged();
}

bool HTMLInputElement::handleDefaultEvent(Event* event)
{
    if (HTMLTextEditable::handleDefaultEvent(event))
        return true;
    if (isActuallyDisabled())
        return false;
    if (isClickEvent(event)) {
        HTMLFormElement* owner = form();
        if (isType("submit")) {
            // The order matters: with noValidate on the form or formnovalidate here,
            // checkFormValidity() is not run at all. Without a form the click still counts as
            // handled.
            if (owner && (owner->noValidate() || getAttribute("formnovalidate") || owner->checkFormValidity()))
                requestSubmission();
            return true;
        }
        if (isType("reset")) {
            if (owner)
                owner->reset();
            return true;
        }
        return isPlaceholderShown();
    }
    if (event->type() && isTextField()
        && ((event->isMouseEvent() && event->type()->equals("mousedown"))
            || (event->isTouchEvent() && event->type()->equals("touchstart"))))
        return true;
    return false;
}

void HTMLInputElement::attributeChanged(
    const QualifiedName& name, String* oldValue, String* newValue, bool attributeAdded, bool attributeRemoved)
{
    HTMLTextEditable::attributeChanged(name, oldValue, newValue, attributeAdded, attributeRemoved);
    if (name.prefix() || name.namespaceURI())
        return;
    String* localName = name.localName();
    if (localName->equals("type")) {
        // Other types keep the defaults a range left.
        if (isType("range"))
            installRangeDefaults();
        // A dirty value survives the type change but is fitted to the new type: "abc" becomes
        // empty when the type turns into number.
        if (m_dirtyValue)
            sanitizeValue();
        else
            takeValueFromAttribute();
        shownStateChanged();
    } else if (localName->equals("value") || localName->equals("min") || localName->equals("max")
        || localName->equals("step")) {
        // A clean value is taken again from the attribute, on the new grid if min, max or step
        // changed. A dirty one ignores the value attribute but is still fitted to the new limits
        // and step.
        if (!m_dirtyValue)
            takeValueFromAttribute();
        else if (!localName->equals("value"))
            sanitizeValue();
        shownStateChanged();
    } else if (localName->equals("checked")) {
        // Adding or removing the attribute counts; replacing its text leaves the checkedness as it
        // is.
        if (!m_dirtyCheckedness && (attributeAdded || attributeRemoved)) {
            m_checkedness = attributeAdded;
            if (m_checkedness && isType("radio"))
                uncheckRestOfGroup();
        }
        shownStateChanged();
    } else if (localName->equals("name")) {
        // A checked radio that is renamed into another group wins there, which keeps at most one
        // member checked.
        if (isType("radio") && checked())
            uncheckRestOfGroup();
    } else if (localName->equals("placeholder")) {
        shownStateChanged();
    }
    // Both attributes feed the width that collectPresentationalStyle() declares.
    if (localName->equals("type") || localName->equals("size"))
        setNeedsStyleRecalc(0);
}

void HTMLInputElement::collectPresentationalStyle(CSSStyleDeclaration& declaration)
{
    HTMLTextEditable::collectPresentationalStyle(declaration);
    // size() supplies the fallback, so a text field without a size attribute gets "20em" and one
    // with size 30 gets "30em".
    if (isInputTypeOneOf(typeKeyword(), { "text", "email", "password", "url", "tel", "search", "number" }))
        PresentationalStyle::declare(declaration, CSSStyleValuePair::KeyKind::Width, std::to_string(size()) + "em");
}

Node* HTMLInputElement::cloneNodeShallow() const
{
    auto* copy = static_cast<HTMLInputElement*>(HTMLTextEditable::cloneNodeShallow());
    // The fields are written directly because setValue and setChecked would mark the copy dirty. A
    // clean source must give a clean copy, whose value still follows its attributes.
    copy->storeValue(HTMLFormControl::value());
    copy->m_dirtyValue = m_dirtyValue;
    copy->m_checkedness = m_checkedness;
    copy->m_dirtyCheckedness = m_dirtyCheckedness;
    return copy;
}

} // namespace Quendril
