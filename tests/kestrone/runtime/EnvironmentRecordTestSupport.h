// The fixture of the environment-record tests: names, and what an action threw.
#pragma once

#include "RuntimeTestSupport.h"

#include <string>

namespace KestroneTest {

using namespace Kestrone;

class EnvironmentRecordTest : public RuntimeTest {
protected:
    AtomicString name(const char* text) { return AtomicString(state, text); }
    // The thrown error as "code message", or "" when nothing was thrown.
    template<typename Action>
    std::string thrown(Action action)
    {
        struct Data {
            Action* action;
        } data { &action };
        SandBoxResult result = sandBox.run(
            [](ExecutionState& state, void* data, void*) -> Value {
                (*static_cast<Data*>(data)->action)(state);
                return Value();
            },
            &data);
        if (result.error.isEmpty())
            return "";
        KestroneTest::ThrownError error = describeThrown(result.error);
        return std::to_string(error.code) + " " + error.message;
    }
};

} // namespace KestroneTest
