// Runs one test262 file in one mode inside the calling process: a fresh
// realm for every run, with the host functions the harness expects (`print`
// and `$262` with `global`, `evalScript` and `gc`), the harness files
// prepended as the metadata asks, and the outcome judged against the
// metadata's negative expectation. A module test runs the harness as a
// script, then the test file as a module loaded through the platform (its
// imports are files beside it); a module whose evaluation ends rejected
// fails like a thrown error. Runs in a worker process (see WorkerPool.h): a
// test that aborts the engine ends only its worker.
#pragma once

#include "Test262Metadata.h"

#include <map>
#include <string>

namespace Kestrone {
class VMInstance;
}
namespace KestroneTools {
class MinimalPlatform;
}

namespace KestroneTest262 {

class Test262Executor {
public:
    struct Outcome {
        bool passed;
        std::string detail;
    };

    // Needs the engine started with `platform`. `testHooks` adds
    // `$262.abortForTest()`, which ends the process (the runner's own tests
    // use it). Module tests are read from `testFolder`.
    Test262Executor(const std::string& harnessFolder, const std::string& testFolder, bool testHooks,
        KestroneTools::MinimalPlatform* platform);

    // `strict` prefixes the text (harness included) with a "use strict"
    // directive; raw tests run their text alone. A parse-phase negative
    // test is only parsed, without the harness.
    Outcome run(const std::string& name, const std::string& text, const Test262Metadata& metadata, bool strict);

private:
    // The file's text, read once; null when it cannot be read.
    const std::string* harnessFile(const std::string& name);

    Kestrone::VMInstance* m_vm;
    std::string m_harnessFolder;
    std::string m_testFolder;
    KestroneTools::MinimalPlatform* m_platform;
    std::map<std::string, std::string> m_harnessFiles;
    bool m_testHooks;
};

} // namespace KestroneTest262
