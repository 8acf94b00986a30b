// Lexes the input as a script and as a module: no input may crash the lexer;
// a lexical error is an ordinary outcome.
#include "KestroneMinimalPlatform.h"
#include "api/KestronePublic.h"
#include "parser/esprima_cpp/EsprimaError.h"
#include "parser/esprima_cpp/TokenDump.h"
#include "runtime/Context.h"
#include "runtime/String.h"
#include "runtime/VMInstance.h"

#include <cstddef>
#include <cstdint>
#include <gc.h>
#include <new>

namespace {

Kestrone::Context* context()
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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Kestrone::Context* shared = context();
    Kestrone::String* source = Kestrone::String::fromUTF8(reinterpret_cast<const char*>(data), size);
    for (bool isModule : { false, true }) {
        try {
            Kestrone::dumpTokens(shared, source, isModule);
        } catch (Kestrone::esprima::Error* thrown) {
            Kestrone::esprima::Error::release(thrown);
        }
    }
    return 0;
}
