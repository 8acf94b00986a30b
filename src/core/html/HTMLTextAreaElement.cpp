/*
 * Implements the textarea's value, size and validity on top of the shared text editing code. While
 * m_textAreaDirtyValue is false, parsing and child changes copy the element's text into the value
 * through takeValueFromText. A script or user edit sets the flag and cuts that link until reset
 * clears it. The cols and rows attributes become a width and height in em.
 */
#include "core/html/HTMLTextAreaElement.h"

#include "core/html/FormControlAttributes.h"
#include "core/html/PresentationalStyle.h"
#include "platform/text/String.h"

#include <cstdlib>
#include <string>

namespace Quendril {

namespace {

// Parsing stops at the first character that is no digit, so "12px" gives 12, while "abc" leaves
// end at the start and gives the fallback. 2147483648 wraps to -2147483648 and falls back too.
int32_t textAreaDimension(const Element* element, const char* name, int32_t fallback)
{
    String* text = element->getAttribute(name);
    if (!text)
        return fallback;
    std::string bytes = text->toUTF8String();
    char* end = nullptr;
    // The low 32 bits of the number, so one past the largest reads negative.
    int32_t number = static_cast<int32_t>(std::strtoll(bytes.c_str(), &end, 10));
    if (end == bytes.c_str() || number < 0)
        return fallback;
    return number;
}

} // namespace

String* HTMLTextAreaElement::type() const { return String::fromASCII("textarea"); }

void HTMLTextAreaElement::setValue(String* value)
{
    HTMLTextEditable::setValue(value);
    m_textAreaDirtyValue = true;
    uint32_t length = textLength();
    // A shorter value can leave the caret past the end: a caret at 10 moves to 3 when the value
    // becomes "abc". Its visibility is kept.
    if (caretPosition() > length)
        FormControlAttributes::setCaret(this, length, FormControlAttributes::isCaretVisible(this));
}

// The caret is left alone because the editing code in the base class places it right after this
// call.
void HTMLTextAreaElement::setValueFromEditing(String* value)
{
    HTMLTextEditable::setValue(value);
    m_textAreaDirtyValue = true;
}

String* HTMLTextAreaElement::defaultValue() const
{
    String* text = textContent();
    return text ? text : String::emptyString;
}

void HTMLTextAreaElement::setDefaultValue(String* value) { setTextContent(value ? value : String::emptyString); }

// Counts in the same units as caret offsets, so a surrogate pair adds 2.
uint32_t HTMLTextAreaElement::textLength() const
{
    return static_cast<uint32_t>(value()->toUTF16NonGCString().size());
}

int32_t HTMLTextAreaElement::cols() const { return textAreaDimension(this, "cols", 20); }
int32_t HTMLTextAreaElement::rows() const { return textAreaDimension(this, "rows", 2); }

void HTMLTextAreaElement::setCols(int32_t value)
{
    setAttribute("cols", String::fromInt(value));
    shownStateChanged();
}

void HTMLTextAreaElement::setRows(int32_t value)
{
    setAttribute("rows", String::fromInt(value));
    shownStateChanged();
}

void HTMLTextAreaElement::reset()
{
    m_textAreaDirtyValue = false;
    // Calls the base setter directly, since this class's setValue would mark the value dirty
    // again.
    HTMLTextEditable::setValue(defaultValue());
}

bool HTMLTextAreaElement::isPlaceholderShown() const
{
    String* placeholder = getAttribute("placeholder");
    return placeholder && !placeholder->isEmpty() && value()->isEmpty();
}

uint32_t HTMLTextAreaElement::validityFlags() const
{
    uint32_t flags = HTMLTextEditable::validityFlags();
    if (required() && value()->isEmpty())
        flags |= ValueMissing;
    // Only a dirty value is checked for length, so default text beyond the limit raises no flag
    // until it is set or edited. A missing required value counts either way.
    if (m_textAreaDirtyValue)
        flags |= lengthValidity(value());
    return flags;
}

void HTMLTextAreaElement::takeValueFromText()
{
    if (m_textAreaDirtyValue)
        return;
    HTMLTextEditable::setValue(defaultValue());
}

void HTMLTextAreaElement::attributeChanged(
    const QualifiedName& name, String* oldValue, String* newValue, bool attributeAdded, bool attributeRemoved)
{
    HTMLTextEditable::attributeChanged(name, oldValue, newValue, attributeAdded, attributeRemoved);
    // An attribute with a prefix or namespace is not the HTML one of the same local name.
    if (name.prefix() || name.namespaceURI())
        return;
    if (name.localName()->equals("placeholder"))
        shownStateChanged();
    else if (name.localName()->equals("cols") || name.localName()->equals("rows"))
        setNeedsStyleRecalc(0);
}

void HTMLTextAreaElement::collectPresentationalStyle(CSSStyleDeclaration& declaration)
{
    HTMLTextEditable::collectPresentationalStyle(declaration);
    using KeyKind = CSSStyleValuePair::KeyKind;
    // The defaults of 20 and 2 give "20em" and "2.5em".
    PresentationalStyle::declare(declaration, KeyKind::Width, std::to_string(cols()) + "em");
    // rows + 0.5 without overflow at the top of the range.
    PresentationalStyle::declare(declaration, KeyKind::Height, std::to_string(static_cast<int64_t>(rows())) + ".5em");
}

// The value follows the element's own text while it is clean.
void HTMLTextAreaElement::childTextChanged(String* oldData, String* newData)
{
    HTMLTextEditable::childTextChanged(oldData, newData);
    takeValueFromText();
}

void HTMLTextAreaElement::childInserted(Node* parent, Node* child)
{
    HTMLTextEditable::childInserted(parent, child);
    // Insertions deeper in the subtree are reported with another parent and are ignored here.
    if (parent == this)
        takeValueFromText();
}

void HTMLTextAreaElement::childRemoved(Node* parent, Node* child)
{
    HTMLTextEditable::childRemoved(parent, child);
    if (parent == this)
        takeValueFromText();
}

void HTMLTextAreaElement::finishParsingChildren()
{
    HTMLTextEditable::finishParsingChildren();
    takeValueFromText();
}

Node* HTMLTextAreaElement::cloneNodeShallow() const
{
    auto* copy = static_cast<HTMLTextAreaElement*>(HTMLTextEditable::cloneNodeShallow());
    copy->storeValue(HTMLFormControl::value());
    // Without the flag, text children added to the copy later would overwrite the copied value
    // through takeValueFromText.
    copy->m_textAreaDirtyValue = m_textAreaDirtyValue;
    return copy;
}

} // namespace Quendril
