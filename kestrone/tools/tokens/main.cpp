// kestrone-tokens: prints the JavaScript tokens of files with their kinds and
// positions; with --tree, their syntax trees as S-expressions; with --check,
// lexes every .js file under the given paths and reports the files that do not
// lex to their end; with --check-parse, parses them.
//
//   kestrone-tokens [--module] FILE...
//   kestrone-tokens --tree [--syntax-only] [--module] FILE...
//   kestrone-tokens --check [--expected-failures FILE] PATH...
//   kestrone-tokens --check-parse [--expected-failures FILE] PATH...
//
// In --check mode a file lexes as a module when its test262 metadata lists the
// module flag; a lexical error counts as a failure unless the metadata marks
// the file as a parse-phase negative test. Files named (by the end of their
// path) in the expected-failures file may fail. Exit status 1 when any other
// file fails.
//
// In --check-parse mode a file passes when it parses and its metadata does not
// mark it as a parse-phase negative test, or when it is refused and the
// metadata does. Files are parsed as sloppy and as strict code, as test262 runs
// them, unless their flags name one mode (onlyStrict, noStrict, raw, module).
// The expected-failures file
// must list exactly the files that fail: a listed file that passes is reported
// too, so that the list stays current. Every file is parsed with both builders,
// and a file on which they disagree fails; of an accepted file the code blocks
// are built and every function is parsed again on its own, as its first call
// would.
#include "KestroneMinimalPlatform.h"
#include "ReadFile.h"
#include "kestrone/KestronePublic.h"
#include "parser/ASTAllocator.h"
#include "parser/CodeBlockTree.h"
#include "parser/syntax/EsprimaError.h"
#include "parser/syntax/ParseDump.h"
#include "parser/syntax/TokenDump.h"
#include "runtime/Context.h"
#include "runtime/String.h"
#include "runtime/StringConversions.h"
#include "kestrone/ThreadLocal.h"
#include "runtime/VMInstance.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using KestroneTools::readFile;

void collectFiles(const std::string& path, std::vector<std::string>& files)
{
    struct stat status;
    if (stat(path.c_str(), &status) != 0)
        return;
    if (!S_ISDIR(status.st_mode)) {
        files.push_back(path);
        return;
    }
    DIR* directory = opendir(path.c_str());
    if (!directory)
        return;
    std::vector<std::string> entries;
    while (dirent* entry = readdir(directory)) {
        if (entry->d_name[0] != '.')
            entries.push_back(entry->d_name);
    }
    closedir(directory);
    std::sort(entries.begin(), entries.end());
    for (const std::string& name : entries) {
        std::string child = path + "/" + name;
        struct stat childStatus;
        if (stat(child.c_str(), &childStatus) != 0)
            continue;
        if (S_ISDIR(childStatus.st_mode))
            collectFiles(child, files);
        else if (name.size() > 3 && name.compare(name.size() - 3, 3, ".js") == 0 && name.find("_FIXTURE") == std::string::npos)
            files.push_back(child);
    }
}

std::string metadata(const std::string& contents)
{
    size_t begin = contents.find("/*---");
    size_t end = begin == std::string::npos ? begin : contents.find("---*/", begin);
    return end == std::string::npos ? std::string() : contents.substr(begin, end - begin);
}

bool isParseNegative(const std::string& meta)
{
    size_t negative = meta.find("negative:");
    return negative != std::string::npos && meta.find("phase: parse", negative) != std::string::npos;
}

bool hasFlag(const std::string& meta, const char* flag)
{
    size_t flags = meta.find("flags:");
    if (flags == std::string::npos)
        return false;
    size_t lineEnd = meta.find('\n', flags);
    return meta.substr(flags, lineEnd - flags).find(flag) != std::string::npos;
}

bool isModuleTest(const std::string& meta)
{
    return hasFlag(meta, "module");
}

// Lexes `contents`; an error's message goes to `error`.
bool lex(Kestrone::Context& context, const std::string& contents, bool isModule, std::vector<Kestrone::DumpedToken>* tokens,
    std::string& error)
{
    Kestrone::String* source = Kestrone::String::fromUTF8(contents.data(), contents.size());
    try {
        std::vector<Kestrone::DumpedToken> result = Kestrone::dumpTokens(&context, source, isModule);
        if (tokens)
            *tokens = std::move(result);
        return true;
    } catch (Kestrone::esprima::Error* thrown) {
        error = thrown->message->toUTF8StdString() + " (index " + std::to_string(thrown->index) + ", column "
            + std::to_string(thrown->column) + ")";
        Kestrone::esprima::Error::release(thrown);
        return false;
    }
}

bool endsWith(const std::string& text, const std::string& suffix)
{
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::vector<std::string> readExpectedFailures(const std::string& path)
{
    std::vector<std::string> entries;
    std::string contents;
    if (path.empty() || !readFile(path, contents))
        return entries;
    std::istringstream lines(contents);
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.empty() && line[0] != '#')
            entries.push_back(line);
    }
    return entries;
}

std::vector<std::string> collectAllFiles(const std::vector<std::string>& paths)
{
    std::vector<std::string> files;
    for (const std::string& path : paths)
        collectFiles(path, files);
    return files;
}

// Whether the file is named, by the end of its path, in the list.
bool isListed(const std::vector<std::string>& list, const std::string& file)
{
    return std::any_of(list.begin(), list.end(), [&file](const std::string& entry) { return endsWith(file, entry); });
}

// Reports errors a run forgot to release; true when there are none.
bool allErrorsReleased()
{
    size_t unreleased = Kestrone::esprima::Error::unreleasedCount();
    if (unreleased)
        printf("FAIL %zu errors were never released\n", unreleased);
    return !unreleased;
}

int check(Kestrone::Context& context, const std::vector<std::string>& paths, const std::vector<std::string>& expected)
{
    std::vector<std::string> files = collectAllFiles(paths);
    size_t lexed = 0;
    size_t expectedErrors = 0;
    size_t failures = 0;
    size_t knownFailures = 0;
    for (const std::string& file : files) {
        std::string contents;
        if (!readFile(file, contents)) {
            printf("FAIL %s: cannot read\n", file.c_str());
            failures++;
            continue;
        }
        std::string meta = metadata(contents);
        std::string error;
        if (lex(context, contents, isModuleTest(meta), nullptr, error)) {
            lexed++;
        } else if (isParseNegative(meta)) {
            expectedErrors++;
        } else if (isListed(expected, file)) {
            knownFailures++;
        } else {
            printf("FAIL %s: %s\n", file.c_str(), error.c_str());
            failures++;
        }
    }
    printf("%zu files: %zu lexed to the end, %zu refused as parse-negative tests expect, %zu known failures, %zu failed\n",
        files.size(), lexed, expectedErrors, knownFailures, failures);
    return allErrorsReleased() && !failures ? 0 : 1;
}

void parseFunctionsAgain(Kestrone::Context& context, Kestrone::String* source, Kestrone::CodeBlockInfo* codeBlock,
    std::string& error)
{
    for (Kestrone::CodeBlockInfo* child : codeBlock->children) {
        if (!error.empty())
            return;
        GC_disable();
        try {
            Kestrone::parseSingleFunction(&context, source, child);
        } catch (Kestrone::esprima::Error* thrown) {
            error = "the function at " + std::to_string(child->startIndex)
                + " fails to parse again: " + thrown->message->toUTF8StdString();
            Kestrone::esprima::Error::release(thrown);
        }
        Kestrone::ThreadLocal::astAllocator().reset();
        GC_enable();
        parseFunctionsAgain(context, source, child, error);
    }
}

// Builds the script's code blocks and parses each function again; the first
// error, or the empty string.
std::string parseFunctionsAgain(Kestrone::Context& context, Kestrone::String* source, bool isModule)
{
    Kestrone::CodeBlockParseResult result = Kestrone::parseScriptCodeBlocks(&context, source, isModule);
    if (!result.codeBlock)
        return "its code blocks fail: " + result.errorMessage->toUTF8StdString();
    std::string error;
    parseFunctionsAgain(context, source, result.codeBlock, error);
    return error;
}

// Parses one test262 file in one mode with both builders; on failure says why.
bool parsesAsExpected(Kestrone::Context& context, const std::string& contents, const std::string& meta, bool strict,
    std::string& failure)
{
    bool isModule = isModuleTest(meta);
    std::string text = strict && !isModule ? "\"use strict\";\n" + contents : contents;
    Kestrone::String* source = Kestrone::String::fromUTF8(text.data(), text.size());
    Kestrone::ParseOutcome outcome = Kestrone::parseForDump(&context, source, isModule, Kestrone::ParseBuilder::Tree);
    // The syntax-only builder must decide exactly as the tree builder.
    Kestrone::ParseOutcome syntaxOnly = Kestrone::parseForDump(&context, source, isModule, Kestrone::ParseBuilder::SyntaxOnly);
    const char* mode = isModule ? "module" : strict ? "strict" : "sloppy";
    if (syntaxOnly.succeeded != outcome.succeeded || syntaxOnly.message != outcome.message
        || syntaxOnly.index != outcome.index) {
        failure = std::string(mode) + ": the builders disagree: "
            + (outcome.succeeded ? "parsed" : Kestrone::formatParseError(outcome)) + " / "
            + (syntaxOnly.succeeded ? "parsed" : Kestrone::formatParseError(syntaxOnly));
        return false;
    }
    if (outcome.succeeded && !isParseNegative(meta)) {
        // Lazy compilation: every function of the script parses again on
        // its own, its nested functions jumped over.
        std::string error = parseFunctionsAgain(context, source, isModule);
        if (!error.empty()) {
            failure = std::string(mode) + ": " + error;
            return false;
        }
    }
    if (outcome.succeeded != isParseNegative(meta))
        return true;
    failure = std::string(mode) + ": "
        + (outcome.succeeded ? "parsed, but a parse error was expected" : Kestrone::formatParseError(outcome));
    return false;
}

int checkParse(Kestrone::Context& context, const std::vector<std::string>& paths, const std::vector<std::string>& expected)
{
    std::vector<std::string> files = collectAllFiles(paths);
    size_t run = 0;
    size_t passed = 0;
    size_t knownFailures = 0;
    size_t failures = 0;
    size_t stale = 0;
    for (const std::string& file : files) {
        std::string contents;
        if (!readFile(file, contents)) {
            printf("FAIL %s: cannot read\n", file.c_str());
            failures++;
            continue;
        }
        run++;
        std::string meta = metadata(contents);
        // As test262 runs them: sloppy and strict, unless the flags name one.
        bool sloppyOnly = hasFlag(meta, "noStrict") || hasFlag(meta, "raw") || isModuleTest(meta);
        bool strictOnly = hasFlag(meta, "onlyStrict");
        std::string failure;
        bool passes = (strictOnly || parsesAsExpected(context, contents, meta, false, failure))
            && (sloppyOnly || parsesAsExpected(context, contents, meta, true, failure));
        bool isExpected = isListed(expected, file);
        if (passes && !isExpected) {
            passed++;
        } else if (passes) {
            printf("NOW PASSES %s\n", file.c_str());
            stale++;
        } else if (isExpected) {
            knownFailures++;
        } else {
            printf("FAIL %s: %s\n", file.c_str(), failure.c_str());
            failures++;
        }
    }
    printf("%zu files parsed: %zu passed, %zu known failures, %zu failed, %zu listed but passing\n", run, passed,
        knownFailures, failures, stale);
    return allErrorsReleased() && !failures && !stale ? 0 : 1;
}

// Runs `print` on the source of every readable file; 1 when a file cannot be
// read or `print` reports a failure.
template<typename Print>
int eachSource(const std::vector<std::string>& files, Print print)
{
    int status = 0;
    for (const std::string& file : files) {
        std::string contents;
        if (!readFile(file, contents)) {
            fprintf(stderr, "kestrone-tokens: cannot read %s\n", file.c_str());
            status = 2;
            continue;
        }
        if (!print(Kestrone::String::fromUTF8(contents.data(), contents.size())))
            status = 1;
    }
    return status;
}

int dumpTrees(Kestrone::Context& context, const std::vector<std::string>& files, bool isModule, bool syntaxOnly)
{
    return eachSource(files, [&](Kestrone::String* source) {
        Kestrone::ParseOutcome outcome = Kestrone::parseForDump(&context, source, isModule,
            syntaxOnly ? Kestrone::ParseBuilder::SyntaxOnly : Kestrone::ParseBuilder::Tree);
        if (!outcome.succeeded) {
            printf("error: %s\n", Kestrone::formatParseError(outcome).c_str());
            return false;
        }
        printf("%s\n", syntaxOnly ? "ok" : outcome.tree.c_str());
        return true;
    });
}

// Every function's code block with where its names live.
int dumpCodeBlocks(Kestrone::Context& context, const std::vector<std::string>& files, bool isModule)
{
    return eachSource(files, [&](Kestrone::String* source) {
        Kestrone::CodeBlockParseResult result = Kestrone::parseScriptCodeBlocks(&context, source, isModule);
        if (!result.codeBlock) {
            printf("error: %s\n", result.errorMessage->toUTF8StdString().c_str());
            return false;
        }
        printf("%s", Kestrone::dumpCodeBlockTree(result.codeBlock).c_str());
        return true;
    });
}

int dump(Kestrone::Context& context, const std::vector<std::string>& files, bool isModule)
{
    int status = 0;
    for (const std::string& file : files) {
        std::string contents;
        if (!readFile(file, contents)) {
            fprintf(stderr, "kestrone-tokens: cannot read %s\n", file.c_str());
            status = 2;
            continue;
        }
        if (files.size() > 1)
            printf("# %s\n", file.c_str());
        std::vector<Kestrone::DumpedToken> tokens;
        std::string error;
        bool ok = lex(context, contents, isModule, &tokens, error);
        for (const Kestrone::DumpedToken& token : tokens)
            printf("%s\n", Kestrone::formatDumpedToken(token).c_str());
        if (!ok) {
            printf("error: %s\n", error.c_str());
            status = 1;
        }
    }
    return status;
}

} // namespace

int main(int argc, char** argv)
{
    bool checkMode = false;
    bool checkParseMode = false;
    bool treeMode = false;
    bool codeBlockMode = false;
    bool syntaxOnly = false;
    bool isModule = false;
    std::string expectedFailures;
    std::vector<std::string> paths;
    for (int i = 1; i < argc; i++) {
        if (!strcmp(argv[i], "--expected-failures") && i + 1 < argc)
            expectedFailures = argv[++i];
        else if (!strcmp(argv[i], "--check"))
            checkMode = true;
        else if (!strcmp(argv[i], "--check-parse"))
            checkParseMode = true;
        else if (!strcmp(argv[i], "--tree"))
            treeMode = true;
        else if (!strcmp(argv[i], "--code-blocks"))
            codeBlockMode = true;
        else if (!strcmp(argv[i], "--syntax-only"))
            syntaxOnly = true;
        else if (!strcmp(argv[i], "--module"))
            isModule = true;
        else
            paths.push_back(argv[i]);
    }
    if (paths.empty()) {
        fprintf(stderr,
            "usage: kestrone-tokens [--module] FILE...\n"
            "       kestrone-tokens --tree [--syntax-only] [--module] FILE...\n"
            "       kestrone-tokens --code-blocks [--module] FILE...\n"
            "       kestrone-tokens --check [--expected-failures FILE] PATH...\n"
            "       kestrone-tokens --check-parse [--expected-failures FILE] PATH...\n");
        return 2;
    }
    Kestrone::initializeKestrone(new KestroneTools::MinimalPlatform);
    int status;
    {
        Kestrone::VMInstance* vm = Kestrone::VMInstance::create();
        Kestrone::Context context(vm);
        if (checkParseMode)
            status = checkParse(context, paths, readExpectedFailures(expectedFailures));
        else if (checkMode)
            status = check(context, paths, readExpectedFailures(expectedFailures));
        else if (treeMode)
            status = dumpTrees(context, paths, isModule, syntaxOnly);
        else if (codeBlockMode)
            status = dumpCodeBlocks(context, paths, isModule);
        else
            status = dump(context, paths, isModule);
    }
    Kestrone::finalizeKestrone();
    return status;
}
