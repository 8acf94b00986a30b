/*
 * Turns script values into property keys and keys back into strings, symbols or indices. The low
 * bits of a key's word tell its form, so each conversion tests for the index form before it treats
 * the word as a pointer. The constructor here makes no index form: the number 5 becomes the atom
 * "5", while fromKeyValue makes compact indices.
 */
#include "runtime/ObjectPropertyName.h"

#include "runtime/Context.h"
#include "runtime/ExecutionState.h"
#include "runtime/StaticStrings.h"
#include "runtime/Symbol.h"
#include "runtime/VMInstance.h"

namespace Kestrone {

AtomicString internPropertyKeyString(ExecutionState& state, String* string)
{
    return AtomicString(state, string);
}

ObjectPropertyName::ObjectPropertyName(ExecutionState& state, const Value& value)
{
    // A string key (a computed name built by the script) is its own key.
    Value key = value.isString() ? value : value.toPropertyKey(state);
    if (key.isSymbol()) {
        m_word = static_cast<uintptr_t>(key.word());
        return;
    }
    String* string = key.asString();
    // The tag already is the atom's key word, so neither the text nor the atom table is consulted.
    if (string->hasCachedAtom()) {
        m_word = string->tag();
        return;
    }
    size_t length = string->length();
    if (!length) {
        m_word = reinterpret_cast<uintptr_t>(String::emptyString()) | 1;
        return;
    }
    char16_t first = string->charAt(0);
    // At 17 characters "12345678901234567" stays a plain pointer, while a 16-digit key is
    // interned. Equal plain keys can therefore have different words and need their text compared.
    if ((first == '.' || (first >= '0' && first <= '9')) && length > 16) {
        // Long numeric-looking keys stay out of the atom table.
        m_word = reinterpret_cast<uintptr_t>(string);
        return;
    }
    if (length == 1 && first < 256) {
        m_word = reinterpret_cast<uintptr_t>(state.context()->staticStrings().singleCharString(first).string()) | 1;
        return;
    }
    m_word = reinterpret_cast<uintptr_t>(internPropertyKeyString(state, string).string()) | 1;
}

StructureKey ObjectPropertyName::toStructureKey(ExecutionState& state) const
{
    // Index 7 has the word 30, which a structure would take for an address; it gets the atom "7"
    // instead.
    if (isIndex())
        return StructureKey::fromWord(toPropertyKeyValue(state).word() | 1);
    return StructureKey::fromWord(m_word);
}

Value ObjectPropertyName::toPropertyKeyValue(ExecutionState& state) const
{
    if (isIndex()) {
        return Value(state.context()->staticStrings().indexNumeral(state, index()).string());
    }
    if (isSymbol())
        return Value(symbol());
    return Value(string());
}

uint32_t ObjectPropertyName::tryToUseAsArrayIndex() const
{
    if (isIndex())
        return index();
    if (isSymbol())
        return notAnIndex;
    return string()->tryToUseAsArrayIndex();
}

bool ObjectPropertyName::looksLikeArrayIndex() const
{
    if (isIndex())
        return true;
    if (isSymbol())
        return false;
    // Wider than tryToUseAsArrayIndex: a digit string too large for an array index still counts.
    return isCanonicalIndexString(string());
}

String* ObjectPropertyName::toMessageString(ExecutionState&) const
{
    if (isIndex())
        return String::fromDouble(index());
    if (isSymbol())
        return symbol()->symbolDescriptiveString();
    return string();
}

} // namespace Kestrone
