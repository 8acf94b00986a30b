// A native function whose code is an embedder callback: the engine calls one
// of two bridge trampolines, which find the callback in this object's extra
// slot and call it with handles.
#pragma once

#include "runtime/NativeFunctionObject.h"

namespace Kestrone {

class ExtendedNativeFunctionObject : public NativeFunctionObject {
public:
    ExtendedNativeFunctionObject(ExecutionState& state, const NativeFunctionInfo& info, void* embedderCallback)
        : NativeFunctionObject(state, info)
        , m_embedderCallback(embedderCallback)
    {
    }
    ExtendedNativeFunctionObject(
        ExecutionState& state, const NativeFunctionInfo& info, BuiltinConstructorTag tag, void* embedderCallback)
        : NativeFunctionObject(state, info, tag)
        , m_embedderCallback(embedderCallback)
    {
    }

    bool isExtendedNativeFunctionObject() const override { return true; }
    void* embedderCallback() const { return m_embedderCallback; }

private:
    void* m_embedderCallback;
};

} // namespace Kestrone
