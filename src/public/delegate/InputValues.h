// The host's input enumerations: the key a host sends with a key event, the
// mouse button that changed and the set of buttons held. All are 32-bit; the
// engine keeps the low 8 bits of the two button values.
#pragma once

#include <cstdint>

namespace Vexa {

enum KeyValue : int32_t {
    KeyNone = 0,
    KeyAltLeft = 1,
    KeyAltRight = 2,
    KeyControlLeft = 3,
    KeyControlRight = 4,
    KeyMeta = 9,
    KeyShiftLeft = 12,
    KeyShiftRight = 13,
    KeyEnter = 17,
    KeyTab = 18,
    KeyArrowDown = 19,
    KeyArrowUp = 20,
    KeyArrowLeft = 21,
    KeyArrowRight = 22,
    KeyBackspace = 27,
    KeyDelete = 28,
    KeyEscape = 31,
    KeySpace = 32,
    KeyMinus = 45,
    KeyPeriod = 46,
    // Digits are their ASCII codes, 48 to 57.
    KeyDigit0 = 48,
    KeyDigit9 = 57,
    KeyAt = 64,
    // Letters are their ASCII codes: 65 to 90 upper case, 97 to 122 lower case.
    KeyUpperA = 65,
    KeyUpperZ = 90,
    KeyLowerA = 97,
    KeyLowerZ = 122,
};

enum MouseButtonValue : int32_t {
    MouseButtonPrimary = 0,
    MouseButtonAuxiliary = 1,
    MouseButtonSecondary = 2,
};

// A bit set: bit 0 is the primary button.
enum MouseButtonsValue : int32_t {
    MouseButtonsNone = 0,
    MouseButtonsPrimary = 1,
    MouseButtonsSecondary = 2,
    MouseButtonsAuxiliary = 4,
};

} // namespace Vexa
