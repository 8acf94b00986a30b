// Error and Date objects made by the embedder.
#pragma once

#include "kestrone/ErrorCode.h"
#include "kestrone/ObjectRef.h"

namespace Kestrone {

class ErrorObjectRef : public ObjectRef {
public:
    // An error of the code's kind with the stack of the state.
    static ErrorObjectRef* create(ExecutionStateRef* state, ErrorCode code, StringRef* message);
};

class TypeErrorObjectRef : public ErrorObjectRef {
public:
    static TypeErrorObjectRef* create(ExecutionStateRef* state, StringRef* message);
};

class DateObjectRef : public ObjectRef {
public:
    // A Date with the invalid time value.
    static DateObjectRef* create(ExecutionStateRef* state);
    void setTimeValue(ExecutionStateRef* state, ValueRef* value);
    // NaN for an invalid date.
    double primitiveValue();
};

} // namespace Kestrone
