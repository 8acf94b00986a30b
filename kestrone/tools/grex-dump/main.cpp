// grex-dump PATTERN [FLAGS]: compiles a regular expression (the pattern as
// UTF-8 text, the flags as in a literal) and prints the error code, then,
// when it compiled, the pattern tree with its layout fields and every class
// with its members as hexadecimal runs, and the byte code it compiles to.
#include "KestroneMinimalPlatform.h"
#include "grex/GrexByteCodeDump.h"
#include "grex/GrexByteCompiler.h"
#include "grex/GrexCompiledPattern.h"
#include "grex/GrexPattern.h"
#include "grex/GrexPatternDump.h"
#include "grex/GrexSyntaxChecker.h"
#include "kestrone/KestronePublic.h"
#include "kestrone/ThreadLocal.h"
#include "runtime/String.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <optional>

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 3 || !strcmp(argv[1], "--help")) {
        fprintf(stderr, "usage: grex-dump PATTERN [FLAGS]\n");
        return 2;
    }
    Kestrone::initializeKestrone(new KestroneTools::MinimalPlatform);
    const char* flagsText = argc == 3 ? argv[2] : "";
    std::optional<uint8_t> flags
        = RUZ::Grex::flagsFromString(Kestrone::String::fromUTF8(flagsText, strlen(flagsText)));
    if (!flags) {
        printf("code %u\n", unsigned(RUZ::Grex::ErrorCode::InvalidFlags));
        return 1;
    }
    Kestrone::String* source = Kestrone::String::fromUTF8(argv[1], strlen(argv[1]));
    RUZ::Grex::ErrorCode error = RUZ::Grex::ErrorCode::NoError;
    RUZ::Grex::GrexPattern* pattern;
    try {
        pattern = RUZ::Grex::GrexPattern::create(source, *flags, error);
    } catch (const std::bad_alloc&) {
        printf("out of memory\n");
        return 1;
    }
    printf("code %u\n", unsigned(error));
    if (error != RUZ::Grex::ErrorCode::NoError) {
        printf("%s\n", RUZ::Grex::errorMessage(error));
        return 1;
    }
    fputs(RUZ::Grex::dumpPattern(*pattern).c_str(), stdout);
    RUZ::Grex::CompiledPattern* compiled;
    try {
        compiled = RUZ::Grex::byteCompile(*pattern, Kestrone::ThreadLocal::regExpMemoryRegion(), error);
    } catch (const std::bad_alloc&) {
        printf("out of memory\n");
        return 1;
    }
    if (!compiled) {
        printf("byte code: code %u\n%s\n", unsigned(error), RUZ::Grex::errorMessage(error));
        return 1;
    }
    printf("byte code:\n");
    fputs(RUZ::Grex::dumpCompiledPattern(*compiled).c_str(), stdout);
    return 0;
}
