// Text of values that escaped a script: "Name: message" for error objects,
// and the properties behind it, read in a sandbox of their own so that a
// getter that throws gives an empty text instead of a second exception.
#pragma once

#include "runtime/Context.h"
#include "runtime/ExecutionState.h"
#include "runtime/Object.h"
#include "runtime/ObjectPropertyName.h"
#include "runtime/SandBox.h"
#include "runtime/String.h"
#include "kestrone/Value.h"

#include <string>

namespace KestroneTools {

// The text of object.a.b... for a dotted path ("constructor.name"); empty
// when a step is not an object or reading throws.
inline std::string readPropertyText(Kestrone::Context* context, Kestrone::Object* object, const char* path)
{
    Kestrone::SandBox sandBox(context);
    std::string text;
    struct Request {
        Kestrone::Object* object;
        const char* path;
        std::string* text;
    } request { object, path, &text };
    Kestrone::SandBoxResult result = sandBox.run(
        [](Kestrone::ExecutionState& state, void* data, void*) -> Kestrone::Value {
            auto* request = static_cast<Request*>(data);
            Kestrone::Value value(request->object);
            std::string rest = request->path;
            while (!rest.empty()) {
                size_t dot = rest.find('.');
                std::string name = rest.substr(0, dot);
                rest = dot == std::string::npos ? std::string() : rest.substr(dot + 1);
                if (!value.isObject())
                    return Kestrone::Value();
                auto* holder = static_cast<Kestrone::Object*>(value.asPointerValue());
                value = holder->get(state, Kestrone::ObjectPropertyName(Kestrone::AtomicString(state, name.c_str())))
                            .value(state, value);
            }
            *request->text = value.toString(state)->toUTF8StdString();
            return Kestrone::Value();
        },
        &request);
    return result.error.isEmpty() ? text : std::string();
}

// "Name: message" for error objects (just the name without a message), the
// value's text otherwise.
inline std::string describeUncaught(Kestrone::Context* context, const Kestrone::Value& error)
{
    if (error.isObject()) {
        auto* object = static_cast<Kestrone::Object*>(error.asPointerValue());
        std::string name = readPropertyText(context, object, "name");
        std::string message = readPropertyText(context, object, "message");
        if (message.empty())
            return name;
        return name + ": " + message;
    }
    Kestrone::ExecutionState state(context);
    return error.toStringWithoutException(state)->toUTF8StdString();
}

} // namespace KestroneTools
