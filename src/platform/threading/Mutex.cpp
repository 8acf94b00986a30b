/*
 * Creates the collected mutex and ties pthread_mutex_destroy to its collection through a
 * finalizer, which create registers right after construction.
 */
#include "platform/threading/Mutex.h"

namespace Quendril {

Mutex::Mutex() { pthread_mutex_init(&m_mutex, nullptr); }

Mutex* Mutex::create()
{
    Mutex* mutex = new Mutex();
    GC_REGISTER_FINALIZER_NO_ORDER(mutex, &Mutex::finalize, nullptr, nullptr, nullptr);
    return mutex;
}

void Mutex::finalize(void* object, void*)
{
    pthread_mutex_destroy(&static_cast<Mutex*>(object)->m_mutex);
}

} // namespace Quendril
