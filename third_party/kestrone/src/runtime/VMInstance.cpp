#include "runtime/VMInstance.h"

#include "runtime/Context.h"
#include "runtime/ExecutionState.h"
#include "runtime/ObjectStructure.h"
#include "runtime/StringObject.h"
#include "runtime/ReloadableString.h"

#include <gc.h>
#include <new>

namespace Kestrone {

VMInstance* VMInstance::create()
{
    String::initializeEmptyString();
    void* memory = GC_MALLOC(sizeof(VMInstance));
    VMInstance* instance = new (memory) VMInstance();
    GC_register_finalizer_no_order(
        memory, [](void* object, void*) { static_cast<VMInstance*>(object)->~VMInstance(); }, nullptr, nullptr,
        nullptr);
    return instance;
}

VMInstance::VMInstance()
    : m_staticStrings(&m_atomicStringSet)
    , m_reloadableStrings(new std::vector<ReloadableString*>)
{
    initializeAtomicStringMap(m_atomicStringSet);
    m_staticStrings.initialize();

    m_rootStructure = ObjectStructureWithTransition::createRoot();
    // Every String wrapper starts with "length" as a read-only native accessor.
    m_stringObjectStructure = m_rootStructure->addProperty(
        StructureKey(m_staticStrings.length), StructureAttributes(StringObject::lengthAccessorData()));
}

void VMInstance::somePrototypeObjectDefineIndexedProperty(ExecutionState&)
{
    // Arrays keep no fast element mode yet; once they do, every array of the
    // heap leaves it here.
    m_didSomePrototypeObjectDefineIndexedProperty = true;
}

VMInstance::~VMInstance()
{
    for (ReloadableString* string : *m_reloadableStrings)
        string->detachFromVM();
    delete m_reloadableStrings;
}


} // namespace Kestrone
