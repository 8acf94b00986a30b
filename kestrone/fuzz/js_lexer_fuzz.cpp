// Lexes the input as a script and as a module: no input may crash the lexer;
// a lexical error is an ordinary outcome.
#include "KestroneFuzzSupport.h"
#include "parser/syntax/EsprimaError.h"
#include "parser/syntax/TokenDump.h"
#include "runtime/String.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Kestrone::Context* shared = VexaFuzz::kestroneContext();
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
