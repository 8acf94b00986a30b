#include "core/html/parser/HTMLParser.h"

#include "core/dom/CustomElementReactionScope.h"
#include "core/dom/Document.h"
#include "core/dom/DocumentFragment.h"
#include "core/dom/Element.h"
#include "core/dom/ExecutionContext.h"
#include "core/html/HTMLScriptElement.h"
#include "core/html/parser/HTMLAtomCache.h"
#include "core/html/parser/HTMLParseHeapScope.h"
#include "core/html/parser/HTMLToken.h"
#include "core/html/parser/HTMLTokenizer.h"
#include "core/html/parser/HTMLTreeBuilder.h"
#include "core/page/WebView.h"
#include "core/svg/SVGScriptElement.h"
#include "core/util/AtomicString.h"
#include "core/util/AtomicStringTable.h"
#include "core/util/SegmentedTextInput.h"
#include "platform/message_loop/MessageLoop.h"
#include "platform/text/String.h"
#include "platform/time/PassTimes.h"

#include <gc.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace Quendril {

namespace {

    String* endOfFileMark() { return htmlEndOfFileMark(); }

    // Interns code points lower-cased for A-Z: ASCII names (nearly all) as
    // 8-bit atoms, built on the stack.
    String* internLowerCase(
        AtomicStringTable& table, HTMLAtomCache& cache, const char32_t* codePoints, size_t length)
    {
        char bytes[64];
        if (length <= sizeof(bytes)) {
            bool ascii = true;
            for (size_t i = 0; i < length && ascii; ++i) {
                char32_t c = codePoints[i];
                ascii = c < 0x80;
                bytes[i] = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 0x20 : c);
            }
            if (ascii && length <= HTMLAtomCache::maximumLength)
                return cache.intern(table, bytes, length);
            if (ascii)
                return AtomicString::createAtomicString(table, bytes, length);
        }
        return AtomicString::createLowerCaseAtomicString(table, codePoints, length);
    }

    // An attribute's value. Short ASCII values repeat across a page (class
    // names, roles, sizes): they come from the cache, so the elements that
    // carry one in a row share one string; the rest are plain copies.
    //
    // With classTable given (the value of a class attribute), a value of
    // printable ASCII without a space, which names one class, is the
    // table's atom, and isClassAtom is set: the element takes it as its
    // class list as it is.
    String* attributeValue(HTMLAtomCache& cache, const HTMLTextBuffer& value,
        AtomicStringTable* classTable, bool& isClassAtom)
    {
        if (!value.isASCII())
            return String::fromUTF32Units(value.codePoints());
        size_t length = value.length();
        if (!length)
            return String::emptyString;
        const char* bytes = value.bytes();
        if (length > HTMLAtomCache::maximumLength)
            return String::fromASCII(bytes, length);
        if (classTable) {
            bool printable = true;
            for (size_t i = 0; i < length && printable; ++i) {
                auto c = static_cast<unsigned char>(bytes[i]);
                printable = c > ' ' && c < 0x7f;
            }
            if (printable) {
                isClassAtom = true;
                return cache.intern(*classTable, bytes, length);
            }
        }
        // A value ending in a number (an id, a link target, a counter) is
        // made as a plain string. Sizes and styles ("100%", "10px") repeat
        // and are shared.
        unsigned last = static_cast<unsigned char>(bytes[length - 1]);
        if (length > HTMLAtomCache::maximumLengthWithDigits && last - '0' < 10)
            return String::fromASCII(bytes, length);
        return cache.share(bytes, length);
    }

    // A name of at most eight code points, lower-cased for A-Z, as bytes
    // and as one word (the bytes from the lowest, zero past the length):
    // false when a code point is not ASCII.
    bool shortLowerCaseWord(const char32_t* codePoints, size_t length, char* bytes, uint64_t& word)
    {
        word = 0;
        for (size_t i = 0; i < length; ++i) {
            char32_t c = codePoints[i];
            if (c >= 0x80)
                return false;
            auto byte = static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c + 0x20 : c);
            bytes[i] = static_cast<char>(byte);
            word |= static_cast<uint64_t>(byte) << (i * 8);
        }
        return true;
    }

    // An attribute's name interned. Names of up to eight ASCII characters
    // (nearly all: class, id, href, src, style...) go through the cache's
    // table of recent short attribute names, keyed by the name as one
    // word, as tag names are: a page repeats a few names, and the word
    // answers them without hashing the bytes.
    String* internedAttributeName(
        AtomicStringTable& table, HTMLAtomCache& cache, const char32_t* codePoints, size_t length)
    {
        char bytes[sizeof(uint64_t)];
        uint64_t word;
        if (length <= sizeof(uint64_t) && shortLowerCaseWord(codePoints, length, bytes, word))
            return cache.internShortAttributeName(table, word, bytes, length);
        return internLowerCase(table, cache, codePoints, length);
    }

    String* internedName(
        AtomicStringTable& table, HTMLAtomCache& cache, const TokenCharacterBuffer& buffer)
    {
        // Names that fit the inline part are interned straight from it.
        if (buffer.length() <= TokenCharacterBuffer::inlineCapacity)
            return internLowerCase(table, cache, buffer.inlineData(), buffer.length());
        return AtomicString::createLowerCaseAtomicString(table, buffer.toString());
    }

    // A tag's name interned, with its tree builder tag: short ASCII names
    // take the tag cached beside their atom.
    String* internedTagName(AtomicStringTable& table, HTMLAtomCache& cache,
        const TokenCharacterBuffer& buffer, HTMLTreeTag& tag)
    {
        size_t length = buffer.length();
        if (length <= sizeof(uint64_t)) {
            char bytes[sizeof(uint64_t)];
            uint64_t word;
            if (shortLowerCaseWord(buffer.inlineData(), length, bytes, word))
                return cache.internShortTagName(table, word, bytes, length, tag);
        } else if (length <= HTMLAtomCache::maximumLength && length <= TokenCharacterBuffer::inlineCapacity) {
            const char32_t* codePoints = buffer.inlineData();
            char bytes[HTMLAtomCache::maximumLength];
            bool ascii = true;
            for (size_t i = 0; i < length && ascii; ++i) {
                char32_t c = codePoints[i];
                ascii = c < 0x80;
                bytes[i] = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 0x20 : c);
            }
            if (ascii)
                return cache.internTagName(table, bytes, length, tag);
        }
        String* name = internedName(table, cache, buffer);
        tag = HTMLTreeBuilder::tagFor(name);
        return name;
    }

    // Finds the duplicates of a tag with many attributes in linear time: an
    // open-addressing set of the names' atoms (ordinary memory: the atoms
    // are held by the token's attribute array meanwhile).
    class AttributeNameSet {
    public:
        explicit AttributeNameSet(size_t count)
        {
            size_t size = 16;
            while (size < count * 2)
                size <<= 1;
            m_slots.assign(size, nullptr);
        }
        // False when the name was already there.
        bool add(String* name)
        {
            size_t mask = m_slots.size() - 1;
            auto bits = reinterpret_cast<uintptr_t>(name);
            size_t slot = static_cast<size_t>((bits >> 4) * 0x9E3779B97F4A7C15ull >> 20) & mask;
            while (m_slots[slot]) {
                if (m_slots[slot] == name)
                    return false;
                slot = (slot + 1) & mask;
            }
            m_slots[slot] = name;
            return true;
        }

    private:
        std::vector<String*> m_slots;
    };

    // The bytes of a name the tokenizer gave as one word (the first in the
    // lowest byte): the cache reads them on a miss.
    inline void spellNameWord(uint64_t word, char (&bytes)[sizeof(uint64_t)])
    {
        uint64_t inMemoryOrder = word;
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
        inMemoryOrder = __builtin_bswap64(word);
#endif
        std::memcpy(bytes, &inMemoryOrder, sizeof(word));
    }

    // The name of a tag the tokenizer read as one word (shortNameWord set).
    inline String* shortTagName(const HTMLToken& token, HTMLAtomCache& cache, AtomicStringTable& table, HTMLTreeTag& tag)
    {
        // The tokenizer's word of the name: the lookup's key as it is.
        char bytes[sizeof(uint64_t)];
        spellNameWord(token.shortNameWord, bytes);
        return cache.internShortTagName(
            table, token.shortNameWord, bytes, token.shortNameLength, tag);
    }

    // An attribute's name interned, from the tokenizer's word of it where
    // it gave one.
    inline String* attributeName(const HTMLTokenAttribute& attribute, HTMLAtomCache& cache, AtomicStringTable& table)
    {
        if (!attribute.shortNameWord)
            return internedAttributeName(table, cache, attribute.name.data(), attribute.name.length());
        char bytes[sizeof(uint64_t)];
        spellNameWord(attribute.shortNameWord, bytes);
        return cache.internShortAttributeName(table, attribute.shortNameWord, bytes, attribute.name.length());
    }

    // Turns the tokenizer's record into the tree builder's token, names
    // interned in table (the current one, looked up once per run of tokens
    // rather than per tag). The first of duplicate attributes wins, and
    // attributes with empty names are dropped. Out of line: the common
    // tokens take convertToken's short path and skip its larger frame.
    __attribute__((noinline)) void convertTokenFully(
        HTMLToken& token, HTMLTreeToken& out, HTMLAtomCache& cache, AtomicStringTable& table)
    {
        out.type = static_cast<HTMLTreeToken::Type>(token.type);
        switch (token.type) {
        case HTMLToken::Comment:
            out.data = token.data.toString();
            break;
        case HTMLToken::StartTag:
        case HTMLToken::EndTag: {
            out.selfClosing = token.selfClosing;
            if (token.shortNameWord) {
                out.name = shortTagName(token, cache, table, out.tag);
            } else {
                out.name = internedTagName(table, cache, token.data, out.tag);
            }
            size_t count = token.attributes.size();
            // Small tags compare names pairwise; large ones use a set.
            constexpr size_t pairwiseLimit = 16;
            std::unique_ptr<AttributeNameSet> seen;
            if (count > pairwiseLimit)
                seen = std::make_unique<AttributeNameSet>(count);
            for (size_t i = 0; i < count; ++i) {
                HTMLTokenAttribute& attribute = token.attributes[i];
                if (!attribute.name.length())
                    continue;
                String* name = attributeName(attribute, cache, table);
                bool duplicate = false;
                if (seen) {
                    duplicate = !seen->add(name);
                } else {
                    for (auto& existing : out.attributes) {
                        if (existing.name.localName() == name) {
                            duplicate = true;
                            break;
                        }
                    }
                }
                if (duplicate)
                    continue;
                bool isClassAtom = false;
                AtomicStringTable* classTable = name == cache.classNameAtom(table) ? &table : nullptr;
                String* value = attributeValue(cache, attribute.value, classTable, isClassAtom);
                if (isClassAtom)
                    out.classAtom = out.attributes.size();
                out.attributes.append({ QualifiedName(nullptr, nullptr, name), value });
            }
            break;
        }
        case HTMLToken::DOCTYPE:
            out.name = internedName(table, cache, token.data);
            out.doctype = token.doctype;
            token.doctype = nullptr;
            break;
        default:
            break;
        }
    }

    // convertTokenFully's result, with text and tags of a short name
    // without attributes (most tokens of a page) converted here.
    inline void convertToken(HTMLToken& token, HTMLTreeToken& out, HTMLAtomCache& cache, AtomicStringTable& table)
    {
        if (token.type == HTMLToken::Character) {
            out.type = HTMLTreeToken::Character;
            // Read in place: the token is cleared once the tree token is
            // processed.
            out.text = token.text.view();
            return;
        }
        if ((token.type == HTMLToken::StartTag || token.type == HTMLToken::EndTag) && token.shortNameWord
            && !token.attributes.size()) {
            out.type = static_cast<HTMLTreeToken::Type>(token.type);
            out.selfClosing = token.selfClosing;
            out.name = shortTagName(token, cache, table, out.tag);
            return;
        }
        convertTokenFully(token, out, cache, table);
    }

    // Feeds the tokens of input to the builder until the input runs out
    // (false) or the end of file has been processed (true).
    bool pumpTokens(HTMLTokenizer& tokenizer, SegmentedTextInput& input, HTMLToken& token, HTMLTreeBuilder& builder)
    {
        HTMLTreeToken treeToken;
        AtomicStringTable& table = AtomicStringTable::current();
        while (tokenizer.nextToken(input, token)) {
            treeToken.reset();
            convertToken(token, treeToken, builder.atomCache(), table);
            bool endOfFile = treeToken.type == HTMLTreeToken::EndOfFile;
            builder.processToken(treeToken);
            token.clear();
            if (endOfFile)
                return true;
        }
        return false;
    }

    void run(HTMLTokenizer& tokenizer, HTMLTreeBuilder& builder, String* markup)
    {
        SegmentedTextInput input(markup);
        HTMLParseHeapScope heapScope(input);
        input.append(endOfFileMark());
        input.close();
        HTMLToken token;
        pumpTokens(tokenizer, input, token, builder);
        builder.finished();
    }

} // namespace

String* htmlEndOfFileMark() { return String::fromUTF32StdString(std::u32string(1, U'\0')); }

HTMLParser::HTMLParser(Document* document)
    : m_document(document)
    , m_builder(document, &m_tokenizer)
{
    document->setDocumentFlag(Document::ParserActive);
    // The tokenizer and the tree builder keep text buffers outside the
    // collected heap; the collector runs the destructor that frees them.
    GC_register_finalizer_no_order(
        this, [](void* object, void*) { static_cast<HTMLParser*>(object)->~HTMLParser(); }, nullptr, nullptr, nullptr);
}

void HTMLParser::closeInput()
{
    if (m_input.isClosed())
        return;
    m_input.append(htmlEndOfFileMark());
    m_input.close();
}

void HTMLParser::parse()
{
    PassTimes::Scope passTime(PassTimes::Parse);
    if (m_running || m_finished || m_waitingForScript)
        return;
    m_running = true;
    HTMLParseHeapScope heapScope(m_input);
    HTMLTreeToken treeToken;
    AtomicStringTable& table = AtomicStringTable::current();
    bool ended = false;
    while (!ended) {
        if (Element* script = m_builder.takeScriptToProcess()) {
            if (handOverScript(script)) {
                m_running = false;
                return;
            }
        }
        if (!m_tokenizer.nextToken(m_input, m_token))
            break;
        treeToken.reset();
        convertToken(m_token, treeToken, m_builder.atomCache(), table);
        ended = treeToken.type == HTMLTreeToken::EndOfFile;
        // A script the token runs cannot reach this parser's tokenizer (a
        // parse() meanwhile reads nothing), so the token's text stays put.
        m_builder.processToken(treeToken);
        m_token.clear();
    }
    m_running = false;
    if (ended)
        finish();
}

void HTMLParser::resumeAfterScript()
{
    m_waitingForScript = false;
    parse();
}

bool HTMLParser::handOverScript(Element* element)
{
    ScriptElement* script;
    if (element->isHTMLScriptElement())
        script = static_cast<HTMLScriptElement*>(element);
    else if (element->isSVGScriptElement())
        script = static_cast<SVGScriptElement*>(element);
    else
        return false;
    // A parser made by document.open, or one fed by document.write, cannot
    // wait for a script.
    bool cannotPause = m_document->hasScriptCreatedParser() || !m_input.isClosed();
    script->clearScriptFlag(ScriptElement::ParserOwned);
    bool blocks;
    {
        // Reactions the script's run queues (outside any call of its own)
        // run when it is done, before parsing goes on.
        CustomElementReactionScope reactions;
        blocks = script->prepareScript(cannotPause, true);
    }
    script->setScriptFlag(ScriptElement::AlreadyStarted);
    // Only a script that will resume the parser may stop it.
    if (blocks && script->hasScriptFlag(ScriptElement::BlocksParser) && !script->hasScriptFlag(ScriptElement::ScriptDone)) {
        script->setScriptFlag(ScriptElement::ScriptDone);
        m_waitingForScript = true;
        return true;
    }
    script->setScriptFlag(ScriptElement::ScriptDone);
    if (WebView* view = m_document->executionContext()->webView())
        view->messageLoop()->runMicrotasks();
    return false;
}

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
    bool wasActive = document->documentFlags() & Document::ParserActive;
    document->setDocumentFlag(Document::ParserActive);
    run(tokenizer, builder, markup);
    if (!wasActive)
        document->clearDocumentFlag(Document::ParserActive);
    return fragment;
}

} // namespace Quendril
