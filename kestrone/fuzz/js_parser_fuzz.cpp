// Parses the input as a script and as a module into code blocks, then parses
// every function of an accepted input again on its own. No input may crash
// the parser; a syntax error is an ordinary outcome. Two invariants abort
// the run: the tree-building and the syntax-only builders decide alike, and
// a function of an accepted script parses again without error. Running out
// of native stack is exempt from both: the builders' frames differ in size,
// so one may reach the limit where the other does not.
#include "KestroneFuzzSupport.h"
#include "parser/ASTAllocator.h"
#include "parser/CodeBlockTree.h"
#include "parser/syntax/EsprimaError.h"
#include "parser/syntax/ParseDump.h"
#include "runtime/String.h"
#include "kestrone/ThreadLocal.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <gc.h>
#include <string>

namespace {

bool isRecursionLimit(const std::string& message)
{
    return message.find("too many recursion in script") != std::string::npos;
}

// Parses every function below `codeBlock` again, at most `budget` of them.
void parseFunctionsAgain(Kestrone::Context* shared, Kestrone::String* source, Kestrone::CodeBlockInfo* codeBlock,
    size_t& budget)
{
    for (Kestrone::CodeBlockInfo* child : codeBlock->children) {
        if (!budget)
            return;
        budget--;
        GC_disable();
        try {
            Kestrone::parseSingleFunction(shared, source, child);
        } catch (Kestrone::esprima::Error* thrown) {
            if (isRecursionLimit(thrown->message->toUTF8StdString())) {
                Kestrone::ThreadLocal::astAllocator().reset();
                GC_enable();
                continue;
            }
            fprintf(stderr, "a function of an accepted script failed to parse again: %s\n",
                thrown->message->toUTF8StdString().c_str());
            abort();
        }
        Kestrone::ThreadLocal::astAllocator().reset();
        GC_enable();
        parseFunctionsAgain(shared, source, child, budget);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Kestrone::Context* shared = VexaFuzz::kestroneContext();
    Kestrone::String* source = Kestrone::String::fromUTF8(reinterpret_cast<const char*>(data), size);
    for (bool isModule : { false, true }) {
        Kestrone::ParseOutcome tree = Kestrone::parseForDump(shared, source, isModule, Kestrone::ParseBuilder::Tree);
        Kestrone::ParseOutcome syntaxOnly = Kestrone::parseForDump(shared, source, isModule, Kestrone::ParseBuilder::SyntaxOnly);
        bool deep = isRecursionLimit(tree.message) || isRecursionLimit(syntaxOnly.message);
        if (!deep && (tree.succeeded != syntaxOnly.succeeded || tree.message != syntaxOnly.message || tree.index != syntaxOnly.index)) {
            fprintf(stderr, "the builders disagree: %s / %s\n", tree.message.c_str(), syntaxOnly.message.c_str());
            abort();
        }
        Kestrone::CodeBlockParseResult result = Kestrone::parseScriptCodeBlocks(shared, source, isModule);
        if (result.codeBlock) {
            size_t budget = 64;
            parseFunctionsAgain(shared, source, result.codeBlock, budget);
        }
    }
    return 0;
}
