// The engine set-up the JavaScript fuzz targets share: the engine starts once
// and one context lives for the whole run.
#pragma once

#include "KestroneMinimalPlatform.h"
#include "kestrone/KestronePublic.h"
#include "runtime/Context.h"
#include "runtime/VMInstance.h"

#include <gc.h>
#include <new>

namespace VexaFuzz {

inline Kestrone::Context* kestroneContext()
{
    static Kestrone::Context* shared = nullptr;
    if (!shared) {
        Kestrone::initializeKestrone(new KestroneTools::MinimalPlatform);
        // The context holds the collected VM: it lives in an uncollectable
        // block so that the collector sees that pointer.
        void* memory = GC_MALLOC_UNCOLLECTABLE(sizeof(Kestrone::Context));
        shared = new (memory) Kestrone::Context(Kestrone::VMInstance::create());
    }
    return shared;
}

} // namespace VexaFuzz
