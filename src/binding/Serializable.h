// The structured-clone side of the platform objects that can be copied or
// transferred: a Serializable object gives a record of itself that a new
// object is rebuilt from in the receiving context; a Transferable one gives
// a record when it moves, and the new object takes it over.
#pragma once

#include "platform/memory/Collected.h"

namespace Quendril {

class ExecutionContext;
class ScriptWrappable;

class SerializedPlatformObjectData : public Collected {
public:
    virtual ~SerializedPlatformObjectData() = default;
    // A new object of the record's kind in the receiving context; null when
    // none can be made.
    virtual ScriptWrappable* createDeserializingInstance(ExecutionContext*) const = 0;
};

class TransferedPlatformObjectData : public Collected {
public:
    virtual ~TransferedPlatformObjectData() = default;
    virtual ScriptWrappable* createTransferReceivingInstance(ExecutionContext*) const = 0;
};

class Serializable {
public:
    virtual ~Serializable() = default;
    // The record of this object; null when nothing can be copied.
    virtual SerializedPlatformObjectData* serialize() = 0;
    // Called on the object createDeserializingInstance made.
    virtual void deserialize(SerializedPlatformObjectData*) const = 0;
};

class Transferable {
public:
    virtual ~Transferable() = default;
    virtual TransferedPlatformObjectData* transfer() = 0;
    // Called on the object createTransferReceivingInstance made.
    virtual void transferReceive(TransferedPlatformObjectData*) = 0;
};

} // namespace Quendril
