// The structured-clone side of the platform objects that can be copied or
// transferred: a Serializable object gives a record of itself that a new
// object is rebuilt from in the receiving context; a Transferable one gives
// a record when it moves, and the new object takes it over.
#pragma once

#include "binding/SerializedData.h"

namespace Quendril {

class ExecutionContext;
class ScriptWrappable;

// The record of a copied platform object.
class SerializedPlatformObjectData : public SerializedData {
public:
    bool isPlatformObject() const override { return true; }
    // A new object of the record's kind in the receiving context; null when
    // none can be made.
    virtual ScriptWrappable* createDeserializingInstance(ExecutionContext*) const = 0;
};

// What a transferred platform object handed over.
class TransferedPlatformObjectData : public SerializedData {
public:
    bool isTransfered() const override { return true; }
    // A new object of the record's kind in the receiving context, which then
    // takes the record over (Transferable::transferReceive).
    virtual ScriptWrappable* createTransferReceivingInstance(ExecutionContext*) const = 0;
};

using TransferedData = TransferedPlatformObjectData;

class Serializable {
public:
    virtual ~Serializable() = default;
    // The record of this object; null when nothing can be copied. The map is
    // the walk's memo, for records that hold script values of their own.
    virtual SerializedPlatformObjectData* serialize(SerializingMap&) = 0;
    // Called on the object createDeserializingInstance made.
    virtual void deserialize(SerializedPlatformObjectData*, DeserializingMap&) const = 0;
};

class Transferable {
public:
    virtual ~Transferable() = default;
    // Set once the object was transferred: it cannot travel again.
    bool isDetached() const { return m_detached; }
    void setDetached() { m_detached = true; }
    // The sending side: what the receiving object takes over.
    virtual TransferedData* transfer() = 0;
    // Called on the object createTransferReceivingInstance made.
    virtual void transferReceive(TransferedData*) = 0;

private:
    bool m_detached { false };
};

} // namespace Quendril
