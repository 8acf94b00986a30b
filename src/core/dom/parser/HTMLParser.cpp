/*
 * Moves markup from input to tree: the tokenizer fills an HTMLToken, convertToken rewrites it as
 * an HTMLTreeToken, and the builder consumes that. pumpTokens is the loop shared by two ways of
 * parsing. The free functions take the whole text, run to the end and leave ready state and events
 * alone. An HTMLParser object keeps its input and tokenizer between calls, so parse() can stop
 * when the input runs out and go on later; the pass that reaches the end of file finishes the
 * document.
 */
#include "core/dom/parser/HTMLParser.h"

#include "core/dom/Document.h"
#include "core/dom/DocumentFragment.h"
#include "core/dom/Element.h"
#include "core/dom/parser/HTMLAttributeName.h"
#include "core/dom/parser/HTMLToken.h"
#include "core/dom/parser/HTMLTokenizer.h"
#include "core/dom/parser/HTMLTreeBuilder.h"
#include "core/util/AtomicString.h"
#include "core/util/AtomicStringTable.h"
#include "core/util/SegmentedTextInput.h"
#include "platform/text/String.h"

#include <gc.h>

#include <algorithm>
#include <string>

namespace Quendril {

namespace {

    String* endOfFileMark() { return htmlEndOfFileMark(); }

    String* internedName(const TokenCharacterBuffer& buffer)
    {
        // Names that fit the inline part are interned straight from it.
        if (buffer.length() <= TokenCharacterBuffer::inlineCapacity)
            return AtomicString::createLowerCaseAtomicString(buffer.inlineData(), buffer.length());
        return AtomicString::createLowerCaseAtomicString(buffer.toString());
    }

    // Turns the tokenizer's record into the tree builder's token. The first of
    // duplicate attributes wins, and attributes with empty names are dropped.
    void convertToken(HTMLToken& token, HTMLTreeToken& out)
    {
        out.type = static_cast<HTMLTreeToken::Type>(token.type);
        switch (token.type) {
        case HTMLToken::Character: {
            size_t length = token.data.length();
            // The inline part is copied in one go; characters past inlineCapacity are fetched
            // singly through at().
            size_t inlineLength = std::min(length, TokenCharacterBuffer::inlineCapacity);
            out.characters.assign(token.data.inlineData(), inlineLength);
            for (size_t i = inlineLength; i < length; ++i)
                out.characters.push_back(token.data.at(i));
            break;
        }
        case HTMLToken::Comment:
            out.data = token.data.toString();
            break;
        case HTMLToken::StartTag:
        case HTMLToken::EndTag: {
            out.selfClosing = token.selfClosing;
            out.name = internedName(token.data);
            out.tag = HTMLTreeBuilder::tagFor(out.name);
            AtomicStringTable& table = AtomicStringTable::current();
            for (size_t i = 0; i < token.attributes.size(); ++i) {
                HTMLTokenAttribute& attribute = token.attributes[i];
                if (!attribute.name.length())
                    continue;
                QualifiedName name = makeAttributeQualifiedName(table, attribute);
                // With href=1 href=2 the second finds an equal name and is dropped, leaving 1.
                bool duplicate = false;
                for (auto& existing : out.attributes) {
                    if (existing.name == name) {
                        duplicate = true;
                        break;
                    }
                }
                if (!duplicate)
                    out.attributes.append({ name, String::fromUTF32Vector(attribute.value) });
            }
            break;
        }
        case HTMLToken::DOCTYPE:
            out.name = internedName(token.data);
            out.doctype = token.doctype;
            // Hands the record over to the tree token, so the token no longer refers to it when
            // pumpTokens clears it.
            token.doctype = nullptr;
            break;
        default:
            break;
        }
    }

    // Feeds the tokens of input to the builder until the input runs out
    // (false) or the end of file has been processed (true).
    bool pumpTokens(HTMLTokenizer& tokenizer, SegmentedTextInput& input, HTMLToken& token, HTMLTreeBuilder& builder)
    {
        HTMLTreeToken treeToken;
        while (tokenizer.nextToken(input, token)) {
            treeToken.reset();
            convertToken(token, treeToken);
            token.clear();
            bool endOfFile = treeToken.type == HTMLTreeToken::EndOfFile;
            builder.processToken(treeToken);
            if (endOfFile)
                return true;
        }
        return false;
    }

    // The input is closed before the first token is asked for, so one pump reaches the end and its
    // result need not be looked at.
    void run(HTMLTokenizer& tokenizer, HTMLTreeBuilder& builder, String* markup)
    {
        SegmentedTextInput input(markup);
        input.append(endOfFileMark());
        input.close();
        HTMLToken token;
        pumpTokens(tokenizer, input, token, builder);
        builder.finished();
    }

} // namespace

// Built by count and value, because a string made from a null-terminated literal would stop before
// the NUL and be empty.
String* htmlEndOfFileMark() { return String::fromUTF32StdString(std::u32string(1, U'\0')); }

HTMLParser::HTMLParser(Document* document)
    : m_document(document)
    , m_builder(document, &m_tokenizer)
{
    // Set here and cleared in finish(), so the flag also spans the gaps between parse() calls.
    document->setDocumentFlag(Document::ParserActive);
    // The tokenizer and the tree builder keep text buffers outside the
    // collected heap; the collector runs the destructor that frees them.
    GC_register_finalizer_no_order(
        this, [](void* object, void*) { static_cast<HTMLParser*>(object)->~HTMLParser(); }, nullptr, nullptr, nullptr);
}

// A repeated call returns early, so the input gets one end mark.
void HTMLParser::closeInput()
{
    if (m_input.isClosed())
        return;
    m_input.append(htmlEndOfFileMark());
    m_input.close();
}

// m_running turns away a call made from inside the builder, and m_finished one made after the end.
// When the input runs out first, pumpTokens returns false and the members keep their state for the
// next call.
void HTMLParser::parse()
{
    if (m_running || m_finished)
        return;
    m_running = true;
    bool ended = pumpTokens(m_tokenizer, m_input, m_token, m_builder);
    m_running = false;
    if (ended)
        finish();
}

// The order matters: m_finished is set first so that a listener calling parse() returns at once,
// and the tree is complete and the document interactive before DOMContentLoaded is dispatched.
// finishParsing() precedes the notice so that the progress state goes from parsed to done.
void HTMLParser::finish()
{
    m_finished = true;
    m_builder.finished();
    m_document->clearDocumentFlag(Document::ParserActive);
    m_document->setReadyState(Document::ReadyStateInteractive);
    m_document->finishParsing();
    m_document->notifyDomContentLoaded();
}

void parseHTMLDocument(Document* document, String* markup)
{
    document->setDocumentFlag(Document::ParserActive);
    HTMLTokenizer tokenizer;
    HTMLTreeBuilder builder(document, &tokenizer);
    run(tokenizer, builder, markup);
    document->clearDocumentFlag(Document::ParserActive);
}

DocumentFragment* parseHTMLFragment(Document* document, String* markup, Element* context)
{
    DocumentFragment* fragment = document->createDocumentFragment();
    HTMLTokenizer tokenizer;
    HTMLTreeBuilder builder(fragment, context, &tokenizer);
    // A fragment may be parsed while the document's own parse is under way; the flag must then
    // survive this call.
    bool wasActive = document->documentFlags() & Document::ParserActive;
    document->setDocumentFlag(Document::ParserActive);
    run(tokenizer, builder, markup);
    if (!wasActive)
        document->clearDocumentFlag(Document::ParserActive);
    return fragment;
}

} // namespace Quendril
