// The check of regular-expression literals while a script is read: literals
// of 512 KiB and 1 MiB (plain text, nested named groups, bars between groups
// of one name, classes and class sets) against lexing a string literal of the
// same length. Doubling the length should at most double the time.
#include "KestroneBenchSupport.h"
#include "parser/syntax/EsprimaError.h"
#include "parser/syntax/Lexer.h"
#include "runtime/Context.h"
#include "runtime/String.h"
#include "runtime/VMInstance.h"

#include <benchmark/benchmark.h>
#include <string>

namespace {

using namespace Kestrone;

enum LiteralKind { PlainText, NestedNamedGroups, BarsBetweenNames, Classes, ClassSets };

// A literal's body of at most length units, closed where its kind needs it.
std::string literalBody(LiteralKind kind, size_t length)
{
    std::string body;
    switch (kind) {
    case PlainText:
        while (body.size() < length)
            body += "abcdefgh";
        break;
    case NestedNamedGroups: {
        size_t count = 0;
        while (body.size() + count + 12 < length)
            body += "(?<n" + std::to_string(count++) + ">";
        body.append(count, ')');
        break;
    }
    case BarsBetweenNames:
        while (body.size() < length)
            body += "(?<a>x)|";
        body += "y";
        break;
    case Classes:
        while (body.size() < length)
            body += "[a-z\\d_]";
        break;
    case ClassSets:
        while (body.size() < length)
            body += "[\\w--[a\\d]]";
        break;
    }
    body.resize(std::min(body.size(), size_t(1) << 20));
    return body;
}

// Reads the one literal that makes up the source, as the parser asks for it.
void lexAll(Context& context, String* source)
{
    KestroneLexer lexer(&context, nullptr, source, false);
    KestroneLexer::Token token;
    if (source->charAt(0) == '/')
        lexer.readRegularExpression(token);
    else
        lexer.readToken(token);
    benchmark::DoNotOptimize(token.type);
}

void runLexer(benchmark::State& state, const std::string& text)
{
    Context context(VexaBench::kestroneEngine().vm);
    String* source = String::fromASCII(text.data(), text.size());
    try {
        for (auto _ : state)
            lexAll(context, source);
    } catch (esprima::Error* error) {
        state.SkipWithError(error->message->toUTF8StdString().c_str());
        esprima::Error::release(error);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}

void BM_RegExpLiteral(benchmark::State& state)
{
    LiteralKind kind = static_cast<LiteralKind>(state.range(0));
    std::string body = literalBody(kind, size_t(state.range(1)));
    // Whole groups only, so that the text stays a valid literal.
    if (kind == NestedNamedGroups || kind == Classes || kind == ClassSets || kind == BarsBetweenNames)
        body = literalBody(kind, size_t(state.range(1)) - 16);
    runLexer(state, "/" + body + (kind == ClassSets ? "/v" : "/u"));
}
BENCHMARK(BM_RegExpLiteral)
    ->ArgsProduct({ { PlainText, NestedNamedGroups, BarsBetweenNames, Classes, ClassSets }, { 1 << 18, 1 << 19, 1 << 20 } })
    ->Unit(benchmark::kMillisecond);

void BM_StringLiteral(benchmark::State& state)
{
    runLexer(state, "'" + std::string(size_t(state.range(0)), 'a') + "'");
}
BENCHMARK(BM_StringLiteral)->Arg(1 << 19)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

} // namespace
