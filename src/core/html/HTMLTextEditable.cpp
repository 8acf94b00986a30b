/*
 * Turns key and composition events into edits of a text control's value, caret and selection.
 * handleDefaultEvent filters events by control state and focus, then passes them to handleKeyDown
 * or handleComposition, which go through edit for most changes. The text of a running composition
 * sits in the value itself, with its range in m_preeditStart and m_preeditEnd, and is taken out
 * before the next piece goes in. Focus changes mark the span over which edits are gathered into
 * one change event.
 */
#include "core/html/HTMLTextEditable.h"

#include "core/dom/CompositionEvent.h"
#include "core/dom/Document.h"
#include "core/dom/ExecutionContext.h"
#include "core/dom/InputEvent.h"
#include "core/dom/KeyboardEvent.h"
#include "core/html/FormControlAttributes.h"
#include "core/page/BrowsingContext.h"
#include "core/page/WebView.h"
#include "core/render/Renderer.h"
#include "platform/logging/Logging.h"
#include "platform/text/String.h"

namespace Quendril {

namespace {

// Host key values of the editing keys.
constexpr int32_t kKeyEnter = 17;
// The editing keys lie below 32, so they cannot collide with the codes 32 to 126 that
// handleKeyDown inserts as text.
constexpr int32_t kKeyArrowLeft = 21;
constexpr int32_t kKeyArrowRight = 22;
constexpr int32_t kKeyBackspace = 27;
constexpr int32_t kKeyDelete = 28;

bool isLeadingSurrogateUnit(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool isTrailingSurrogateUnit(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// The length of the character that ends at offset, and of the one that
// starts there (a surrogate pair counts as one character).
size_t characterBefore(const std::u16string& text, size_t offset)
{
    // Needs offset to be at most text.size(). For "a" followed by a surrogate pair, offset 3 gives
    // 2, offset 1 gives 1 and offset 0 gives 0.
    if (offset >= 2 && isTrailingSurrogateUnit(text[offset - 1]) && isLeadingSurrogateUnit(text[offset - 2]))
        return 2;
    return offset ? 1 : 0;
}

size_t characterAt(const std::u16string& text, size_t offset)
{
    // The bound is tested before either unit is read, so an offset at the end gives 0 and the
    // caret cannot step past the text.
    if (offset + 1 < text.size() && isLeadingSurrogateUnit(text[offset]) && isTrailingSurrogateUnit(text[offset + 1]))
        return 2;
    return offset < text.size() ? 1 : 0;
}

} // namespace

// The caret is stored through FormControlAttributes while the selection lives in this class, so
// code that moves one has to update the other.
uint32_t HTMLTextEditable::caretPosition() const { return FormControlAttributes::caretPositionOf(this); }

void HTMLTextEditable::setCaretPosition(uint32_t offset)
{
    size_t length = editedText()->toUTF16NonGCString().size();
    if (offset > length)
        offset = static_cast<uint32_t>(length);
    FormControlAttributes::setCaret(this, offset, true);
    // Placing the caret collapses the selection to that point.
    m_selectionStart = m_selectionEnd = offset;
    setNeedsLayout();
}

void HTMLTextEditable::setSelectionRange(uint32_t start, uint32_t end)
{
    uint32_t length = static_cast<uint32_t>(editedText()->toUTF16NonGCString().size());
    // The end is clamped first and the start then to the end. With 5 units of text, (7, 9) becomes
    // (5, 5) and (4, 2) becomes (2, 2). The caret goes to the end of the range.
    end = end > length ? length : end;
    start = start > end ? end : start;
    FormControlAttributes::setCaret(this, end, FormControlAttributes::isCaretVisible(this));
    m_selectionStart = start;
    m_selectionEnd = end;
}

void HTMLTextEditable::select() { setSelectionRange(0, static_cast<uint32_t>(editedText()->toUTF16NonGCString().size())); }

void HTMLTextEditable::setEditStatus(EditStatus status)
{
    QUENDRIL_LOG_INFO("Set edit status[%d]", static_cast<int>(status));
    m_editStatus = status;
    // Going idle forgets the preedit range but deletes nothing, so text composed so far stays in
    // the value as ordinary text.
    if (status == EditIdle) {
        m_preeditInserted = false;
        m_preeditStart = m_preeditEnd = 0;
    }
}

void HTMLTextEditable::fireInput(const char* inputType, String* data, bool composing)
{
    InputEventInit init;
    init.bubbles = true;
    init.composed = true;
    init.data = data;
    init.inputType = String::fromASCII(inputType);
    init.isComposing = composing;
    dispatchEventByUA(new InputEvent(executionContext(), String::fromASCII("input"), init));
}

void HTMLTextEditable::edit(std::u16string text, uint32_t caret, const char* inputType, String* data, bool composing)
{
    // The value comes first because the new caret may lie beyond the old text. The input event
    // comes last, so its listeners see the finished value, caret and selection.
    setValueFromEditing(String::fromUTF16(text));
    FormControlAttributes::setCaret(this, caret, true);
    m_selectionStart = m_selectionEnd = caret;
    // Read when focus leaves, to decide whether a change event is due.
    m_editedSinceFocus = true;
    setNeedsLayout();
    fireInput(inputType, data, composing);
}

bool HTMLTextEditable::handleDefaultEvent(Event* event)
{
    if (HTMLFormControl::handleDefaultEvent(event))
        return true;
    if (isActuallyDisabled() || !isTextField() || !event->type())
        return false;
    String* type = event->type();
    // A press counts as handled even without focus, which is why this stands before the focus
    // check.
    if ((event->isMouseEvent() && type->equals("mousedown")) || (event->isTouchEvent() && type->equals("touchstart")))
        return true;
    Document* document = this->document();
    BrowsingContext* context = document ? document->browsingContext() : nullptr;
    if (!context || context->focusedElement() != this)
        return false;
    // A read-only control takes the caret keys only.
    if (event->isKeyboardEvent() && type->equals("keydown")) {
        int32_t key = static_cast<KeyboardEvent*>(event)->keyValue();
        if (getAttribute("readonly") && key != kKeyArrowLeft && key != kKeyArrowRight)
            return false;
        return handleKeyDown(key);
    }
    if (event->isCompositionEvent()) {
        if (getAttribute("readonly"))
            return false;
        handleComposition(type, static_cast<CompositionEvent*>(event)->data());
        return true;
    }
    return false;
}

// A maxlength of zero or more wins over the control's default. Callers take a negative result as
// no limit.
int32_t HTMLTextEditable::editingMaxLength() const
{
    int32_t maximum = maxLength();
    return maximum >= 0 ? maximum : m_defaultMaxLength;
}

bool HTMLTextEditable::handleKeyDown(int32_t key)
{
    std::u16string text = editedText()->toUTF16NonGCString();
    size_t length = text.size();
    uint32_t caret = caretPosition();
    // The stored caret may be past the end of the current text, and the insert and erase calls
    // below need an offset within it.
    if (caret > length)
        caret = static_cast<uint32_t>(length);
    int32_t maximum = editingMaxLength();
    int32_t minimum = minLength();
    // With a maximum of 5, a text of 5 units has no room and one of 4 has. The Enter and character
    // branches both rely on this.
    bool roomForOne = maximum < 0 || length < static_cast<size_t>(maximum);

    switch (key) {
    case kKeyArrowRight:
    case kKeyArrowLeft: {
        // Moving the caret ends a composition, since the preedit is expected to end at the caret.
        setEditStatus(EditIdle);
        if (key == kKeyArrowRight)
            caret += static_cast<uint32_t>(characterAt(text, caret));
        else
            caret -= static_cast<uint32_t>(characterBefore(text, caret));
        FormControlAttributes::setCaret(this, caret, true);
        m_selectionStart = m_selectionEnd = caret;
        setNeedsLayout();
        return true;
    }
    case kKeyBackspace:
    case kKeyDelete: {
        setEditStatus(EditIdle);
        // With nothing to delete in an empty control, the key is reported as unhandled.
        if (!length)
            return false;
        // Deletion stops at the minimum length: a text of 3 units with a minimum of 3 stays as it
        // is.
        bool longEnough = minimum < 0 || length > static_cast<size_t>(minimum);
        size_t count = key == kKeyBackspace ? characterBefore(text, caret) : characterAt(text, caret);
        if (count && longEnough) {
            // In "abc" with the caret at 2, Backspace removes "b" and leaves the caret at 1, while
            // Delete removes "c" and leaves it at 2.
            size_t start = key == kKeyBackspace ? caret - count : caret;
            text.erase(start, count);
            edit(text, static_cast<uint32_t>(start), key == kKeyBackspace ? "deleteContentBackward" : "deleteContentForward",
                nullptr, false);
        } else {
            FormControlAttributes::setCaret(this, caret, true);
        }
        return true;
    }
    case kKeyEnter: {
        setEditStatus(EditIdle);
        // A single-line control leaves Enter unhandled. A multi-line one handles it even when the
        // text is full and no line feed goes in. The software keyboard is asked to hide in both
        // cases.
        bool handled = !isSingleLine();
        // The line feed goes in at the caret, and the caret after it.
        if (handled && roomForOne) {
            text.insert(caret, 1, u'\n');
            edit(text, caret + 1, "insertLineBreak", nullptr, false);
        }
        WebView* view = webViewOf(this);
        if (Renderer* renderer = view ? view->renderer() : nullptr)
            renderer->hideSoftwareKeyboardIfPossible();
        return handled;
    }
    default:
        break;
    }
    // Only printable ASCII is typed through key events; other keys are left unhandled.
    if (key < 32 || key > 126)
        return false;
    if (roomForOne) {
        text.insert(caret, 1, static_cast<char16_t>(key));
        char character[2] = { static_cast<char>(key), 0 };
        edit(text, caret + 1, "insertText", String::fromASCII(character), false);
    } else {
        FormControlAttributes::setCaret(this, caret, true);
    }
    return true;
}

void HTMLTextEditable::removePreedit()
{
    if (m_preeditInserted && m_preeditEnd >= m_preeditStart) {
        std::u16string text = editedText()->toUTF16NonGCString();
        uint32_t count = m_preeditEnd - m_preeditStart;
        uint32_t caret = caretPosition();
        // The preedit is taken to be the units just before the caret, where edit left it. With
        // "abXYcd", a range of 2 to 4 and the caret at 4, two units go, leaving "abcd" and the
        // caret at 2.
        if (caret >= count && caret <= text.size()) {
            text.erase(caret - count, count);
            // No input event is fired here; handleComposition sends one after it has put in the
            // new text.
            setValueFromEditing(String::fromUTF16(text));
            FormControlAttributes::setCaret(this, caret - count, true);
        }
    }
    m_preeditInserted = false;
    m_preeditStart = m_preeditEnd = 0;
}

void HTMLTextEditable::handleComposition(String* type, String* data)
{
    std::string typeText = type->toUTF8String();
    QUENDRIL_LOG_INFO("Composition Event [%s]", typeText.c_str());
    String* text = data ? data : String::emptyString;
    bool update = type->equals("compositionupdate");
    bool end = type->equals("compositionend");
    // Other composition events, such as compositionstart, change nothing and only reach the log.
    if (update || end) {
        if (update) {
            std::string dataText = text->toUTF8String();
            QUENDRIL_LOG_INFO("CompositionUpdate data[%s]", dataText.c_str());
            setEditStatus(text->isEmpty() ? EditComposingEmpty : EditComposing);
        } else {
            setEditStatus(EditCommitting);
        }
        // Each update carries the whole preedit, so the old one must go first: "n" followed by
        // "ni" has to give "ni", not "nni". The caret and the room are measured after the removal
        // for the same reason.
        removePreedit();
        std::u16string value = editedText()->toUTF16NonGCString();
        uint32_t caret = caretPosition();
        if (caret > value.size())
            caret = static_cast<uint32_t>(value.size());
        // The inserted text keeps within the maximum length.
        std::u16string inserted = text->toUTF16NonGCString();
        int32_t maximum = editingMaxLength();
        if (maximum >= 0) {
            // With a maximum of 10 and 8 units present, 2 more fit. A value already over the
            // maximum gives 0, where a plain unsigned subtraction would wrap to a huge number.
            size_t room = value.size() < static_cast<size_t>(maximum) ? maximum - value.size() : 0;
            if (inserted.size() > room)
                inserted.resize(room);
        }
        m_compositionText = text;
        if (update && m_editStatus == EditComposing) {
            // The range is recorded before edit fires the input event. Inserting "ni" at caret 2
            // gives a range of 2 to 4, which the next removePreedit takes out.
            m_preeditStart = caret;
            value.insert(caret, inserted);
            m_preeditInserted = true;
            m_preeditEnd = caret + static_cast<uint32_t>(inserted.size());
            edit(value, m_preeditEnd, "insertCompositionText", text, true);
        } else if (update) {
            // The old preedit is gone and nothing takes its place.
            m_editedSinceFocus = true;
            setNeedsLayout();
            fireInput("insertCompositionText", text, true);
        } else {
            value.insert(caret, inserted);
            // Committed text gets no preedit range, so a later composition cannot remove it, and
            // its event is marked as not composing.
            edit(value, caret + static_cast<uint32_t>(inserted.size()), "insertCompositionText", text, false);
            setEditStatus(EditIdle);
        }
    }
    std::string result = editedText()->toUTF8String();
    QUENDRIL_LOG_INFO("Result [text:%s][cursor:%d]", result.c_str(), static_cast<int>(caretPosition()));
}

void HTMLTextEditable::pseudoClassStateChanged(uint32_t oldState, uint32_t newState)
{
    HTMLFormControl::pseudoClassStateChanged(oldState, newState);
    bool wasFocused = oldState & Node::FocusState;
    bool focused = newState & Node::FocusState;
    FormControlAttributes::focusStateChanged(this, oldState, newState);
    // Other state bits can change without the focus bit, and those calls must not reset the edit
    // tracking.
    if (wasFocused == focused)
        return;
    if (focused) {
        // The value at focus is the baseline that the value is compared with when focus leaves.
        m_valueAtFocus = value();
        m_editedSinceFocus = false;
        return;
    }
    m_compositionText = String::emptyString;
    setEditStatus(EditIdle);
    // Typing a character and deleting it again ends at the baseline, so no change event follows. A
    // value altered by script alone does not count either, as only editing sets the flag.
    bool changed = m_editedSinceFocus && m_valueAtFocus && !value()->equals(m_valueAtFocus);
    m_editedSinceFocus = false;
    // Cleared before the event goes out, so a listener that focuses the control again does not
    // have its new baseline wiped.
    m_valueAtFocus = nullptr;
    if (changed)
        fireSimpleEvent("change", true, false);
}

} // namespace Quendril
