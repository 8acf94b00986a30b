// A fixture with a fresh VM, a realm, an execution state and a sandbox open
// for the whole test, so that engine errors arrive as thrown values.
#pragma once

#include "runtime/Context.h"
#include "kestrone/ErrorCode.h"
#include "runtime/ExecutionState.h"
#include "runtime/GlobalObject.h"
#include "runtime/ObjectPropertyDescriptor.h"
#include "runtime/SandBox.h"
#include "runtime/StaticStrings.h"
#include "runtime/String.h"
#include "runtime/VMInstance.h"

#include <cstdlib>
#include <cstring>
#include <gc.h>
#include <gtest/gtest.h>
#include <string>

namespace KestroneTest {

// The text a test's reloadable string loads, and how often it was loaded
// and unloaded; loadText and unloadText are its string's callbacks.
struct ReloadSource {
    const char* text;
    int loads = 0;
    int unloads = 0;
};

// Overwrites the stack below the caller, where stale copies of pointers from
// finished calls would otherwise keep their objects alive.
__attribute__((noinline)) inline void scrubStack()
{
    volatile char area[32768];
    for (size_t i = 0; i < sizeof(area); i++)
        area[i] = 0;
}

inline void* loadText(void* data)
{
    ReloadSource* source = static_cast<ReloadSource*>(data);
    source->loads++;
    return strdup(source->text);
}

inline void unloadText(void* buffer, void* data)
{
    static_cast<ReloadSource*>(data)->unloads++;
    free(buffer);
}

// The kind and message of a thrown error object; code None and "(not an
// error)" for other values.
struct ThrownError {
    Kestrone::ErrorCode code;
    std::string message;
};

inline ThrownError describeThrown(Kestrone::Context& context, const Kestrone::Value& thrown)
{
    if (!thrown.isObject() || !thrown.asPointerValue()->isErrorObject())
        return { Kestrone::ErrorCode::None, "(not an error)" };
    auto* error = static_cast<Kestrone::Object*>(thrown.asPointerValue());
    Kestrone::ExecutionState state(&context);
    ThrownError result { Kestrone::ErrorCode::None, "" };
    Kestrone::Object* prototype = error->getPrototypeObject(state);
    for (int code = 1; code <= 7; code++) {
        if (prototype == context.globalObject()->errorPrototype(static_cast<Kestrone::ErrorCode>(code)))
            result.code = static_cast<Kestrone::ErrorCode>(code);
    }
    Kestrone::ObjectGetResult message
        = error->getOwnProperty(state, Kestrone::ObjectPropertyName(context.staticStrings().message));
    if (message.hasValue())
        result.message = message.value(state, thrown).asString()->toUTF8StdString();
    return result;
}

// Pauses collection from before the fixture's members are built until they
// are registered as roots: the fixture lives in memory the collector does not
// scan, so a collection while the realm is being built (the collector stress
// mode makes one likely) would free what the half-built realm points to.
struct CollectionPausedWhileBuilding {
    CollectionPausedWhileBuilding() { GC_disable(); }
};

class RuntimeTest : public ::testing::Test, private CollectionPausedWhileBuilding {
protected:
    RuntimeTest()
        : RuntimeTest(nullptr, nullptr)
    {
    }
    // A VM with the given locale and time zone (null: the environment's).
    RuntimeTest(const char* locale, const char* timezone)
        : vm(Kestrone::VMInstance::create(locale, timezone))
        , context(vm)
        , state(&context)
        , sandBox(&context)
    {
        // gtest keeps fixtures in the process heap, which the collector does
        // not scan: make the VM pointer a root for the test's lifetime.
        // The realm keeps collected pointers too.
        GC_add_roots(&vm, &vm + 1);
        GC_add_roots(&context, &context + 1);
        GC_add_roots(&sandBox, &sandBox + 1);
        GC_enable();
        // Start every test from a collected heap, as if collection had run
        // its course while the realm was built.
        GC_gcollect();
    }
    ~RuntimeTest() override
    {
        GC_remove_roots(&sandBox, &sandBox + 1);
        GC_remove_roots(&context, &context + 1);
        GC_remove_roots(&vm, &vm + 1);
    }

    Kestrone::StaticStrings& strings() { return vm->staticStrings(); }
    ThrownError describeThrown(const Kestrone::Value& thrown) { return KestroneTest::describeThrown(context, thrown); }

    static Kestrone::String* ascii(const std::string& text) { return Kestrone::String::fromASCII(text.data(), text.size()); }
    static Kestrone::String* utf16(const std::u16string& text) { return Kestrone::String::createUTF16(text.data(), text.size()); }
    static std::u16string units(Kestrone::String* string)
    {
        std::u16string result;
        for (size_t i = 0; i < string->length(); i++)
            result.push_back(string->charAt(i));
        return result;
    }

    Kestrone::VMInstance* vm;
    Kestrone::Context context;
    Kestrone::ExecutionState state;
    Kestrone::SandBox sandBox;
};

} // namespace KestroneTest
