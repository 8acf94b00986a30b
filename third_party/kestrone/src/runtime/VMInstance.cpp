/*
 * Creates and tears down the VM. The instance is placed in collected memory, so its destructor
 * runs only through the finalizer registered in create.
 */
#include "runtime/VMInstance.h"

#include "runtime/Context.h"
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
    // The map is set up before the static strings, which were constructed with its address.
    initializeAtomicStringMap(m_atomicStringSet);
    m_staticStrings.initialize();
}

VMInstance::~VMInstance()
{
    // Detaching comes before the list is deleted, while its entries can still be walked.
    for (ReloadableString* string : *m_reloadableStrings)
        string->detachFromVM();
    delete m_reloadableStrings;
}

Context::Context(VMInstance* instance)
    : m_instance(instance)
    , m_staticStrings(&instance->staticStrings())
{
}

} // namespace Kestrone
