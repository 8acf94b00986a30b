// The property key that every object operation takes: an interned string (its
// pointer with bit 0 set), an array index below 2^30 in the compact form
// (index << 2) | 2, a symbol, or a long numeric-looking string that was left
// uninterned (plain pointers).
#pragma once

#include "runtime/AtomicString.h"
#include "runtime/ObjectStructure.h"
#include "kestrone/Value.h"

#include <cstdint>

namespace Kestrone {

class ExecutionState;
class Symbol;

class ObjectPropertyName {
public:
    static constexpr uint32_t maximumCompactIndex = (1u << 30) - 1;
    static constexpr uint32_t notAnIndex = UINT32_MAX;

    // The empty interned string.
    ObjectPropertyName()
        : m_word(reinterpret_cast<uintptr_t>(String::emptyString()) | 1)
    {
    }
    ObjectPropertyName(const AtomicString& atom)
        : m_word(reinterpret_cast<uintptr_t>(atom.string()) | 1)
    {
    }
    explicit ObjectPropertyName(Symbol* symbol)
        : m_word(reinterpret_cast<uintptr_t>(symbol))
    {
    }
    explicit ObjectPropertyName(const StructureKey& key)
        : m_word(key.word())
    {
    }
    // ToPropertyKey: strings become atoms (long numeric-looking ones stay
    // plain, one-character ones are the static strings); symbols stay.
    ObjectPropertyName(ExecutionState& state, const Value& value);
    // A value used as a key by the indexed operations: int32 values in
    // [0, 2^30) take the index form, anything else goes through ToPropertyKey.
    static ObjectPropertyName fromKeyValue(ExecutionState& state, const Value& value)
    {
        if (value.isInt32() && value.asInt32() >= 0 && static_cast<uint32_t>(value.asInt32()) <= maximumCompactIndex)
            return fromIndex(static_cast<uint32_t>(value.asInt32()));
        // Integral doubles (and -0, whose key is "0") name the same index
        // without going through their text.
        if (value.isDouble()) {
            double number = value.asDouble();
            if (number >= 0 && number <= maximumCompactIndex && static_cast<double>(static_cast<uint32_t>(number)) == number)
                return fromIndex(static_cast<uint32_t>(number));
        }
        // A string that knows its atom (a name kept in a variable, as a walk
        // along a tree reads `node[property]`) is named by it at once.
        if (value.isString() && value.asString()->hasCachedAtom())
            return ObjectPropertyName(StructureKey::fromWord(value.asString()->tag()));
        return ObjectPropertyName(state, value);
    }

    // `index` must be at most maximumCompactIndex; larger ones are made from text.
    static ObjectPropertyName fromIndex(uint32_t index)
    {
        ObjectPropertyName name;
        name.m_word = (static_cast<uintptr_t>(index) << 2) | 2;
        return name;
    }
    static ObjectPropertyName fromWord(uintptr_t word)
    {
        ObjectPropertyName name;
        name.m_word = word;
        return name;
    }

    uintptr_t word() const { return m_word; }
    bool isIndex() const { return (m_word & 3) == 2; }
    bool isAtom() const { return m_word & 1; }
    bool isSymbol() const { return !(m_word & 3) && reinterpret_cast<PointerValue*>(m_word)->isSymbol(); }
    bool isPlainString() const { return !(m_word & 3) && !isSymbol(); }
    bool isString() const { return !isIndex() && !isSymbol(); }
    uint32_t index() const { return static_cast<uint32_t>(m_word >> 2); }
    Symbol* symbol() const { return reinterpret_cast<Symbol*>(m_word); }
    // The key's string: atom or plain string (not for index or symbol names).
    String* string() const { return reinterpret_cast<String*>(m_word & ~uintptr_t(1)); }

    // The key a structure holds: index names become their interned text.
    StructureKey toStructureKey(ExecutionState& state) const;
    // The key as a value: a string (index names as their interned text) or a symbol.
    Value toPropertyKeyValue(ExecutionState& state) const;
    // The array index the name denotes, or notAnIndex (4294967295).
    uint32_t tryToUseAsArrayIndex() const;
    // Whether the name looks like an array index to the prototype check: the
    // index form, or a string of decimal digits without a leading zero (any
    // length).
    bool looksLikeArrayIndex() const;
    // The text used in error messages (a symbol's descriptive string), kept
    // as the key's own code units.
    String* toMessageString(ExecutionState& state) const;

    bool operator==(const ObjectPropertyName& other) const { return m_word == other.m_word; }

private:
    uintptr_t m_word;
};

// Interns `string` through the state's VM (the string path of ToPropertyKey).
AtomicString internPropertyKeyString(ExecutionState& state, String* string);

} // namespace Kestrone
