// The smallest PlatformRef a program that runs the JavaScript engine on its
// own needs (tests, benchmarks, tools): process-heap array-buffer memory and
// modules read from files. Queued jobs are only counted (the program runs
// them itself); tests read the count.
//
// A module specifier is a path, relative to the folder of the importing
// module (or to the working folder when the importer is no module file);
// each real path gives one Script per context and module kind, kept until
// forgetModules. A file that cannot be read fails with the Error "cannot
// read the file <specifier>".
#pragma once

#include "kestrone/PlatformRef.h"
#include "kestrone/ScriptRef.h"
#include "kestrone/StringRef.h"
#include "kestrone/VMInstanceRef.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <tuple>

namespace KestroneTools {

class MinimalPlatform : public Kestrone::PlatformRef {
public:
    void* allocateArrayBufferMemory(size_t byteLength) override { return calloc(byteLength ? byteLength : 1, 1); }
    void freeArrayBufferMemory(void* buffer, size_t) override { free(buffer); }
    void* reallocateArrayBufferMemory(void* buffer, size_t oldByteLength, size_t newByteLength) override
    {
        void* result = realloc(buffer, newByteLength ? newByteLength : 1);
        if (newByteLength > oldByteLength)
            memset(static_cast<char*>(result) + oldByteLength, 0, newByteLength - oldByteLength);
        return result;
    }
    void notifyJobEnqueued(Kestrone::ContextRef*) override { m_jobNotices++; }
    void reservedOperation(void*) override {}
    LoadModuleResult loadModule(Kestrone::ContextRef* context, Kestrone::ScriptRef* referrer,
        Kestrone::StringRef* specifier, size_t request) override
    {
        using namespace Kestrone;
        std::string text = specifier->toStdUTF8String();
        std::string path = text;
        if (referrer && text[0] != '/') {
            std::string base = referrer->src()->toStdUTF8String();
            size_t slash = base.rfind('/');
            if (slash != std::string::npos)
                path = base.substr(0, slash + 1) + (text.compare(0, 2, "./") ? text : text.substr(2));
        }
        std::string contents;
        char* real = realpath(path.c_str(), nullptr);
        bool readable = real && readWholeFile(real, contents);
        std::string key = real ? real : "";
        free(real);
        if (!readable) {
            std::string message = "cannot read the file " + text;
            return LoadModuleResult(ErrorCode::None, StringRef::createFromUTF8(message.data(), message.size()));
        }
        auto found = m_modules.find(std::make_tuple(context, key, request));
        if (found != m_modules.end())
            return LoadModuleResult(found->second->get());
        StringRef* source = StringRef::createFromUTF8(contents.data(), contents.size());
        StringRef* name = StringRef::createFromUTF8(path.data(), path.size());
        // Request kind 1: a JSON module.
        InitializeScriptResult parsed = request == 1 ? context->scriptParser()->initializeJSONModule(source, name)
                                                     : context->scriptParser()->initializeScript(source, name, true);
        if (!parsed.script)
            return LoadModuleResult(parsed.parseErrorCode, parsed.parseErrorMessage);
        m_modules.emplace(std::make_tuple(context, key, request), std::make_unique<PersistentHolder<ScriptRef>>(parsed.script));
        return LoadModuleResult(parsed.script);
    }
    // Drops the modules loaded so far (a program that runs many contexts
    // calls it when one is done).
    void forgetModules() { m_modules.clear(); }
    void didLoadModule(Kestrone::ContextRef*, Kestrone::ScriptRef*, Kestrone::ScriptRef*) override {}
    bool reservedQuery(void*) override { return true; }
    void* allocateThreadLocalCustomData() override { return nullptr; }
    void deallocateThreadLocalCustomData() override {}

    size_t jobNoticeCount() const { return m_jobNotices; }

private:
    static bool readWholeFile(const char* path, std::string& contents)
    {
        FILE* file = fopen(path, "rb");
        if (!file)
            return false;
        char buffer[65536];
        size_t count;
        while ((count = fread(buffer, 1, sizeof(buffer), file)))
            contents.append(buffer, count);
        // A folder opens but cannot be read.
        bool failed = ferror(file);
        fclose(file);
        return !failed;
    }

    size_t m_jobNotices = 0;
    std::map<std::tuple<Kestrone::ContextRef*, std::string, size_t>,
        std::unique_ptr<Kestrone::PersistentHolder<Kestrone::ScriptRef>>>
        m_modules;
};

} // namespace KestroneTools
