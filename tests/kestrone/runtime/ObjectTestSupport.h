// Helpers for the object tests: a callable object that records its calls, and
// short ways to make keys and read own keys.
#pragma once

#include "RuntimeTestSupport.h"

#include "runtime/ErrorObject.h"
#include "runtime/Object.h"
#include "runtime/Symbol.h"

#include <functional>
#include <string>
#include <vector>

namespace KestroneTest {

// A callable object standing in for a function: it remembers the receiver and
// the first argument of its last call, appends its tag to a log and answers
// a fixed result.
class RecordingFunction : public Kestrone::Object {
public:
    RecordingFunction(Kestrone::ExecutionState& state, std::vector<std::string>* log, const char* tag,
        Kestrone::Value result = Kestrone::Value())
        : Kestrone::Object(state)
        , m_log(log)
        , m_tag(tag)
        , m_result(result)
    {
    }

    bool isCallable() const override { return true; }
    bool isFunctionObject() const override { return true; }
    Kestrone::Value call(Kestrone::ExecutionState&, const Kestrone::Value& thisValue, size_t argc,
        Kestrone::Value* argv) override
    {
        if (m_log)
            m_log->push_back(m_tag);
        lastThis = thisValue;
        lastArgument = argc ? argv[0] : Kestrone::Value();
        callCount++;
        return m_result;
    }

    Kestrone::Value lastThis;
    Kestrone::Value lastArgument;
    int callCount = 0;

private:
    std::vector<std::string>* m_log;
    const char* m_tag;
    Kestrone::Value m_result;
};

class ObjectTest : public RuntimeTest {
protected:
    Kestrone::ObjectPropertyName name(const std::string& text)
    {
        return Kestrone::ObjectPropertyName(Kestrone::AtomicString(state, text.data(), text.size()));
    }
    Kestrone::Value get(Kestrone::Object* object, const std::string& key)
    {
        return object->get(state, name(key)).value(state, Kestrone::Value(object));
    }
    // Own keys as text; a symbol shows as "@" + its description.
    std::vector<std::string> ownKeys(Kestrone::Object* object)
    {
        std::vector<std::string> result;
        for (const Kestrone::Value& key : object->ownPropertyKeys(state)) {
            if (key.isSymbol())
                result.push_back("@" + static_cast<Kestrone::Symbol*>(key.asPointerValue())->descriptionString()->toUTF8StdString());
            else
                result.push_back(key.asString()->toUTF8StdString());
        }
        return result;
    }
    static Kestrone::ObjectPropertyDescriptor dataDescriptor(
        Kestrone::Value value, bool writable, bool enumerable, bool configurable)
    {
        Kestrone::ObjectPropertyDescriptor descriptor(value, 0);
        descriptor.setWritable(writable);
        descriptor.setEnumerable(enumerable);
        descriptor.setConfigurable(configurable);
        return descriptor;
    }
    std::string errorMessage(const std::function<void()>& action)
    {
        try {
            action();
        } catch (const Kestrone::Value& thrown) {
            return describeThrown(thrown).message;
        }
        return "(no error)";
    }
};

} // namespace KestroneTest
