// import(specifier [, options]) and import.meta. An import() call makes the
// promise it answers, then asks the platform to load the module with an
// internal promise of its own; that promise settles with the loaded module
// (or the loading error) in its fields, and its reactions link and evaluate
// the module and settle the call's promise with the module's namespace.
#pragma once

#include "kestrone/ErrorCode.h"
#include "runtime/PromiseObject.h"

#include <cstddef>

namespace Kestrone {

class ByteCodeBlock;
class Context;
class Script;
class String;

// The platform's side of an import() call: the module it loaded, or the
// error; the promise itself is its settlement value.
class DynamicImportPromiseObject : public PromiseObject {
public:
    explicit DynamicImportPromiseObject(ExecutionState& state);

    Script* referrer = nullptr;
    Script* loadedScript = nullptr;
    Value error;
};

class DynamicImport {
public:
    // The CallSpecial of import(): answers the call's promise; errors before
    // loading (the specifier's conversion, the options) reject it.
    static Value call(ExecutionState& state, ByteCodeBlock* block, size_t argc, Value* argv);
    // The import.meta object of the module whose code `block` is.
    static Value importMeta(ExecutionState& state, ByteCodeBlock* block);

    // What the platform's default import does with a load's outcome: records
    // the module or the error (`loaded` null: an error of `code` with the
    // message as text) in `promise`, gives the module-loaded notice once,
    // and settles `promise` with itself.
    static void completeLoad(Context* context, Script* referrer, DynamicImportPromiseObject* promise, Script* loaded,
        ErrorCode code, String* message);

    // The script whose code `block` is (for eval code, the code that ran it).
    static Script* referringScript(ByteCodeBlock* block);
};

} // namespace Kestrone
