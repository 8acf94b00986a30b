// A fixture with a fresh VM and realm for the lexer and parser tests, and
// helpers that lex a whole text or catch the error it raises.
#pragma once

#include "parser/syntax/EsprimaError.h"
#include "parser/syntax/TokenDump.h"
#include "runtime/Context.h"
#include "runtime/String.h"
#include "runtime/StringConversions.h"
#include "runtime/VMInstance.h"

#include <gc.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace KestroneTest {

struct CaughtError {
    bool thrown = false;
    std::string message;
    std::string description;
    int64_t index = 0;
    int64_t line = 0;
    int64_t column = 0;
    int errorCode = 0;
};

class ParserTest : public ::testing::Test {
protected:
    ParserTest()
        : vm(Kestrone::VMInstance::create())
        , context(vm)
    {
        // gtest keeps fixtures in the process heap, which the collector does
        // not scan: make the VM pointer a root for the test's lifetime.
        GC_add_roots(&vm, &vm + 1);
    }
    ~ParserTest() override { GC_remove_roots(&vm, &vm + 1); }

    // ASCII text gets 8-bit storage, any other UTF-8 text 16-bit storage.
    static Kestrone::String* source(const std::string& text) { return Kestrone::String::fromUTF8(text.data(), text.size()); }
    static Kestrone::String* source16(const std::u16string& text)
    {
        return Kestrone::String::createUTF16(text.data(), text.size());
    }

    // Copies an error's fields and releases it.
    static CaughtError take(Kestrone::esprima::Error* error)
    {
        CaughtError caught;
        caught.thrown = true;
        caught.message = error->message->toUTF8StdString();
        caught.description = error->description->toUTF8StdString();
        caught.index = error->index;
        caught.line = error->lineNumber;
        caught.column = error->column;
        caught.errorCode = error->errorCode;
        Kestrone::esprima::Error::release(error);
        return caught;
    }

    std::vector<Kestrone::DumpedToken> tokens(Kestrone::String* text, bool isModule = false)
    {
        return Kestrone::dumpTokens(&context, text, isModule);
    }

    // "Type text" of every token but the end, joined by " | ".
    std::string summary(Kestrone::String* text, bool isModule = false)
    {
        std::string result;
        for (const Kestrone::DumpedToken& token : tokens(text, isModule)) {
            if (token.type == Kestrone::KestroneLexer::EndOfSource)
                break;
            if (!result.empty())
                result += " | ";
            result += std::string(Kestrone::tokenTypeName(token.type)) + " " + token.text;
        }
        return result;
    }
    std::string summary(const std::string& text, bool isModule = false) { return summary(source(text), isModule); }

    CaughtError lexError(Kestrone::String* text, bool isModule = false)
    {
        try {
            tokens(text, isModule);
        } catch (Kestrone::esprima::Error* error) {
            return take(error);
        }
        return CaughtError();
    }
    CaughtError lexError(const std::string& text, bool isModule = false) { return lexError(source(text), isModule); }

    Kestrone::VMInstance* vm;
    Kestrone::Context context;
};

} // namespace KestroneTest
