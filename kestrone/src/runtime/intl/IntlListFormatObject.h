// Intl.ListFormat objects: a list of strings joined into one phrase (an
// and-list, an or-list or a list of unit values) through one ICU list
// formatter per object, closed by the object's finalizer.
#pragma once

#include "runtime/Object.h"

namespace RuntimeICUBinder {
struct UListFormatter;
}

namespace Kestrone {

class IntlListFormatObject : public Object {
public:
    IntlListFormatObject(ExecutionState& state, Object* prototype, const Value& locales, const Value& options);

    bool isIntlListFormatObject() const override { return true; }

    String* format(ExecutionState& state, const Value& list);
    Value formatToParts(ExecutionState& state, const Value& list);
    Value resolvedOptions(ExecutionState& state);

    // The natives of Intl.ListFormat and its prototype.
    static Value constructor(ExecutionState& state, const Value& thisValue, size_t argc, Value* argv, Object* newTarget);
    static Value supportedLocalesOf(ExecutionState& state, const Value& thisValue, size_t argc, Value* argv, Object* newTarget);
    static Value formatMethod(ExecutionState& state, const Value& thisValue, size_t argc, Value* argv, Object* newTarget);
    static Value formatToPartsMethod(ExecutionState& state, const Value& thisValue, size_t argc, Value* argv, Object* newTarget);
    static Value resolvedOptionsMethod(ExecutionState& state, const Value& thisValue, size_t argc, Value* argv, Object* newTarget);

private:
    static void finalize(PointerValue* self, void* data);

    String* m_locale;
    String* m_type;
    String* m_style;
    RuntimeICUBinder::UListFormatter* m_formatter = nullptr;
};

namespace Intl {
// The strings an iterable yields (undefined: none); a value that is not a
// String is a TypeError, after the iterator is closed.
ValueVector stringListFromIterable(ExecutionState& state, const Value& iterable);
} // namespace Intl

} // namespace Kestrone
