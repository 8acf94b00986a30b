// A document over a fake binding instance for DOM tests: wrappers are small
// records naming their holder and interface, script functions are C++
// callables registered under small integer values, and script strings are
// the engine's own strings.
#pragma once

#include "binding/ScriptBindingInstance.h"
#include "binding/ScriptWrappable.h"
#include "core/dom/DOMException.h"
#include "core/dom/Document.h"
#include "core/dom/Element.h"
#include "core/dom/Text.h"
#include "core/html/HTMLElement.h"
#include "core/html/HTMLElementFactory.h"
#include "platform/text/String.h"
#include "platform/url/ResourceURL.h"
#include "support/GCTestEnvironment.h"

#include <gc.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace DOMTest {

using namespace Quendril;

struct FakeWrapper {
    ScriptWrappable* holder;
    unsigned interfaceNumber;
    int errorCode; // -1 for a wrapper, else the native error's code
    String* message;
};

inline FakeWrapper* wrapperOf(Kestrone::ValueRef* value)
{
    return reinterpret_cast<FakeWrapper*>(value);
}

// What createArray makes: the values in order.
struct FakeArray {
    size_t count;
    Kestrone::ValueRef** values;
};

inline FakeArray* arrayOf(Kestrone::ValueRef* value) { return reinterpret_cast<FakeArray*>(value); }

struct FakeCall {
    Kestrone::ValueRef* thisValue;
    std::vector<Kestrone::ValueRef*> arguments;
};

// What a fake script function throws.
struct FakeThrow {
    Kestrone::ValueRef* value;
};

class FakeBindingInstance : public ScriptBindingInstance {
public:
    using Function = std::function<Kestrone::ValueRef*(const FakeCall&)>;

    // A callable script value.
    Kestrone::ValueRef* function(Function body)
    {
        functions.push_back(std::move(body));
        return Kestrone::ValueRef::createInt32(static_cast<int32_t>(functions.size()));
    }
    // An uncallable object whose handleEvent runs body.
    Kestrone::ValueRef* handlerObject(Function body)
    {
        functions.push_back(std::move(body));
        return Kestrone::ValueRef::createInt32(-static_cast<int32_t>(functions.size()));
    }
    // The function that handler text compiles to (other texts fail).
    void defineHandlerSource(const std::string& source, Function body)
    {
        sources[source] = function(std::move(body));
    }

    Kestrone::ObjectRef* createWrapper(ScriptWrappable* holder, WebInterface interface) override
    {
        ++wrappersMade;
        auto* wrapper = static_cast<FakeWrapper*>(GC_MALLOC(sizeof(FakeWrapper)));
        *wrapper = { holder, static_cast<unsigned>(interface), -1, nullptr };
        return reinterpret_cast<Kestrone::ObjectRef*>(wrapper);
    }
    ValueKind kindOfValue(Kestrone::ValueRef* value) override
    {
        if (!value || !value->isInt32() || !value->asInt32())
            return ValueKind::Other;
        return value->asInt32() > 0 ? ValueKind::Callable : ValueKind::Object;
    }
    Kestrone::ValueRef* callFunction(Kestrone::ValueRef* function, Kestrone::ValueRef* thisValue, size_t count,
        Kestrone::ValueRef** arguments) override
    {
        FakeCall call { thisValue, std::vector<Kestrone::ValueRef*>(arguments, arguments + count) };
        return functions[static_cast<size_t>(function->asInt32() - 1)](call);
    }
    Kestrone::ValueRef* callHandleEvent(Kestrone::ValueRef* object, Kestrone::ValueRef* argument) override
    {
        FakeCall call { object, { argument } };
        return functions[static_cast<size_t>(-object->asInt32() - 1)](call);
    }
    Kestrone::ValueRef* createScriptString(String* string) override
    {
        return reinterpret_cast<Kestrone::ValueRef*>(string);
    }
    Kestrone::ValueRef* compileEventHandler(Element*, String* source) override
    {
        ++compilations;
        auto found = sources.find(source->toUTF8String());
        return found == sources.end() ? Kestrone::ValueRef::createNull() : found->second;
    }
    Kestrone::ObjectRef* createError(int errorCode, String* message) override
    {
        auto* error = static_cast<FakeWrapper*>(GC_MALLOC(sizeof(FakeWrapper)));
        *error = { nullptr, 0, errorCode, message };
        return reinterpret_cast<Kestrone::ObjectRef*>(error);
    }
    Kestrone::ValueRef* valueOf(Kestrone::ObjectRef* object) override
    {
        return reinterpret_cast<Kestrone::ValueRef*>(object);
    }
    // A body throws by throwing a FakeThrow: the outcome hands its value
    // back and the throw is counted as reported.
    CallOutcome callFunctionHandingBackThrow(Kestrone::ValueRef* function, Kestrone::ValueRef* thisValue, size_t count,
        Kestrone::ValueRef** arguments) override
    {
        try {
            return { callFunction(function, thisValue, count, arguments), false };
        } catch (const FakeThrow& thrown) {
            ++reportedThrows;
            return { thrown.value, true };
        }
    }
    CallOutcome callAcceptNode(Kestrone::ValueRef* object, Kestrone::ValueRef* argument) override
    {
        try {
            return { callHandleEvent(object, argument), false };
        } catch (const FakeThrow& thrown) {
            ++reportedThrows;
            return { thrown.value, true };
        }
    }

    Kestrone::ValueRef* createArray(Kestrone::ValueRef* const* values, size_t count) override
    {
        auto* array = static_cast<FakeArray*>(GC_MALLOC(sizeof(FakeArray)));
        array->count = count;
        array->values = static_cast<Kestrone::ValueRef**>(
            GC_MALLOC(sizeof(Kestrone::ValueRef*) * (count + 1)));
        std::copy(values, values + count, array->values);
        return reinterpret_cast<Kestrone::ValueRef*>(array);
    }

    std::vector<Function> functions;
    std::map<std::string, Kestrone::ValueRef*> sources;
    unsigned wrappersMade { 0 };
    unsigned compilations { 0 };
    unsigned reportedThrows { 0 };
};

// What a DOM operation threw: the legacy code and the message, or code -1
// when nothing was thrown.
struct Thrown {
    int code;
    std::string message;
};

template <typename Operation> Thrown thrownBy(Operation operation)
{
    try {
        operation();
    } catch (DOMException* exception) {
        return { exception->code(),
            exception->message() ? exception->message()->toUTF8String() : std::string() };
    }
    return { -1, std::string() };
}

inline std::string utf8(const String* string) { return string ? string->toUTF8String() : "(null)"; }

// Objects the collector must see while a test runs (the fixture itself lives
// in malloc'd memory).
struct Roots {
    FakeBindingInstance* instance;
    Document* document;
};

class DOMFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        VexaTest::initializeCollectorForTests();
        roots = static_cast<Roots*>(GC_MALLOC_UNCOLLECTABLE(sizeof(Roots)));
        roots->instance = new FakeBindingInstance;
        roots->document = new HTMLDocument(nullptr,
            ResourceURL::create(String::fromASCII("http://example.com/")), roots->instance);
    }
    void TearDown() override { GC_FREE(roots); }

public:
    FakeBindingInstance& instance() { return *roots->instance; }
    Document* document() { return roots->document; }
    static String* str(const char* text) { return String::fromUTF8(text); }
    // An element of the class the factory gives the name.
    HTMLElement* element(const char* localName) { return createHTMLElement(document(), localName); }
    Text* text(const char* data) { return new Text(document(), str(data)); }

    Roots* roots { nullptr };
};

} // namespace DOMTest
