// One declared CSS value: the property it belongs to, how its payload is to be
// read, and two payload words. Pairs are plain values copied by assignment;
// arrays of them live in pointer-free collected memory, so their owners keep
// the collected objects a payload points to alive separately.
#pragma once

#include "core/css/CSSNamesGenerated.h"

#include <cstddef>
#include <cstdint>

namespace Quendril {

class Length;
class String;
struct CSSHeapPointerList;

struct CSSStyleValuePair {
    // The property numbers: 1 to 195 plain longhands, 196 to 210 the sticky
    // group with setters of their own, 211 to 248 shorthands, 249 a custom
    // property ("--name", the name travels beside the value).
    enum class KeyKind : uint32_t {
        None = 0,
#define CSS_KEY_KIND_ENUMERATOR(enumerator, number, name) enumerator = number,
        CSS_KEY_KINDS(CSS_KEY_KIND_ENUMERATOR)
#undef CSS_KEY_KIND_ENUMERATOR
        Custom = 249,
    };
    static constexpr uint32_t firstPlainLonghand = 1;
    static constexpr uint32_t lastPlainLonghand = 195;
    static constexpr uint32_t firstSticky = 196;
    static constexpr uint32_t lastSticky = 210;
    static constexpr uint32_t firstShorthand = 211;
    static constexpr uint32_t lastShorthand = 248;

    // How the payload is read; the numbers are stored and compared directly.
    enum ValueKind : uint8_t {
#define CSS_VALUE_KIND_ENUMERATOR(enumerator, number) enumerator = number,
        CSS_VALUE_KINDS(CSS_VALUE_KIND_ENUMERATOR)
#undef CSS_VALUE_KIND_ENUMERATOR
    };
    static constexpr uint32_t valueKindCount = 96;

    uint8_t keyKind { 0 };
    uint8_t valueKind { kNone };
    // Only kVariableReference pairs use it: kCalc when the unresolved text
    // begins with "calc", otherwise kNone.
    uint8_t secondaryValueKind { kNone };
    uint8_t important : 1;
    uint64_t value { 0 };
    uint64_t value2 { 0 };

    CSSStyleValuePair()
        : important(0)
    {
    }

    KeyKind key() const { return static_cast<KeyKind>(keyKind); }
    void setKey(KeyKind kind) { keyKind = static_cast<uint8_t>(kind); }

    // Low 32 bits of the first payload word as a float / signed / unsigned.
    float floatValue() const;
    void setFloatValue(float number);
    int32_t intValue() const { return static_cast<int32_t>(static_cast<uint32_t>(value)); }
    void setIntValue(int32_t number) { value = static_cast<uint32_t>(number); }
    uint32_t keywordValue() const { return static_cast<uint32_t>(value); }
    void setKeywordValue(uint32_t number) { value = number; }

    // The property name of the table, static text; "" for 0, 249 and above.
    static const char* keyKindName(uint32_t keyKind);
    static const char* keyKindName(KeyKind keyKind) { return keyKindName(static_cast<uint32_t>(keyKind)); }
    // A new 8-bit string holding keyKindName.
    static String* keyKindToString(KeyKind keyKind);

    // Value kinds whose first payload word points to a collected object that
    // the pair's owner must keep alive.
    static bool valueKindHoldsObject(uint32_t valueKind);
    // The object a holding kind points to; null for other kinds.
    void* heapObject() const;

    // The property name of the pair's key as a new string (keyKindName);
    // empty for 249.
    static String* keyName(const CSSStyleValuePair&);
    // The CSS text of the value, chosen by the value kind. The CSS-wide
    // keywords give the shared "initial", "inherit" and "unset" strings.
    // Quoted texts (strings, url(), path(), the counters() separator) are
    // escaped so that the text reads back as the same value. A keyword
    // number outside its kind's list is logged and written as "".
    static String* toString(const CSSStyleValuePair&);
    // Same value kind and equal payloads (numbers and keywords by value,
    // colours without their rgb/hsl form, strings by content, interned
    // identifiers and counters by identity, lists member by member with
    // their important bits, objects by their own equality). Keys and the
    // pairs' own importance are not compared.
    static bool valueEquals(const CSSStyleValuePair&, const CSSStyleValuePair&);
    // Same importance and valueEquals.
    static bool equals(const CSSStyleValuePair&, const CSSStyleValuePair&);
    // Appends the collected objects the pair points to (the members' first,
    // for value lists and value pairs) to list; unregister removes every
    // occurrence of each.
    static void registerHeapPointers(const CSSStyleValuePair&, CSSHeapPointerList&);
    static void unregisterHeapPointers(const CSSStyleValuePair&, CSSHeapPointerList&);
    // kLength, kPercentage, kAuto, kNumber and length-like kCalc as a Length.
    static bool valueToLength(const CSSStyleValuePair&, Length& out);
};

// A lower-case CSS property name (exact bytes) to its number; 249 for any
// other text beginning with "--"; None otherwise.
CSSStyleValuePair::KeyKind keyKindFromPropertyName(const char* bytes, uint32_t length);
// A script-visible camel-case name ("backgroundColor", "cssFloat") to its
// number; None otherwise.
CSSStyleValuePair::KeyKind keyKindFromCamelCaseName(const char* bytes, uint32_t length);
// The properties a transition or animation may animate.
bool isAnimatableProperty(CSSStyleValuePair::KeyKind keyKind);

} // namespace Quendril
