// css-tokens: prints the CSS tokens of a text, one per line, for tests and
// debugging.
//
//   css-tokens FILE        tokens of a file ("-" or nothing: standard input)
//   css-tokens -e TEXT     tokens of TEXT
//   css-tokens -d TEXT     parses TEXT as a declaration list (a style
//                          attribute) and prints it back as cssText
//   css-tokens -D FILE     the same for the text of a file ("-": standard input)
//   css-tokens -p NAMES TEXT
//                          parses TEXT as a style attribute and prints
//                          getPropertyValue of each property of NAMES
//                          (separated by commas), one "name: value" a line
//   css-tokens -s TEXT     parses TEXT as a style sheet and prints its rule
//                          tree, one top-level rule's cssText per line
//   css-tokens -S FILE     the same for the text of a file ("-": standard input)
//   css-tokens -q TEXT     parses TEXT as a selector list and prints each
//                          complex selector with its specificity (or
//                          "invalid")
//
// Each line: the token type, then for tokens with text the text in double
// quotes (escaping quotes, backslashes and control characters), then for
// numeric tokens the number, the unit id and "non-integer" when the number
// has a fraction.
#include "core/css/om/CSSStyleDeclaration.h"
#include "core/css/om/CSSStyleSheet.h"
#include "core/css/parser/CSSParser.h"
#include "core/css/tokenizer/CSSUnits.h"
#include "platform/text/String.h"

#include "ReadFile.h"

#include <gc.h>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <iterator>
#include <string>

using namespace Quendril;

namespace {

const char* typeName(CSSToken::Type type)
{
    switch (type) {
    case CSSToken::EndOfInputToken:
        return "end-of-input";
    case CSSToken::WhitespaceToken:
        return "whitespace";
    case CSSToken::StringToken:
        return "string";
    case CSSToken::CommentToken:
        return "comment";
    case CSSToken::NumberToken:
        return "number";
    case CSSToken::IdentToken:
        return "ident";
    case CSSToken::FunctionToken:
        return "function";
    case CSSToken::AtKeywordToken:
        return "at-keyword";
    case CSSToken::IncludeMatchToken:
        return "include-match";
    case CSSToken::DashMatchToken:
        return "dash-match";
    case CSSToken::PrefixMatchToken:
        return "prefix-match";
    case CSSToken::SuffixMatchToken:
        return "suffix-match";
    case CSSToken::SubstringMatchToken:
        return "substring-match";
    case CSSToken::DelimiterToken:
        return "delimiter";
    case CSSToken::DimensionToken:
        return "dimension";
    case CSSToken::PercentageToken:
        return "percentage";
    case CSSToken::CommentDelimiterToken:
        return "comment-delimiter";
    }
    return "unknown";
}

std::string quoted(const std::string& utf8)
{
    std::string out = "\"";
    for (unsigned char c : utf8) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7f) {
            char escape[8];
            std::snprintf(escape, sizeof(escape), "\\x%02x", c);
            out += escape;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

int usage()
{
    std::fprintf(stderr,
        "usage: css-tokens [FILE | -] | css-tokens -e TEXT | css-tokens -d TEXT | css-tokens -D FILE\n"
        "       css-tokens -p NAMES TEXT\n"
        "       css-tokens -s TEXT | css-tokens -S FILE | css-tokens -q TEXT\n");
    return 2;
}

bool readFile(const char* path, std::string& text)
{
    if (!std::strcmp(path, "-")) {
        text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
        return true;
    }
    // A directory opens but cannot be read: refused like a missing file.
    if (!KestroneTools::readFile(path, text)) {
        std::fprintf(stderr, "css-tokens: cannot read %s\n", path);
        return false;
    }
    return true;
}

int printDeclarations(const std::string& text)
{
    GC_set_all_interior_pointers(0);
    GC_INIT();
    CSSStyleDeclaration* declaration = CSSStyleDeclaration::create(nullptr);
    {
        CSSParser parser(nullptr);
        parser.parseDeclarationList(String::fromUTF8(text.data(), text.size()), declaration);
    }
    std::printf("%s\n", declaration->cssText()->toUTF8String().c_str());
    return 0;
}

int printPropertyValues(const std::string& names, const std::string& text)
{
    GC_set_all_interior_pointers(0);
    GC_INIT();
    CSSStyleDeclaration* declaration = InlineCSSStyleDeclaration::create(nullptr);
    {
        CSSParser parser(nullptr);
        parser.parseDeclarationList(String::fromUTF8(text.data(), text.size()), declaration);
    }
    size_t start = 0;
    while (start <= names.size()) {
        size_t comma = names.find(',', start);
        if (comma == std::string::npos)
            comma = names.size();
        std::string name = names.substr(start, comma - start);
        String* value = declaration->getPropertyValue(String::fromUTF8(name.data(), name.size()));
        std::printf("%s: %s\n", name.c_str(), value ? value->toUTF8String().c_str() : "");
        start = comma + 1;
    }
    return 0;
}

int printStyleSheet(const std::string& text)
{
    GC_set_all_interior_pointers(0);
    GC_INIT();
    CSSStyleSheet* sheet = new CSSStyleSheet(nullptr, String::fromUTF8(text.data(), text.size()));
    sheet->parseIfNeeded();
    std::printf("%s", sheet->rulesText()->toUTF8String().c_str());
    return 0;
}

int printSelectors(const std::string& text)
{
    GC_set_all_interior_pointers(0);
    GC_INIT();
    CSSParser parser(nullptr);
    CSSTokenRef first(parser.startTokenizer(String::fromUTF8(text.data(), text.size())));
    CSSSelectorVector selectors;
    bool ok;
    parser.parseSelectorList(selectors, ok);
    if (!ok || parser.currentToken()->type() != CSSToken::EndOfInputToken) {
        std::printf("invalid\n");
        return 0;
    }
    for (CSSSelectorList* selector : selectors)
        std::printf("%s specificity=0x%06x\n", selector->selectorText()->toUTF8String().c_str(), selector->specificity());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    std::string text;
    if (argc == 3 && !std::strcmp(argv[1], "-d"))
        return printDeclarations(argv[2]);
    if (argc == 3 && !std::strcmp(argv[1], "-D")) {
        if (!readFile(argv[2], text))
            return 1;
        return printDeclarations(text);
    }
    if (argc == 4 && !std::strcmp(argv[1], "-p"))
        return printPropertyValues(argv[2], argv[3]);
    if (argc == 3 && !std::strcmp(argv[1], "-s"))
        return printStyleSheet(argv[2]);
    if (argc == 3 && !std::strcmp(argv[1], "-S")) {
        if (!readFile(argv[2], text))
            return 1;
        return printStyleSheet(text);
    }
    if (argc == 3 && !std::strcmp(argv[1], "-q"))
        return printSelectors(argv[2]);
    if (argc == 3 && !std::strcmp(argv[1], "-e")) {
        text = argv[2];
    } else if (argc == 1 || (argc == 2 && !std::strcmp(argv[1], "-"))) {
        text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    } else if (argc == 2 && argv[1][0] != '-') {
        if (!readFile(argv[1], text))
            return 1;
    } else {
        return usage();
    }

    // The engine keeps pointers to the start of collected blocks only.
    GC_set_all_interior_pointers(0);
    GC_INIT();

    CSSParser parser(nullptr);
    CSSTokenRef token(parser.startTokenizer(String::fromUTF8(text.data(), text.size())));
    while (true) {
        std::string line = typeName(token->type());
        if (token->hasText())
            line += " " + quoted(token->text().toString()->toUTF8String());
        CSSToken::Type type = token->type();
        if (type == CSSToken::NumberToken || type == CSSToken::DimensionToken || type == CSSToken::PercentageToken) {
            char number[64];
            std::snprintf(number, sizeof(number), " value=%g unit=%u", static_cast<double>(token->number()),
                static_cast<unsigned>(token->unit()));
            line += number;
            if (token->unit())
                line += std::string("(") + cssUnitName(token->unit()) + ")";
            if (token->isNonInteger())
                line += " non-integer";
        }
        std::printf("%s\n", line.c_str());
        if (type == CSSToken::EndOfInputToken)
            break;
        token = CSSTokenRef(parser.nextToken(false, false, false));
    }
    return 0;
}
