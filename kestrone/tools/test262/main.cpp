// kestrone-test262: runs test262 files through the engine and compares the
// passing files with an expectations file.
//
//   kestrone-test262 --suite DIR [--expectations FILE [--write-expectations]]
//       [--unsupported-features FILE] [--known-failures FILE] [--jobs N]
//       [--timeout SECONDS] [--verbose] [PATH...]
//
// DIR holds harness/ and test/; every PATH (a file or folder under test/,
// default all of it) is searched for .js files (_FIXTURE files are modules
// that other tests import, never tests). Each file's frontmatter decides how
// it runs: tests that need a feature listed in the unsupported-features file
// are skipped and counted; raw tests run their text alone; module tests run
// once, as modules, after assert.js, sta.js and their includes; the others
// run after those, sloppy and strict unless the flags name one mode, each
// run in a fresh realm. After each run the realm's pending jobs run until none is
// left. A test passes when all its runs pass (for a negative test: fail in
// the named phase with the named error type; for an async test: print
// Test262:AsyncTestComplete, a Test262:AsyncTestFailure: line being the
// detail of its failure).
//
// Tests run in forked worker processes (as many as --jobs, default the
// number of processors): a test that aborts the engine or runs past the time
// bound (--timeout, default 10 s) fails alone.
//
// The expectations file lists the tests expected to pass, one path under
// test/ per line ('#' starts a comment). A listed test that was run and did
// not pass is a regression and makes the exit status 1; tests that pass but
// are not listed are reported, with the command that rewrites the file
// (--write-expectations: the listed tests outside the run's paths stay, the
// run's passing tests replace the others). A missing suite is reported as
// "conformance suite not found" with exit status 0.
//
// The known-failures file explains the failures of tests the engine runs:
// each line names a test or a folder under test/ (or, ending in '*', the
// start of their paths) and then, after spaces, why its tests fail ('#'
// starts a comment line). Failures are counted by
// reason; a failure no line explains is reported as unexplained and makes
// the exit status 1.
#include "KestroneMinimalPlatform.h"
#include "ReadFile.h"
#include "Test262Executor.h"
#include "Test262Metadata.h"
#include "WorkerPool.h"

#include "kestrone/KestronePublic.h"

#include <gc/gc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace KestroneTest262;

struct Options {
    std::string suite;
    std::string expectationsPath;
    std::string unsupportedFeaturesPath;
    std::string knownFailuresPath;
    bool writeExpectations = false;
    bool verbose = false;
    bool testHooks = false;
    WorkerPoolOptions pool;
    std::vector<std::string> paths;
};

enum class Status { Passed, Failed, Skipped };

struct TestCase {
    std::string path; // under test/
    std::string text;
    Test262Metadata metadata;
    Status status = Status::Failed;
    std::string detail;
};

bool isDirectory(const std::string& path)
{
    struct stat status;
    return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool isTestFileName(const std::string& name)
{
    return name.size() > 3 && name.compare(name.size() - 3, 3, ".js") == 0 && name.find("_FIXTURE") == std::string::npos;
}

// Test files under `root`/`relative`, by path under `root`, in sorted order.
void collect(const std::string& root, const std::string& relative, std::vector<std::string>& files)
{
    std::string full = relative.empty() || relative == "." ? root : root + "/" + relative;
    if (!isDirectory(full)) {
        struct stat status;
        if (stat(full.c_str(), &status) == 0)
            files.push_back(relative);
        else
            fprintf(stderr, "kestrone-test262: no such test or folder: %s\n", full.c_str());
        return;
    }
    DIR* directory = opendir(full.c_str());
    if (!directory)
        return;
    std::vector<std::string> names;
    while (dirent* entry = readdir(directory)) {
        if (entry->d_name[0] != '.')
            names.push_back(entry->d_name);
    }
    closedir(directory);
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        std::string child = relative.empty() || relative == "." ? name : relative + "/" + name;
        if (isDirectory(root + "/" + child))
            collect(root, child, files);
        else if (isTestFileName(name))
            files.push_back(child);
    }
}

// Non-comment words of a list file (one entry per line, '#' comments).
std::vector<std::string> readList(const std::string& path)
{
    std::vector<std::string> entries;
    std::ifstream file(path);
    std::string line;
    while (std::getline(file, line)) {
        size_t hash = line.find('#');
        if (hash != std::string::npos)
            line.erase(hash);
        size_t begin = line.find_first_not_of(" \t\r");
        if (begin == std::string::npos)
            continue;
        size_t end = line.find_last_not_of(" \t\r");
        entries.push_back(line.substr(begin, end - begin + 1));
    }
    return entries;
}

// "language/expressions" for "language/expressions/addition/S9.js".
std::string groupOf(const std::string& path)
{
    size_t first = path.find('/');
    if (first == std::string::npos)
        return ".";
    size_t second = path.find('/', first + 1);
    return second == std::string::npos ? path.substr(0, first) : path.substr(0, second);
}

// A line of the known-failures file: a test or folder, and the reason.
struct KnownFailure {
    std::string path;
    std::string reason;
};

std::vector<KnownFailure> readKnownFailures(const std::string& path)
{
    std::vector<KnownFailure> entries;
    std::ifstream file(path);
    std::string line;
    while (std::getline(file, line)) {
        size_t begin = line.find_first_not_of(" \t\r");
        if (begin == std::string::npos || line[begin] == '#')
            continue;
        size_t pathEnd = line.find_first_of(" \t", begin);
        size_t reasonBegin = pathEnd == std::string::npos ? pathEnd : line.find_first_not_of(" \t", pathEnd);
        size_t reasonEnd = line.find_last_not_of(" \t\r");
        entries.push_back({ line.substr(begin, pathEnd == std::string::npos ? pathEnd : pathEnd - begin),
            reasonBegin == std::string::npos ? std::string("(no reason given)")
                                             : line.substr(reasonBegin, reasonEnd + 1 - reasonBegin) });
    }
    return entries;
}

bool isUnder(const std::string& path, const std::string& folder)
{
    if (folder.empty() || folder == ".")
        return true;
    std::string prefix = folder.back() == '/' ? folder : folder + "/";
    return path == folder || path.compare(0, prefix.size(), prefix) == 0;
}

int usage(const char* program)
{
    fprintf(stderr,
        "usage: %s --suite DIR [--expectations FILE [--write-expectations]] [--unsupported-features FILE]\n"
        "       [--known-failures FILE] [--jobs N] [--timeout SECONDS] [--tests-per-worker N] [--memory-limit MIB] [--verbose] [PATH...]\n",
        program);
    return 2;
}

bool parseOptions(int argc, char** argv, Options& options)
{
    long processors = sysconf(_SC_NPROCESSORS_ONLN);
    options.pool.workers = processors > 0 ? static_cast<unsigned>(processors) : 1;
    options.pool.memoryLimitMiB = 4096;
    for (int i = 1; i < argc; i++) {
        std::string argument = argv[i];
        bool hasValue = i + 1 < argc;
        if (argument == "--suite" && hasValue)
            options.suite = argv[++i];
        else if (argument == "--expectations" && hasValue)
            options.expectationsPath = argv[++i];
        else if (argument == "--unsupported-features" && hasValue)
            options.unsupportedFeaturesPath = argv[++i];
        else if (argument == "--known-failures" && hasValue)
            options.knownFailuresPath = argv[++i];
        else if (argument == "--jobs" && hasValue)
            options.pool.workers = static_cast<unsigned>(std::max(1, atoi(argv[++i])));
        else if (argument == "--timeout" && hasValue)
            options.pool.timeoutSeconds = std::max(0.1, atof(argv[++i]));
        else if (argument == "--tests-per-worker" && hasValue)
            options.pool.piecesPerWorker = static_cast<size_t>(std::max(1, atoi(argv[++i])));
        else if (argument == "--memory-limit" && hasValue)
            options.pool.memoryLimitMiB = static_cast<size_t>(std::max(0, atoi(argv[++i])));
        else if (argument == "--write-expectations")
            options.writeExpectations = true;
        else if (argument == "--verbose")
            options.verbose = true;
        else if (argument == "--test-hooks")
            options.testHooks = true;
        else if (!argument.empty() && argument[0] == '-')
            return false;
        else
            options.paths.push_back(argument);
    }
    if (options.paths.empty())
        options.paths.push_back(".");
    return !options.suite.empty() && (!options.writeExpectations || !options.expectationsPath.empty());
}

// Why the test is not run, or empty.
std::string skipReason(const Test262Metadata& metadata, const std::set<std::string>& unsupportedFeatures)
{
    for (const std::string& feature : metadata.features) {
        if (unsupportedFeatures.count(feature))
            return "feature " + feature;
    }
    return std::string();
}

// The modes a test runs in: false sloppy, true strict.
std::vector<bool> modesOf(const Test262Metadata& metadata)
{
    // Module code is strict of itself.
    if (metadata.hasFlag("module"))
        return { true };
    if (metadata.hasFlag("raw") || metadata.hasFlag("noStrict"))
        return { false };
    if (metadata.hasFlag("onlyStrict"))
        return { true };
    return { false, true };
}

std::string shellQuote(const std::string& text)
{
    if (text.find_first_of(" \t'\"\\$") == std::string::npos)
        return text;
    std::string quoted = "'";
    for (char character : text) {
        if (character == '\'')
            quoted += "'\\''";
        else
            quoted += character;
    }
    return quoted + "'";
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!parseOptions(argc, argv, options))
        return usage(argv[0]);
    std::string testRoot = options.suite + "/test";
    if (!isDirectory(testRoot)) {
        printf("conformance suite not found: %s\n", options.suite.c_str());
        return 0;
    }
    auto startTime = std::chrono::steady_clock::now();

    std::set<std::string> unsupportedFeatures;
    if (!options.unsupportedFeaturesPath.empty()) {
        for (const std::string& feature : readList(options.unsupportedFeaturesPath))
            unsupportedFeatures.insert(feature);
    }
    std::vector<std::string> paths;
    for (const std::string& path : options.paths)
        collect(testRoot, path, paths);
    std::sort(paths.begin(), paths.end());
    paths.erase(std::unique(paths.begin(), paths.end()), paths.end());

    std::vector<TestCase> tests(paths.size());
    std::vector<size_t> toRun;
    for (size_t index = 0; index < paths.size(); index++) {
        TestCase& test = tests[index];
        test.path = paths[index];
        if (!KestroneTools::readFile(testRoot + "/" + test.path, test.text)) {
            test.detail = "cannot read the file";
            continue;
        }
        test.metadata = Test262Metadata::parse(test.text);
        std::string reason = skipReason(test.metadata, unsupportedFeatures);
        if (!reason.empty()) {
            test.status = Status::Skipped;
            test.detail = reason;
            continue;
        }
        toRun.push_back(index);
    }

    // The workers start the engine themselves: the collector must not have
    // started threads in the parent before it forks.
    if (GC_is_init_called()) {
        fprintf(stderr, "kestrone-test262: the collector started before the workers\n");
        return 2;
    }
    std::unique_ptr<Test262Executor> executor;
    std::string harness = options.suite + "/harness";
    WorkerPool pool(
        options.pool,
        [&] {
            auto* platform = new KestroneTools::MinimalPlatform;
            Kestrone::initializeKestrone(platform);
            executor.reset(new Test262Executor(harness, testRoot, options.testHooks, platform));
        },
        [&](size_t index) -> WorkResult {
            const TestCase& test = tests[index];
            for (bool strict : modesOf(test.metadata)) {
                Test262Executor::Outcome outcome = executor->run(test.path, test.text, test.metadata, strict);
                if (!outcome.passed)
                    return { false, std::string(strict ? "strict: " : "sloppy: ") + outcome.detail };
            }
            return { true, std::string() };
        });
    pool.run(toRun, [&](size_t index, const WorkResult& result) {
        tests[index].status = result.passed ? Status::Passed : Status::Failed;
        tests[index].detail = result.detail;
    });

    // Figures by top folder.
    struct Counts {
        size_t passed = 0, failed = 0, skipped = 0;
    };
    std::map<std::string, Counts> groups;
    std::map<std::string, size_t> skipReasons;
    Counts total;
    for (const TestCase& test : tests) {
        Counts& group = groups[groupOf(test.path)];
        switch (test.status) {
        case Status::Passed:
            group.passed++;
            total.passed++;
            break;
        case Status::Failed:
            group.failed++;
            total.failed++;
            if (options.verbose)
                printf("FAIL %s: %s\n", test.path.c_str(), test.detail.c_str());
            break;
        case Status::Skipped:
            group.skipped++;
            total.skipped++;
            skipReasons[test.detail.compare(0, 8, "feature ") ? test.detail : std::string("features")]++;
            break;
        }
    }
    for (const auto& group : groups) {
        printf("%-40s passed %6zu  failed %6zu  skipped %6zu\n", group.first.c_str(), group.second.passed,
            group.second.failed, group.second.skipped);
    }
    std::string skips;
    for (const auto& reason : skipReasons)
        skips += (skips.empty() ? "" : ", ") + reason.first + " " + std::to_string(reason.second);
    if (!skips.empty())
        printf("skipped: %s\n", skips.c_str());

    // Comparison with the expectations.
    int status = 0;
    if (!options.expectationsPath.empty()) {
        std::vector<std::string> listed = readList(options.expectationsPath);
        std::set<std::string> expected(listed.begin(), listed.end());
        std::map<std::string, const TestCase*> byPath;
        for (const TestCase& test : tests)
            byPath[test.path] = &test;
        size_t regressions = 0;
        for (const std::string& path : expected) {
            auto found = byPath.find(path);
            if (found == byPath.end() || found->second->status != Status::Failed)
                continue;
            printf("REGRESSION %s: %s\n", path.c_str(), found->second->detail.c_str());
            regressions++;
        }
        std::vector<std::string> newlyPassing;
        for (const TestCase& test : tests) {
            if (test.status == Status::Passed && !expected.count(test.path))
                newlyPassing.push_back(test.path);
        }
        const size_t shown = options.verbose ? newlyPassing.size() : std::min<size_t>(newlyPassing.size(), 20);
        for (size_t index = 0; index < shown; index++)
            printf("now passes: %s\n", newlyPassing[index].c_str());
        if (shown < newlyPassing.size())
            printf("... and %zu more now pass\n", newlyPassing.size() - shown);

        if (options.writeExpectations) {
            std::set<std::string> kept;
            for (const std::string& path : expected) {
                bool inRun = std::any_of(options.paths.begin(), options.paths.end(),
                    [&path](const std::string& folder) { return isUnder(path, folder); });
                if (!inRun)
                    kept.insert(path);
            }
            for (const TestCase& test : tests) {
                if (test.status == Status::Passed)
                    kept.insert(test.path);
            }
            // The comment lines at the top of the file stay.
            std::string header;
            {
                std::ifstream file(options.expectationsPath);
                std::string line;
                while (std::getline(file, line) && !line.empty() && line[0] == '#')
                    header += line + "\n";
            }
            std::ofstream file(options.expectationsPath, std::ios::trunc);
            file << header;
            for (const std::string& path : kept)
                file << path << "\n";
            printf("wrote %zu expected passes to %s\n", kept.size(), options.expectationsPath.c_str());
        } else if (!newlyPassing.empty() || regressions) {
            std::string command;
            for (int i = 0; i < argc; i++)
                command += (i ? " " : "") + shellQuote(argv[i]);
            printf("to refresh the expectations: %s --write-expectations\n", command.c_str());
        }
        if (regressions) {
            printf("%zu expected passes failed\n", regressions);
            status = 1;
        }
    }
    // Every failure explained by the known-failures file, or reported.
    if (!options.knownFailuresPath.empty()) {
        std::vector<KnownFailure> known = readKnownFailures(options.knownFailuresPath);
        std::map<std::string, size_t> byReason;
        size_t unexplained = 0;
        for (const TestCase& test : tests) {
            if (test.status != Status::Failed)
                continue;
            auto entry = std::find_if(known.begin(), known.end(),
                [&test](const KnownFailure& failure) {
                    if (!failure.path.empty() && failure.path.back() == '*')
                        return test.path.compare(0, failure.path.size() - 1, failure.path, 0, failure.path.size() - 1) == 0;
                    return isUnder(test.path, failure.path);
                });
            if (entry != known.end()) {
                byReason[entry->reason]++;
                continue;
            }
            printf("UNEXPLAINED %s: %s\n", test.path.c_str(), test.detail.c_str());
            unexplained++;
        }
        if (options.verbose) {
            for (const auto& reason : byReason)
                printf("known failures %5zu: %s\n", reason.second, reason.first.c_str());
        }
        if (unexplained) {
            printf("%zu failures the known-failures file does not explain: list them with their reason in %s\n",
                unexplained, options.knownFailuresPath.c_str());
            status = 1;
        }
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - startTime).count();
    printf("run time %.1f s with %u workers\n", seconds, options.pool.workers);
    printf("test262: %zu passed, %zu failed, %zu skipped\n", total.passed, total.failed, total.skipped);
    return status;
}
