// The UI event records: document.createEvent by interface name, the host
// key tables behind keyboard events, and the script-made touch objects.
#include "DOMTestSupport.h"

#include "core/dom/CustomEvent.h"
#include "core/dom/DOMException.h"
#include "core/dom/FocusEvent.h"
#include "core/dom/KeyboardEvent.h"
#include "core/dom/MouseEvent.h"
#include "core/dom/TouchEvent.h"
#include "support/LogCapture.h"

#include <string>

using namespace DOMTest;

namespace {

using InputEventsTest = DOMFixture;

// Each row asks for one name and checks the made event through its type predicates, or checks that
// the name was refused. The warning column states what the log must hold.
TEST_F(InputEventsTest, CreateEventMakesTheNamedInterfaceOrRefusesTheName)
{
    // Plain means an event for which none of the type predicates below holds; Refused means that
    // createEvent throws.
    enum Kind { Plain, UI, Focus, Mouse, Keyboard, Custom, Touch, Refused };
    struct Row {
        const char* name;
        Kind kind;
        // Null demands more than a missing entry: the log may then hold no "Unsupported" line at
        // all.
        const char* warning;
    };
    // Names are matched whole and without regard to ASCII case, so "MOUSEEVENTS" is found while
    // "Event " with its space is refused. A plural is accepted only where it is known: "UIEvents"
    // works, "KeyboardEvents" does not. Some known names give a plain event together with a
    // warning.
    const Row rows[] = {
        { "Event", Plain, nullptr },
        { "events", Plain, nullptr },
        { "UIEvents", UI, nullptr },
        { "FocusEvent", Focus, nullptr },
        { "MOUSEEVENTS", Mouse, nullptr },
        { "KeyboardEvent", Keyboard, "Unsupported unsupported key" },
        { "CustomEvent", Custom, nullptr },
        { "TouchEvent", Touch, nullptr },
        { "WheelEvent", Plain, "Unsupported WheelEvent is unsupported(" },
        { "dragevent", Plain, "Unsupported DragEvent is unsupported(" },
        { "DeviceOrientationEvent", Plain, "Unsupported DeviceOrientationEvent is unsupported(" },
        // The legacy names of Event: no warning.
        { "htmlEVENTS", Plain, nullptr },
        { "SVGEvents", Plain, nullptr },
        // Only ASCII letters match without case: the Kelvin sign is no K.
        { "\xE2\x84\xAA" "eyboardEvent", Refused, nullptr },
        { "Customevent", Custom, nullptr },
        { "KeyboardEvents", Refused, nullptr },
        { "PointerEvent", Refused, nullptr },
        { "", Refused, nullptr },
        { "Event ", Refused, nullptr },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The capture is made anew for each row, so a warning from an earlier name cannot satisfy
        // or spoil the check of this one.
        VexaTest::LogCapture log;
        Event* event = nullptr;
        try {
            event = document()->createEvent(str(row.name));
        } catch (DOMException* exception) {
            // The exception arrives as a pointer. This check also fails a row whose name should
            // have worked, and continue skips the checks that need an event.
            EXPECT_EQ(row.kind, Refused);
            EXPECT_EQ(exception->code(), DOMException::NotSupportedError);
            continue;
        }
        // This is the opposite case: a name that should be refused has produced an event. Stopping
        // here keeps the later checks from running on it.
        ASSERT_NE(row.kind, Refused);
        ASSERT_NE(event, nullptr);
        // Scripts read the type of a made event as the empty string.
        ASSERT_NE(event->type(), nullptr);
        EXPECT_EQ(event->type()->length(), 0u);
        EXPECT_FALSE(event->isTrusted());
        // Focus, mouse, keyboard and touch events are UI events as well, so several predicates can
        // hold for one event. Custom events are not among them.
        EXPECT_EQ(event->isUIEvent(), row.kind == UI || row.kind == Focus || row.kind == Mouse
                || row.kind == Keyboard || row.kind == Touch);
        EXPECT_EQ(event->isFocusEvent(), row.kind == Focus);
        EXPECT_EQ(event->isMouseEvent(), row.kind == Mouse);
        EXPECT_EQ(event->isKeyboardEvent(), row.kind == Keyboard);
        EXPECT_EQ(event->isCustomEvent(), row.kind == Custom);
        EXPECT_EQ(event->isTouchEvent(), row.kind == Touch);
        if (row.kind == Touch) {
            // The touch list of a made event is empty but not null, so its length can be read at
            // once.
            EXPECT_EQ(static_cast<TouchEvent*>(event)->touches()->length(), 0u);
        }
        if (row.kind == Keyboard) {
            auto* keyboard = static_cast<KeyboardEvent*>(event);
            // Without a host key the event holds the text "undefined" and zero codes. Its row
            // expects the same warning that key value 0 gives in the host table.
            EXPECT_EQ(keyboard->key()->toUTF8String(), "undefined");
            EXPECT_EQ(keyboard->keyCode(), 0);
            EXPECT_FALSE(keyboard->shiftKey());
        }
        if (row.warning) {
            EXPECT_FALSE(log.linesContaining(row.warning).empty());
        } else {
            EXPECT_TRUE(log.linesContaining("Unsupported").empty());
        }
    }
}

TEST_F(InputEventsTest, HostKeyValuesGiveTheirKeyCodeAndCharacterCodes)
{
    // A row gives a host key value and what must come out of it. keyDownKeyCode is kept apart from
    // keyCode because the two differ for some keys.
    struct Row {
        int32_t value;
        const char* key;
        const char* code;
        int32_t keyCode;
        int32_t keyDownKeyCode;
        int32_t charCode;
    };
    // Lower-case letters keep their own code but report the capital on keydown: 97 gives 97 and
    // 65. The minus sign is 45 and becomes 189. Values next to the known ranges, such as 33 after
    // the space and 123 after "z", give "undefined" and zeros, as do negative and very large ones.
    // Value 27 has no key name but still has key code 8.
    const Row rows[] = {
        { 17, "Enter", "Enter", 13, 13, 0 },
        { 32, " ", "Space", 32, 32, 32 },
        { 19, "ArrowDown", "ArrowDown", 40, 40, 0 },
        { 22, "ArrowRight", "ArrowRight", 39, 39, 0 },
        { 27, "undefined", "undefined", 8, 8, 0 },
        { 28, "Delete", "Delete", 46, 46, 0 },
        { 31, "Escape", "Escape", 27, 27, 0 },
        { 45, "-", "Minus", 45, 189, 45 },
        { 46, ".", "Period", 46, 46, 46 },
        { 48, "0", "Digit0", 48, 48, 48 },
        { 57, "9", "Digit9", 57, 57, 57 },
        { 64, "@", "Digit2", 64, 64, 64 },
        { 65, "A", "KeyA", 65, 65, 65 },
        { 90, "Z", "KeyZ", 90, 90, 90 },
        { 97, "a", "KeyA", 97, 65, 97 },
        { 122, "z", "KeyZ", 122, 90, 122 },
        { 18, "undefined", "undefined", 0, 0, 0 },
        { 33, "undefined", "undefined", 0, 0, 0 },
        { 123, "undefined", "undefined", 0, 0, 0 },
        { -1, "undefined", "undefined", 0, 0, 0 },
        { 0x7fffffff, "undefined", "undefined", 0, 0, 0 },
    };
    // This capture covers the whole loop, so the check after it speaks for all rows together.
    VexaTest::LogCapture log;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.value);
        HostKeyEventData data = HostKeyEventData::fromKeyValue(row.value);
        EXPECT_EQ(data.key->toUTF8String(), row.key);
        EXPECT_EQ(data.code->toUTF8String(), row.code);
        EXPECT_EQ(data.keyCode, row.keyCode);
        EXPECT_EQ(data.keyDownKeyCode, row.keyDownKeyCode);
        EXPECT_EQ(data.charCode, row.charCode);
        // which follows the plain key code, not the keydown variant.
        EXPECT_EQ(data.which, row.keyCode);

        // A keydown reports the keydown variant; other types the plain code.
        KeyboardEventInit init(data);
        // The same init serves both events, so the choice between the two codes is made from the
        // event type when the event is built. For "a" that means 65 on keydown and 97 on keyup.
        EXPECT_EQ((new KeyboardEvent(nullptr, str("keydown"), init))->keyCode(), row.keyDownKeyCode);
        EXPECT_EQ((new KeyboardEvent(nullptr, str("keyup"), init))->keyCode(), row.keyCode);
    }
    // Only value 0 warns: once for its key and once for its code.
    EXPECT_TRUE(log.linesContaining("Unsupported unsupported key").empty());
    // Value 0 must come after the check for an empty log, because the capture keeps collecting and
    // this call adds two lines.
    HostKeyEventData none = HostKeyEventData::fromKeyValue(0);
    EXPECT_EQ(none.key->toUTF8String(), "undefined");
    EXPECT_EQ(log.linesContaining("Unsupported unsupported key").size(), 2u);
}

TEST_F(InputEventsTest, ModifiersComeFromTheHostRecordAndTouchesKeepTheirInit)
{
    HostKeyEventData data = HostKeyEventData::fromKeyValue('a');
    // This init is built before the modifiers are changed and shows that a fresh record has none
    // pressed.
    KeyboardEventInit plain(data);
    EXPECT_FALSE(plain.ctrlKey || plain.shiftKey || plain.altKey || plain.metaKey);
    // Entry 1 is shift and entry 3 is meta. The two between and before them stay 0, so a shifted
    // index would set ctrl or alt and fail below.
    data.modifiers[1] = 1;
    data.modifiers[3] = 1;
    // The init is built again from the changed record, as the modifiers are read from there.
    auto* event = new KeyboardEvent(nullptr, str("keydown"), KeyboardEventInit(data));
    EXPECT_FALSE(event->ctrlKey());
    EXPECT_TRUE(event->shiftKey());
    EXPECT_FALSE(event->altKey());
    EXPECT_TRUE(event->metaKey());

    TouchInit init;
    init.target = document();
    // The coordinates are chosen to catch a narrower type: 1.5 would lose its fraction as an
    // integer, and 1e300 does not fit in a float.
    init.clientX = 1.5;
    init.clientY = -2;
    init.screenX = 3;
    init.screenY = 1e300;
    auto* touch = new Touch(document(), init);
    EXPECT_EQ(touch->target(), document());
    EXPECT_EQ(touch->clientX(), 1.5);
    EXPECT_EQ(touch->clientY(), -2);
    EXPECT_EQ(touch->screenX(), 3);
    EXPECT_EQ(touch->screenY(), 1e300);
    auto* list = new TouchList(document());
    list->append(touch);
    EXPECT_EQ(list->length(), 1u);
    // The list returns the appended object itself, and an index past the end gives null.
    EXPECT_EQ(list->item(0), touch);
    EXPECT_EQ(list->item(1), nullptr);
}

} // namespace
