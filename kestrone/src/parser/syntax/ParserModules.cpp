// Import and export declarations of module code, and the module entries they
// record: the requested modules, the import entries and the export entries.
#include "parser/syntax/GrammarSupport.h"

#include "runtime/Context.h"
#include "runtime/StaticStrings.h"
#include "runtime/String.h"

namespace Kestrone {
namespace esprima {

namespace {

// Parses the import and export declarations that parseStatementListItem hands over in module code,
// and records what the module requests, binds and exports. Both entry points check the position
// first, and entries that need a specifier are made only after it and its optional assertion have
// been read. Names in braces go through parseModuleExportName, and names bound by an import must
// also pass checkImportBinding. Local names exported in braces are stored in exportedBindings and
// looked up by checkExportedBindings once the whole program has been read, because a declaration
// may follow its export.
bool isImportBindingWord(const L::Token& token)
{
    return token.type == L::Identifier && token.secondaryKeywordKind != L::AwaitKeyword && !token.isEscapedReservedWord();
}

} // namespace

// Module code is strict: a binding is an identifier that is no reserved
// word, not `await`, `eval` or `arguments`.
static AtomicString checkImportBinding(Parser& parser, const L::Token& token)
{
    // This test comes before the general one because isImportBindingWord refuses every keyword
    // token, which would hide the clearer strict-mode message. Both bounds are excluded from the
    // range.
    if (token.type == L::Keyword && token.kind > L::StrictModeReservedWordsStart && token.kind < L::StrictModeReservedWordsEnd)
        parser.throwUnexpectedToken(token, messages::strictReservedWord);
    if (!isImportBindingWord(token))
        parser.throwUnexpectedToken(token);
    parser.checkNotEscapedReservedWord(token);
    AtomicString name = parser.nameOf(token);
    if (isEvalOrArguments(parser.context, name))
        parser.throwUnexpectedToken(token, messages::strictVariableName);
    return name;
}

// Import and export declarations stand only at the top level of a module.
static void checkModulePosition(Parser& parser)
{
    // parseProgram stores the index of the top block in parameterBlockIndex, so a different
    // current index means a nested block: `{ import "m"; }` fails here. The other two tests cover
    // function bodies and scopes that belong to a function.
    if (parser.parserContext->inFunctionBody || parser.currentBlockIndex != parser.currentScope->parameterBlockIndex
        || parser.currentScope->functionKind != FunctionKind::None)
        parser.throwUnexpectedToken(parser.lookahead, "Unexpected token");
}

// Returns the name twice: as a node, and through `name` as the string for the module entries.
// Reserved words are accepted, so `default` passes; a caller that uses the name as a local binding
// must check the token itself.
template<typename Builder>
NODE Parser::parseModuleExportName(Builder& builder, AtomicString& name)
{
    L::Token token = lookahead;
    size_t start = sourceIndexOf(token.start);
    if (token.type == L::StringLiteral) {
        // A string name has to be well-formed Unicode, so one that holds a lone surrogate is
        // refused.
        String* value = token.stringValue(scanner);
        if (!value->isWellFormed())
            throwUnexpectedToken(token);
        nextToken();
        name = AtomicString(context, value);
        return builder.identifier(start, name);
    }
    if (!isIdentifierNameToken(token))
        throwUnexpectedToken(token);
    nextToken();
    name = nameOf(token);
    return builder.identifier(start, name);
}

// Sets `specifier` with either builder, because the callers record requests and entries even when
// no nodes are made. Only the returned literal depends on the builder.
template<typename Builder>
NODE Parser::parseModuleSpecifier(Builder& builder, String*& specifier)
{
    if (lookahead.type != L::StringLiteral)
        throwUnexpectedToken(lookahead, "Unexpected token");
    L::Token token;
    nextToken(&token);
    specifier = token.stringValue(scanner);
    if constexpr (Builder::buildsNodes)
        return builder.template make<LiteralNode>(sourceIndexOf(token.start), Value(specifier));
    else
        return builder.template make<LiteralNode>(0);
}

// Reads the optional clause after a specifier and leaves the lookahead behind it, or untouched
// when there is no clause. Callers run it before addModuleRequest, which needs the type, and
// before consumeSemicolon, since the clause belongs to the statement. An unknown key or value is
// an error and is not ignored.
ImportAssertionType Parser::parseImportAssertion()
{
    // `with { type: "json" }`, or the older `assert { ... }`, on the line of the specifier.
    bool isWith = matchKeyword(L::WithKeyword);
    bool isAssert = lookahead.type == L::Identifier && !lookahead.hasFlag(L::HasAllocatedValue)
        && lookahead.sourceText(scanner).equalsASCII("assert", 6);
    // `with` is a keyword and is taken even on a new line. `assert` is an ordinary identifier, so
    // after a line break it starts a statement of its own, such as a call `assert(x)` below an
    // import without a semicolon.
    if (!isWith && (!isAssert || hasLineTerminator))
        return ImportAssertionType::None;
    nextToken();
    expect(L::LeftBrace);
    // An empty clause `{}` is accepted and gives the same result as no clause.
    if (match(L::RightBrace)) {
        nextToken();
        return ImportAssertionType::None;
    }
    if (!(lookahead.type == L::Identifier && lookahead.sourceText(scanner).equalsASCII("type", 4)))
        throwError("Unsupported key in assertion");
    nextToken();
    expect(L::Colon);
    if (lookahead.type != L::StringLiteral)
        throwUnexpectedToken(lookahead);
    if (!lookahead.stringValue(scanner)->equalsASCII("json", 4))
        throwError("Unsupported value for 'type'");
    nextToken();
    // One pair with an optional trailing comma is all that fits: a second pair fails at the
    // closing brace.
    if (match(L::Comma))
        nextToken();
    expect(L::RightBrace);
    return ImportAssertionType::JSON;
}

// Imports ----------------------------------------------------------------------------------

template<typename Builder>
NODE Parser::parseImportDeclaration(Builder& builder)
{
    // The clause before `from` fills `bindings`; names are declared and entries made after the
    // specifier is known. `import d, { a as b } from "m"` collects (default, d) and (a, b), then
    // declares `d` and `b` and appends two entries that both carry "m".
    checkModulePosition(*this);
    size_t start = sourceIndexOf(lookahead.start);
    expectKeyword(L::ImportKeyword);
    StaticStrings& strings = context->staticStrings();
    AtomicString star = strings.singleCharString(static_cast<unsigned char>('*'));

    // importName is the name in the other module, localName the one declared here. A namespace
    // import has no single imported name, so it carries `*` and sets isNamespace.
    struct Binding {
        AtomicString importName;
        AtomicString localName;
        bool isNamespace;
    };
    std::vector<Binding> bindings;
    typename Builder::ASTNodeList specifiers;

    auto parseNamespace = [&] {
        size_t specifierStart = sourceIndexOf(lookahead.start);
        expect(L::Multiply);
        if (!isUnescapedIdentifier(lookahead, L::AsKeyword))
            throwUnexpectedToken(lookahead, "Unexpected token");
        nextToken();
        L::Token token;
        nextToken(&token);
        AtomicString local = checkImportBinding(*this, token);
        bindings.push_back(Binding { star, local, true });
        builder.append(specifiers, builder.template make<ImportNamespaceSpecifierNode>(specifierStart,
                                       builder.identifier(sourceIndexOf(token.start), local)));
    };
    auto parseNamed = [&] {
        expect(L::LeftBrace);
        while (!match(L::RightBrace)) {
            size_t specifierStart = sourceIndexOf(lookahead.start);
            // The token is kept because parseModuleExportName takes strings and reserved words,
            // which suits the imported side only. `import { default as x }` is valid, while
            // `import { default }` must fail when the same token is checked as a binding.
            L::Token importedToken = lookahead;
            AtomicString imported;
            NODE importedNode = parseModuleExportName(builder, imported);
            NODE localNode = importedNode;
            AtomicString local = imported;
            if (isUnescapedIdentifier(lookahead, L::AsKeyword)) {
                nextToken();
                L::Token token;
                nextToken(&token);
                local = checkImportBinding(*this, token);
                localNode = builder.identifier(sourceIndexOf(token.start), local);
            } else {
                // Without `as` the imported name is the binding too.
                if (importedToken.type == L::StringLiteral)
                    throwUnexpectedToken(importedToken);
                checkImportBinding(*this, importedToken);
            }
            bindings.push_back(Binding { imported, local, false });
            builder.append(specifiers, builder.template make<ImportSpecifierNode>(specifierStart, importedNode, localNode));
            // The loop tests for the brace again after a comma, so `{ a, }` passes, as does the
            // empty `{}`.
            if (!match(L::RightBrace))
                expect(L::Comma);
        }
        expect(L::RightBrace);
    };

    // `import "m"` has no clause: `bindings` stays empty, so the module is requested without a
    // declaration or an import entry.
    if (lookahead.type != L::StringLiteral) {
        if (match(L::LeftBrace)) {
            parseNamed();
        } else if (match(L::Multiply)) {
            parseNamespace();
        } else if (lookahead.type == L::Identifier || lookahead.type == L::Keyword) {
            size_t specifierStart = sourceIndexOf(lookahead.start);
            L::Token token;
            nextToken(&token);
            AtomicString local = checkImportBinding(*this, token);
            bindings.push_back(Binding { strings.stringDefault, local, false });
            builder.append(specifiers, builder.template make<ImportDefaultSpecifierNode>(specifierStart,
                                           builder.identifier(sourceIndexOf(token.start), local)));
            // After a default binding and a comma comes a namespace or a braced list, not another
            // plain name: `import a, b from "m"` fails at `b`.
            if (match(L::Comma)) {
                nextToken();
                if (match(L::Multiply))
                    parseNamespace();
                else if (match(L::LeftBrace))
                    parseNamed();
                else
                    throwUnexpectedToken(lookahead);
            }
        } else {
            throwUnexpectedToken(lookahead);
        }
        if (!isUnescapedIdentifier(lookahead, L::FromKeyword))
            throwUnexpectedToken(lookahead);
        nextToken();
    }
    String* specifier = nullptr;
    NODE source = parseModuleSpecifier(builder, specifier);
    ImportAssertionType assertionType = parseImportAssertion();
    addModuleRequest(specifier, assertionType);
    consumeSemicolon();

    // The const kind is used because a module cannot assign to its imports. checkModulePosition
    // has made sure that the current block is the top one, where checkExportedBindings looks, so
    // `import { a } from "m"; export { a };` is accepted.
    for (const Binding& binding : bindings) {
        addDeclaredNameIntoContext(binding.localName, currentBlockIndex, L::ConstKeyword);
        moduleData->importEntries.append(
            ImportEntry { specifier, assertionType, binding.importName, binding.localName, binding.isNamespace });
    }
    if constexpr (Builder::buildsNodes)
        return builder.template make<ImportDeclarationNode>(start, specifiers, source);
    else
        return builder.template make<ImportDeclarationNode>(start);
}

// Exports ----------------------------------------------------------------------------------

template<typename Builder>
NODE Parser::parseExportDeclaration(Builder& builder)
{
    // Tries the forms in order: `default`, `*`, a braced list, then an exported declaration.
    // Export names are checked against exportedNames before they are recorded, except for plain
    // `export *`, which introduces no name of its own.
    checkModulePosition(*this);
    size_t start = sourceIndexOf(lookahead.start);
    expectKeyword(L::ExportKeyword);
    StaticStrings& strings = context->staticStrings();
    AtomicString star = strings.singleCharString(static_cast<unsigned char>('*'));

    // Records an export of a binding of this module, hence no specifier and no import name. The
    // duplicate check runs first, so `export { a }; export { a };` fails at the second one.
    auto exportLocal = [&](AtomicString exportName, AtomicString localName) {
        checkDuplicateExportName(exportedNames, exportName);
        addExportEntry(ExportEntry { exportName, false, nullptr, ImportAssertionType::None, AtomicString(), localName });
    };

    if (matchKeyword(L::DefaultKeyword)) {
        // `default` has 7 characters; a token of another length is the word spelled with an
        // escape, which does not count as the keyword.
        if (lookahead.end - lookahead.start != 7)
            throwUnexpectedToken(lookahead);
        nextToken();
        // starDefault names the binding of a default export that has no name of its own. A named
        // function or class replaces it below: `export default function f() {}` exports the local
        // `f` under the name `default`.
        AtomicString localName = strings.starDefault;
        NODE declaration;
        if (matchKeyword(L::FunctionKeyword) || (isUnescapedIdentifier(lookahead, L::AsyncKeyword) && isAsyncFunctionAhead())) {
            declaration = parseFunctionDeclaration(builder, true);
            // The scope closed last is the function's own, which is how its name is known after
            // parsing. stringDefault as the name marks an anonymous function, whose binding still
            // has to be declared.
            AtomicString name = lastClosedScope->functionName;
            if (name == strings.stringDefault)
                declareFunctionName(localName, false);
            else
                localName = name;
        } else if (matchKeyword(L::ClassKeyword)) {
            // The name is found by peeking, because parseClassDeclaration has yet to consume the
            // `class` keyword. In `class extends B {}` the next word is no name, so the class is
            // anonymous and gets the starDefault binding.
            L::Token next = peekToken();
            bool isNamed = (next.type == L::Identifier || next.type == L::Keyword) && !next.isKeyword(L::ExtendsKeyword);
            if (isNamed)
                localName = nameOf(next);
            else
                addDeclaredNameIntoContext(localName, currentBlockIndex, L::LetKeyword);
            declaration = parseClassDeclaration(builder, true);
        } else {
            if (isUnescapedIdentifier(lookahead, L::FromKeyword) && peekToken().type == L::StringLiteral)
                throwUnexpectedToken(lookahead);
            declaration = isolateCoverGrammar(*this, [&] { return parseAssignmentExpression(builder); });
            // An anonymous value such as `() => 1` is named `default`, although its binding is
            // declared as starDefault.
            nameAnonymousValue<Builder>(*this, declaration, strings.stringDefault);
            addDeclaredNameIntoContext(localName, currentBlockIndex, L::LetKeyword);
            consumeSemicolon();
        }
        exportLocal(strings.stringDefault, localName);
        if constexpr (Builder::buildsNodes)
            return builder.template make<ExportDefaultDeclarationNode>(start, declaration, strings.stringDefault, localName);
        else
            return builder.template make<ExportDefaultDeclarationNode>(start);
    }

    if (match(L::Multiply)) {
        nextToken();
        if (isUnescapedIdentifier(lookahead, L::FromKeyword)) {
            nextToken();
            String* specifier = nullptr;
            NODE source = parseModuleSpecifier(builder, specifier);
            ImportAssertionType assertionType = parseImportAssertion();
            addModuleRequest(specifier, assertionType);
            // stringDefault only fills the name field here. It is not checked for duplicates, so
            // `export *` can stand beside an `export default`.
            addExportEntry(ExportEntry { strings.stringDefault, true, specifier, assertionType, star, AtomicString(), true });
            consumeSemicolon();
            if constexpr (Builder::buildsNodes)
                return builder.template make<ExportAllDeclarationNode>(start, source);
            else
                return builder.template make<ExportAllDeclarationNode>(start);
        }
        if (!isUnescapedIdentifier(lookahead, L::AsKeyword))
            throwUnexpectedToken(lookahead);
        nextToken();
        AtomicString exportName;
        NODE exported = parseModuleExportName(builder, exportName);
        if (!isUnescapedIdentifier(lookahead, L::FromKeyword))
            throwUnexpectedToken(lookahead);
        nextToken();
        String* specifier = nullptr;
        NODE source = parseModuleSpecifier(builder, specifier);
        ImportAssertionType assertionType = parseImportAssertion();
        addModuleRequest(specifier, assertionType);
        // Unlike plain `export *`, this form introduces a name, so it is checked. Its entry goes
        // straight to indirectExportEntries instead of through addExportEntry.
        checkDuplicateExportName(exportedNames, exportName);
        moduleData->indirectExportEntries.append(
            ExportEntry { exportName, true, specifier, assertionType, star, AtomicString(), true });
        consumeSemicolon();
        if constexpr (Builder::buildsNodes)
            return builder.template make<ExportNamespaceDeclarationNode>(start, exported, source);
        else
            return builder.template make<ExportNamespaceDeclarationNode>(start);
    }

    if (match(L::LeftBrace)) {
        nextToken();
        // Specifiers are held back until it is known whether `from` follows, which decides if the
        // left names belong to the other module or are local bindings. The token is kept for the
        // later check and the error position.
        struct Specifier {
            L::Token localToken;
            AtomicString localName;
            AtomicString exportName;
        };
        std::vector<Specifier> entries;
        typename Builder::ASTNodeList specifiers;
        while (!match(L::RightBrace)) {
            size_t specifierStart = sourceIndexOf(lookahead.start);
            L::Token localToken = lookahead;
            AtomicString localName;
            NODE local = parseModuleExportName(builder, localName);
            NODE exported = local;
            AtomicString exportName = localName;
            if (isUnescapedIdentifier(lookahead, L::AsKeyword)) {
                nextToken();
                exported = parseModuleExportName(builder, exportName);
            }
            entries.push_back(Specifier { localToken, localName, exportName });
            builder.append(specifiers, builder.template make<ExportSpecifierNode>(specifierStart, local, exported));
            if (!match(L::RightBrace))
                expect(L::Comma);
        }
        expect(L::RightBrace);
        NODE source = NODE();
        if (isUnescapedIdentifier(lookahead, L::FromKeyword)) {
            nextToken();
            String* specifier = nullptr;
            source = parseModuleSpecifier(builder, specifier);
            ImportAssertionType assertionType = parseImportAssertion();
            addModuleRequest(specifier, assertionType);
            consumeSemicolon();
            // With `from`, the left name is one of the other module, so reserved words and strings
            // are fine, as in `export { default as x } from "m"`, and the local name stays empty.
            for (const Specifier& entry : entries) {
                checkDuplicateExportName(exportedNames, entry.exportName);
                addExportEntry(ExportEntry { entry.exportName, true, specifier, assertionType, entry.localName, AtomicString() });
            }
        } else {
            // Local bindings: names, never reserved words or strings.
            for (const Specifier& entry : entries) {
                if (entry.localToken.type != L::Identifier || entry.localToken.secondaryKeywordKind == L::AwaitKeyword
                    || entry.localToken.isEscapedReservedWord())
                    throwUnexpectedToken(entry.localToken);
            }
            consumeSemicolon();
            for (const Specifier& entry : entries) {
                // The binding may be declared further down, as in `export { a }; let a;`, so its
                // name and position are stored for the lookup at the end of the program.
                exportedBindings.push_back(ExportedBinding { entry.localName, entry.localToken.start,
                    entry.localToken.lineNumber, entry.localToken.lineStart });
                exportLocal(entry.exportName, entry.localName);
            }
        }
        if constexpr (Builder::buildsNodes)
            return builder.template make<ExportNamedDeclarationNode>(start, nullptr, specifiers, source);
        else
            return builder.template make<ExportNamedDeclarationNode>(start);
    }

    // An exported declaration: every name it declares at the top level is exported.
    std::vector<AtomicString> names;
    DeclaredNameCallback previousCallback = declaredNameCallback;
    uint16_t topBlockIndex = currentBlockIndex;
    // Collecting names as they are declared spares a walk over patterns: `export let { a, b: [c] }
    // = o;` yields `a` and `c`. A repeated name is kept once, so `export var a, a;` does not trip
    // the duplicate check in exportLocal.
    declaredNameCallback = [&](AtomicString name, uint16_t blockIndex, L::KeywordKind, bool) {
        if (blockIndex != topBlockIndex)
            return;
        for (AtomicString seen : names) {
            if (seen == name)
                return;
        }
        names.push_back(name);
    };
    NODE declaration;
    if (matchKeyword(L::VarKeyword) || matchKeyword(L::ClassKeyword) || matchKeyword(L::FunctionKeyword)
        || (isUnescapedIdentifier(lookahead, L::AsyncKeyword) && isAsyncFunctionAhead())) {
        declaration = parseStatementListItem(builder);
    } else if (matchKeyword(L::LetKeyword) || matchKeyword(L::ConstKeyword)) {
        declaration = parseLexicalDeclaration(builder, false);
    } else {
        throwUnexpectedToken(lookahead);
    }
    // The callback refers to `names`, which ends with this call, so the previous one must be back
    // in place before returning.
    declaredNameCallback = previousCallback;
    for (AtomicString name : names)
        exportLocal(name, name);
    if constexpr (Builder::buildsNodes)
        return builder.template make<ExportNamedDeclarationNode>(start, declaration, NodeList(), nullptr);
    else
        return builder.template make<ExportNamedDeclarationNode>(start);
}

// Runs when parseProgram has read all statements and the top block is still open. A name counts
// when the scope has it as a declared name or the top block holds it as a lexical one; a `let` in
// a nested block does not count.
void Parser::checkExportedBindings()
{
    ScopeRecord* scope = currentScope;
    LexicalBlockRecord* top = scope->findBlock(scope->parameterBlockIndex);
    for (const ExportedBinding& binding : exportedBindings) {
        bool isDeclared = scope->findDeclaredName(binding.name) != SIZE_MAX || (top && top->hasLexicallyDeclaredName(binding.name));
        if (!isDeclared) {
            // Parsing has reached the end of the source by now, so the marker is moved back for
            // the error to point at the export specifier.
            lastMarker = Marker { binding.index, binding.lineNumber, binding.lineStart };
            throwError("Export '%s' is not defined in module", binding.name.string());
        }
    }
}

// The templates are defined in this source file, so they are instantiated here for both builders
// to serve the calls from parseStatementListItem. The helpers they use are instantiated along with
// them.
#define KESTRONE_INSTANTIATE_MODULES(Builder) \
    template Builder::ASTNode Parser::parseImportDeclaration<Builder>(Builder&); \
    template Builder::ASTNode Parser::parseExportDeclaration<Builder>(Builder&);

KESTRONE_INSTANTIATE_MODULES(NodeGenerator)
KESTRONE_INSTANTIATE_MODULES(SyntaxOnlyBuilder)

} // namespace esprima
} // namespace Kestrone
