// Strings between the web engine and the JavaScript engine.
#pragma once

#include <cstddef>

namespace Kestrone {
class StringRef;
class VMInstanceRef;
}

namespace Quendril {

class String;

// A JavaScript string with the same characters (a null string gives the
// empty one): 8-bit strings hold ASCII and copy as they are, 16-bit ones
// copy their units, 32-bit ones are encoded as UTF-16.
Kestrone::StringRef* createScriptString(String*);
// The same as an engine string that may be kept compressed while idle;
// used for long script sources.
Kestrone::StringRef* createCompressibleScriptString(Kestrone::VMInstanceRef*, String*);
// A web-engine string with the same characters: Latin-1 text above ASCII
// goes through UTF-8 and surrogate pairs become single characters.
String* stringFromScriptString(Kestrone::StringRef*);

// Sources longer than this become compressible engine strings.
constexpr size_t compressibleSourceThreshold = 0x80000;

} // namespace Quendril
