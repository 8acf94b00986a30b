/*
 * Translates host key values into the texts and codes a keyboard event reports. The lookups try
 * the named-key table first and then handle digits and letters by arithmetic on their character
 * values. fromKeyValue runs all of them into one record; an init built from that record carries
 * the results to the constructor, and keyCode picks between the two stored codes when it is asked.
 */
#include "core/dom/KeyboardEvent.h"

#include "platform/logging/Logging.h"
#include "platform/text/String.h"

namespace Quendril {

namespace {

// A null key or code means the key has no text, and the lookups then answer "undefined". The two
// codes differ only for "-": 45, but 189 on keydown.
struct NamedKey {
    int32_t value;
    const char* key;
    const char* code;
    int32_t keyCode;
    int32_t keyDownKeyCode;
};

// The keys that are not a digit or a letter. Backspace has key codes but no
// texts.
constexpr NamedKey kNamedKeys[] = {
    { 17, "Enter", "Enter", 13, 13 },
    { 19, "ArrowDown", "ArrowDown", 40, 40 },
    { 20, "ArrowUp", "ArrowUp", 38, 38 },
    { 21, "ArrowLeft", "ArrowLeft", 37, 37 },
    { 22, "ArrowRight", "ArrowRight", 39, 39 },
    { 27, nullptr, nullptr, 8, 8 },
    { 28, "Delete", "Delete", 46, 46 },
    { 31, "Escape", "Escape", 27, 27 },
    { 32, " ", "Space", 32, 32 },
    { 45, "-", "Minus", 45, 189 },
    { 46, ".", "Period", 46, 46 },
    { 64, "@", "Digit2", 64, 64 },
};

// Null means the value is not in the table, which sends callers on to their digit and letter
// cases.
const NamedKey* namedKey(int32_t value)
{
    for (const NamedKey& entry : kNamedKeys) {
        if (entry.value == value)
            return &entry;
    }
    return nullptr;
}

bool isDigit(int32_t value) { return value >= '0' && value <= '9'; }
bool isUpper(int32_t value) { return value >= 'A' && value <= 'Z'; }
bool isLower(int32_t value) { return value >= 'a' && value <= 'z'; }

String* undefinedText() { return String::fromASCII("undefined"); }

} // namespace

String* KeyboardEvent::keyValueToKey(int32_t value)
{
    if (value == 0) {
        QUENDRIL_LOG_WARN("Unsupported unsupported key");
        return undefinedText();
    }
    if (const NamedKey* entry = namedKey(value))
        return entry->key ? String::fromASCII(entry->key) : undefinedText();
    // The character is its own key text, so case is kept: 'a' gives "a" and 'A' gives "A".
    if (isDigit(value) || isUpper(value) || isLower(value)) {
        char text[2] = { static_cast<char>(value), 0 };
        return String::fromASCII(text);
    }
    return undefinedText();
}

String* KeyboardEvent::keyValueToCode(int32_t value)
{
    if (value == 0) {
        QUENDRIL_LOG_WARN("Unsupported unsupported key");
        return undefinedText();
    }
    if (const NamedKey* entry = namedKey(value))
        return entry->code ? String::fromASCII(entry->code) : undefinedText();
    if (isDigit(value)) {
        char text[] = { 'D', 'i', 'g', 'i', 't', static_cast<char>(value), 0 };
        return String::fromASCII(text);
    }
    if (isUpper(value) || isLower(value)) {
        // Subtracting 32 turns a lower-case letter into its capital, so 'a' (97) and 'A' (65) both
        // give "KeyA".
        char text[] = { 'K', 'e', 'y', static_cast<char>(isLower(value) ? value - 32 : value), 0 };
        return String::fromASCII(text);
    }
    return undefinedText();
}

int32_t KeyboardEvent::keyValueToKeyCode(int32_t value, bool forKeyDown)
{
    if (const NamedKey* entry = namedKey(value))
        return forKeyDown ? entry->keyDownKeyCode : entry->keyCode;
    if (isDigit(value) || isUpper(value))
        return value;
    // On keydown both cases of a letter share the capital's code: 'a' gives 65 there and 97
    // otherwise.
    if (isLower(value))
        return forKeyDown ? value - 32 : value;
    return 0;
}

int32_t KeyboardEvent::keyValueToCharCode(int32_t value)
{
    // The range check keeps keys such as Enter (value 17) at 0 although they have a key code.
    return value >= 32 && value <= 126 ? keyValueToKeyCode(value, false) : 0;
}

HostKeyEventData HostKeyEventData::fromKeyValue(int32_t value)
{
    HostKeyEventData data;
    data.keyValue = value;
    data.key = KeyboardEvent::keyValueToKey(value);
    data.code = KeyboardEvent::keyValueToCode(value);
    data.keyCode = KeyboardEvent::keyValueToKeyCode(value, false);
    data.charCode = KeyboardEvent::keyValueToCharCode(value);
    // Follows the code used outside keydown, so for "-" it is 45 and not 189.
    data.which = data.keyCode;
    data.keyDownKeyCode = KeyboardEvent::keyValueToKeyCode(value, true);
    return data;
}

KeyboardEvent::KeyboardEvent(ExecutionContext* context, String* type, const KeyboardEventInit& init)
    : UIEvent(context, type, init)
    , m_ctrlKey(init.ctrlKey)
    , m_shiftKey(init.shiftKey)
    , m_altKey(init.altKey)
    , m_metaKey(init.metaKey)
{
    m_fields.keyValue = init.keyValue;
    m_fields.key = init.key;
    m_fields.code = init.code;
    m_fields.location = static_cast<int32_t>(init.location);
    m_fields.repeat = init.repeat;
    m_fields.isComposing = init.isComposing;
    m_fields.keyCode = static_cast<int32_t>(init.keyCode);
    m_fields.charCode = static_cast<int32_t>(init.charCode);
    m_fields.which = init.which;
    m_fields.keyDownKeyCode = init.keyDownKeyCode;
    // Null texts become empty strings, so key and code of a built event do not pass on the init's
    // null default.
    if (!m_fields.key)
        m_fields.key = String::emptyString;
    if (!m_fields.code)
        m_fields.code = String::emptyString;
}

int32_t KeyboardEvent::keyCode() const
{
    // A zero keyValue, the init's default, keeps the stored keyCode even on "keydown".
    if (m_fields.keyValue && type() && type()->equals("keydown"))
        return m_fields.keyDownKeyCode;
    return m_fields.keyCode;
}

} // namespace Quendril
