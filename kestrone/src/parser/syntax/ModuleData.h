// What the parser collects from a module source: the modules it requests and
// its import and export entries. A collected record; module loading and
// linking read it.
#pragma once

#include "runtime/AtomicString.h"
#include "runtime/GCVector.h"

#include <cstdint>

namespace Kestrone {

enum class ImportAssertionType : uint8_t {
    None = 0,
    JSON = 1,
};

struct ModuleRequest {
    String* specifier;
    ImportAssertionType assertionType;
};

struct ImportEntry {
    String* moduleRequest;
    ImportAssertionType assertionType;
    AtomicString importName;
    AtomicString localName;
    // `import * as name`: the module's namespace, whatever `importName` says
    // (a string export name may be "*" too).
    bool isNamespace = false;
};

struct ExportEntry {
    AtomicString exportName;
    bool hasModuleRequest;
    String* moduleRequest;
    ImportAssertionType assertionType;
    AtomicString importName;
    AtomicString localName;
    // `export * from` and `export * as name from`: all of the module's
    // names, or its namespace; never an export named "*".
    bool isNamespace = false;
};

struct ModuleData {
    static ModuleData* create();

    GCVector<ModuleRequest, true> requestedModules;
    GCVector<ImportEntry, true> importEntries;
    GCVector<ExportEntry, true> localExportEntries;
    GCVector<ExportEntry, true> indirectExportEntries;
    GCVector<ExportEntry, true> starExportEntries;
};

} // namespace Kestrone
