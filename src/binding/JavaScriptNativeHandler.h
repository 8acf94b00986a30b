// A host function that page scripts call as objectName.methodName(text):
// the native object behind each installed method (the method's function
// object has it as extra data). It never gets a wrapper of its own.
#pragma once

#include "binding/ScriptWrappable.h"

#include <cstddef>
#include <functional>
#include <string>

namespace Kestrone {
class ExecutionStateRef;
class ValueRef;
}

namespace Quendril {

class String;

class JavaScriptNativeHandler final : public ScriptWrappable {
public:
    using HostFunction = std::function<std::string(const std::string&)>;

    // The function is kept until the collector reclaims the handler.
    JavaScriptNativeHandler(String* methodName, const HostFunction&);

    String* methodName() const { return m_methodName; }
    // Calls the host function with the text; its answer as a string.
    String* call(const std::string& argument);

    void initScriptWrappable(ScriptBindingInstance*, ScriptWrappable*) override { }
    ScriptBindingInstance* scriptBindingInstance() override { return nullptr; }
    bool isJavaScriptNativeHandler() const override { return true; }

private:
    static void finalize(void* object, void*);

    String* m_methodName;
    HostFunction* m_function;
};

// The native function of every installed method: the first argument as text
// (the empty text without one) to the handler of the called function; its
// answer as a string. Undefined when the callee has no handler.
Kestrone::ValueRef* invokeJavaScriptNativeHandler(
    Kestrone::ExecutionStateRef*, Kestrone::ValueRef* thisValue, size_t argc, Kestrone::ValueRef** argv, bool);

} // namespace Quendril
