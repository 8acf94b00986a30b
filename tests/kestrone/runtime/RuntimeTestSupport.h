// A fixture with a fresh VM, a realm and an execution state.
#pragma once

#include "runtime/Context.h"
#include "runtime/ExecutionState.h"
#include "runtime/String.h"
#include "runtime/VMInstance.h"

#include <gc.h>
#include <gtest/gtest.h>
#include <string>

namespace KestroneTest {

class RuntimeTest : public ::testing::Test {
protected:
    RuntimeTest()
        : vm(Kestrone::VMInstance::create())
        , context(vm)
        , state(&context)
    {
        // gtest keeps fixtures in the process heap, which the collector does
        // not scan: make the VM pointer a root for the test's lifetime.
        GC_add_roots(&vm, &vm + 1);
    }
    ~RuntimeTest() override { GC_remove_roots(&vm, &vm + 1); }

    Kestrone::StaticStrings& strings() { return vm->staticStrings(); }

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
};

} // namespace KestroneTest
