// The tree builder: turns the tokens of the HTML tokenizer into nodes of a
// document or a fragment. It keeps the insertion mode, the stack of open
// elements with its scopes, the list of active formatting elements, the
// head and form pointers and the place where the next node goes (foster
// parenting next to tables, template contents, a depth limit of 512 open
// elements). Malformed markup is repaired, never reported.
//
// The depth limit bounds the open-element stack itself: an element that
// would open a level past it first closes the current element and opens
// beside it, so every stack walk (scopes, searches) costs at most the limit
// and no path (templates, the adoption agency) nests the tree deeper.
#pragma once

#include "core/dom/CollectedArray.h"
#include "core/dom/QualifiedName.h"
#include "core/html/HTMLElementFactory.h"
#include "core/html/parser/HTMLAtomCache.h"
#include "core/html/parser/HTMLTextBuffer.h"
#include "core/html/parser/HTMLTreeBuilderTags.h"

#include "platform/memory/Collected.h"
#include <cstdint>
#include <optional>
#include <string>

namespace Quendril {

class DOCTYPETokenData;
class Document;
class DocumentFragment;
class Element;
class HTMLTokenizer;
class Node;
class String;

struct HTMLTreeAttribute {
    QualifiedName name;
    String* value;
};

// One token as the tree builder reads it. Names are interned; a character
// run is read where the tokenizer built it (bytes while it is ASCII): the
// tokenizer's token is left as it is until the tree token is processed.
struct HTMLTreeToken {
    enum Type : uint32_t {
        None = 0,
        DOCTYPE = 1,
        StartTag = 2,
        EndTag = 3,
        Comment = 4,
        Character = 5,
        EndOfFile = 6
    };

    Type type { None };
    String* name { nullptr };
    HTMLTreeTag tag { HTMLTreeTag::Other };
    String* data { nullptr };
    HTMLTextView text;
    DOCTYPETokenData* doctype { nullptr };
    bool selfClosing { false };
    CollectedArray<HTMLTreeAttribute> attributes;
    // The index of the class attribute whose value is the atom of the one
    // class it names (a tag has one class attribute at most), or noClassAtom.
    static constexpr size_t noClassAtom = SIZE_MAX;
    size_t classAtom { noClassAtom };

    // Back to an empty token, keeping the storage of the characters and
    // the attributes for the next one.
    void reset()
    {
        type = None;
        name = nullptr;
        tag = HTMLTreeTag::Other;
        data = nullptr;
        text = HTMLTextView();
        doctype = nullptr;
        selfClosing = false;
        attributes.removeAllKeepingStorage();
        classAtom = noClassAtom;
    }
};

// An open element with the name of the token that made it and, for
// formatting elements, its attributes, so they can be made again from it.
// The namespace is the element's (four words: one per element while the
// page is parsed). Records of popped elements are reused for later ones
// unless they are kept: see HTMLTreeBuilder::recycleClosedItems.
class HTMLParserItem : public Collected {
public:
    Node* node { nullptr };
    String* localName { nullptr };
    HTMLTreeTag tag { HTMLTreeTag::Other }; // Other outside the HTML namespace
    bool isRoot { false };
    bool isHTML { false };
    // Referred to from outside the open-element stack (the active
    // formatting list, the head or context slot): never reused.
    bool kept { false };
    uint32_t attributeCount { 0 };
    HTMLTreeAttribute* attributes { nullptr };

    // The element's namespace URI; the empty string for the root of a
    // fragment and for an element without one.
    String* namespaceURI() const;
    bool is(HTMLTreeTag t) const { return tag == t && isHTML; }
    bool inCategory(uint32_t category) const
    {
        return isRoot ? (category & TagCategorySpecial)
                      : (isHTML && (htmlTreeTagCategories[static_cast<int>(tag)] & category));
    }
};

class HTMLTreeBuilder {
public:
    enum Mode : uint32_t {
        Initial = 0,
        BeforeHTML = 1,
        BeforeHead = 2,
        InHead = 3,
        InHeadNoscript = 4,
        AfterHead = 5,
        InTemplate = 6,
        InBody = 7,
        Text = 8,
        InTable = 9,
        InTableText = 10,
        InCaption = 11,
        InColumnGroup = 12,
        InTableBody = 13,
        InRow = 14,
        InCell = 15,
        InSelect = 16,
        InSelectInTable = 17,
        AfterBody = 18,
        InFrameset = 19,
        AfterFrameset = 20,
        AfterAfterBody = 21,
        AfterAfterFrameset = 22,
    };

    // The most open elements: one more closes the current element and opens
    // beside it.
    static constexpr size_t maximumTreeDepth = 512;

    HTMLTreeBuilder(Document*, HTMLTokenizer*);
    // Fragment parsing: nodes go into fragment; context may be null.
    HTMLTreeBuilder(DocumentFragment*, Element* context, HTMLTokenizer*);
    HTMLTreeBuilder(const HTMLTreeBuilder&) = delete;
    HTMLTreeBuilder& operator=(const HTMLTreeBuilder&) = delete;

    void processToken(HTMLTreeToken&);
    // Ends the parse: pending text is written and every open element popped.
    void finished();

    Mode insertionMode() const { return m_mode; }
    // The script element whose end tag was just processed, for the parser
    // to hand over; the slot is emptied.
    Element* takeScriptToProcess()
    {
        Element* script = m_scriptToProcess;
        m_scriptToProcess = nullptr;
        return script;
    }
    // The element kind of an interned HTML tag name.
    static HTMLTreeTag tagFor(String* name);
    // The same for a name of length ASCII bytes.
    static HTMLTreeTag tagForASCII(const char* name, size_t length);
    // The longest name of a tag the tree builder knows.
    static constexpr size_t maximumTagNameLength = 12;
    // The parse's cache of short atoms (names, values and texts).
    HTMLAtomCache& atomCache() { return *m_atomCache; }

private:
    // The set-up both kinds of parse share; atomCache null gives the parse
    // a cache of its own.
    HTMLTreeBuilder(Document*, HTMLTokenizer*, HTMLAtomCache* atomCache);

    struct Place {
        Node* parent;
        Node* before;
    };

    // Token dispatch.
    void processStartTag(HTMLTreeToken&);
    void processEndTag(HTMLTreeToken&);
    void processCharacters(HTMLTreeToken&);
    void processComment(HTMLTreeToken&);
    void processDoctype(HTMLTreeToken&);
    void processEndOfFile(HTMLTreeToken&);
    void processForeign(HTMLTreeToken&);
    bool processStartTagInHead(HTMLTreeToken&);
    void processStartTagInBody(HTMLTreeToken&);
    void processEndTagInBody(HTMLTreeToken&);
    void processStartTagInTable(HTMLTreeToken&);
    void processEndTagInTable(HTMLTreeToken&);
    void processStartTagInSelect(HTMLTreeToken&);
    void processEndTagInSelect(HTMLTreeToken&);
    void processAnyOtherEndTagInBody(HTMLTreeToken&);
    void processCharactersInBody(HTMLTextView);
    void processCharactersInTable(HTMLTextView);
    void flushPendingTableCharacters();
    void runAdoptionAgency(HTMLTreeToken&);
    void processFakeStartTag(HTMLTreeTag);
    void processFakeEndTag(HTMLTreeTag);
    void processFakeEndTag(String* name, HTMLTreeTag);
    bool processTemplateEndTag();
    void startTemplate(HTMLTreeToken&);
    void closeCell();
    void closePElement();
    void processListItem(HTMLTreeToken&);
    void resetInsertionMode();
    void enterText(HTMLTreeToken&, uint32_t tokenizerState);
    void stopParsing();

    // The open-element stack.
    HTMLParserItem* current() const { return m_stack.isEmpty() ? nullptr : m_stack.last(); }
    HTMLParserItem* adjustedCurrent() const
    {
        if (m_contextItem && m_stack.size() == 1)
            return m_contextItem;
        return current();
    }
    // Asked twice per token: the stack's size is read once.
    bool inForeignContent() const
    {
        size_t size = m_stack.size();
        if (!size)
            return false;
        HTMLParserItem* item = size == 1 && m_contextItem ? m_contextItem : m_stack[size - 1];
        return !item->isHTML && !item->isRoot;
    }
    void push(HTMLParserItem* item)
    {
        m_stack.append(item);
        m_openTemplates += item->is(HTMLTreeTag::Template);
    }
    // Removes the stack entry at index without closing its element.
    void removeStackEntry(size_t index)
    {
        m_openTemplates -= m_stack[index]->is(HTMLTreeTag::Template);
        // The stack keeps its block when it pops: its depth swings across
        // a power of two on every few tags.
        if (index + 1 == m_stack.size())
            m_stack.removeLastKeepingStorage();
        else
            m_stack.removeAt(index);
    }
    // The tree depth of the next element opened: a template's content adds
    // a level of its own.
    size_t openDepth() const { return m_stack.size() + m_openTemplates; }
    // Closes the current element when the stack is at the depth limit, so
    // the element pushed next opens beside it.
    void makeRoomOnStack();
    void pop();
    // Between top-level tokens, makes the records popped during the last
    // one spare for makeItem, except those that are kept. Nothing else holds
    // a popped record then: the stack and the formatting list do not
    // contain it, and the functions that popped it have returned.
    void recycleClosedItems();
    // Queues a record that is neither on the stack nor in the formatting
    // list for recycleClosedItems.
    void closeItem(HTMLParserItem*);
    void popUntilPopped(HTMLTreeTag);
    void popUntilPopped(HTMLParserItem*);
    void popUntilHeadingPopped();
    void clearStackBackTo(uint32_t which);
    bool inScope(HTMLTreeTag, uint32_t scope) const;
    bool inScope(HTMLParserItem*) const;
    bool headingInScope() const;
    long indexOf(const HTMLParserItem*) const;
    long indexOfNode(const Node*) const;
    bool hasTemplateOnStack() const;
    void removeFromStack(HTMLParserItem*);

    // The active formatting list (null entries are markers).
    void appendFormatting(HTMLParserItem*);
    long formattingIndexOf(const HTMLParserItem*) const;
    HTMLParserItem* formattingAfterLastMarker(HTMLTreeTag) const;
    void clearFormattingToLastMarker();
    void removeFormatting(HTMLParserItem*);
    // Removes the list's entry at index, keeping the list's block: the list
    // empties and fills again at every link and emphasis of a page.
    void removeFormattingAt(size_t index);
    void reconstructFormatting();

    // Node creation and placement.
    // classAtom: the index of a class attribute whose value is its one
    // class's atom (HTMLTreeToken::classAtom).
    Element* createElement(String* localName, String* namespaceURI, const HTMLTreeAttribute*,
        size_t count, HTMLTreeTag = HTMLTreeTag::Other,
        size_t classAtom = HTMLTreeToken::noClassAtom);
    // The element class's constructor for a known tag, looked up once per
    // parse; null when the factory has none.
    HTMLElementConstructor constructorFor(HTMLTreeTag);
    HTMLParserItem* makeItem(Element*, String* localName, String* namespaceURI,
        const HTMLTreeAttribute*, size_t count, HTMLTreeTag = HTMLTreeTag::Other);
    // The pushed element's record; null when pushIt is false.
    HTMLParserItem* insertElement(
        HTMLTreeToken&, String* namespaceURI = nullptr, bool pushIt = true);
    HTMLParserItem* insertHTMLElement(HTMLTreeToken& token) { return insertElement(token); }
    void insertVoid(HTMLTreeToken& token) { insertElement(token, nullptr, false); }
    HTMLParserItem* insertFakeElement(HTMLTreeTag);
    HTMLParserItem* recreateFromItem(HTMLParserItem*);
    // Where the next node goes: at the end of the current element (or of
    // target) in the common case, answered inline; foster parenting,
    // template contents and an empty stack take placeAwayFrom.
    Place appropriatePlace(HTMLParserItem* target = nullptr) const
    {
        if (!target)
            target = current();
        if (target && !m_fosterParenting && !target->is(HTMLTreeTag::Template))
            return { target->node, nullptr };
        return placeAwayFrom(target);
    }
    Place placeAwayFrom(HTMLParserItem* target) const;
    void insertAt(Place, Node*);
    void insertText(HTMLTextView);
    void flushPendingText();
    // Pops the SVG script on top of the stack and keeps it for the parser's
    // hand-over.
    void endSVGScript();
    void insertComment(HTMLTreeToken&, Node* parent = nullptr);
    void generateImpliedEndTags(HTMLTreeTag except = HTMLTreeTag::Other, bool thorough = false);
    void mergeAttributes(Element*, HTMLTreeToken&);
    void adjustAttributes(HTMLTreeToken&, bool svg);
    void setQuirksMode(uint32_t mode);

    Document* m_document;
    Node* m_attachmentRoot;
    DocumentFragment* m_fragment { nullptr };
    HTMLParserItem* m_contextItem { nullptr };
    HTMLTokenizer* m_tokenizer;
    HTMLParserItem* m_headItem { nullptr };
    Element* m_form { nullptr };
    Element* m_html { nullptr };
    Element* m_body { nullptr };
    Element* m_scriptToProcess { nullptr };
    CollectedArray<HTMLParserItem*> m_stack;
    size_t m_openTemplates { 0 };
    CollectedArray<HTMLParserItem*> m_formatting;
    // Records popped since the last top-level token, then records ready for
    // reuse: at most maximumSpareItems of each, in blocks that grow with the
    // parse (a fragment of a few elements closes a few). Records beyond them
    // are left to the collector.
    static constexpr size_t maximumSpareItems = 512;
    CollectedArray<HTMLParserItem*> m_closedItems;
    CollectedArray<HTMLParserItem*> m_spareItems;
    // A recycled record's copy of formatting attributes, for the next
    // formatting element with at most as many (a page's links each take it
    // and give it back, instead of a new block and a free per link).
    HTMLTreeAttribute* m_spareAttributes { nullptr };
    uint32_t m_spareAttributeCapacity { 0 };
    // Nesting of processToken: a script run while an element is made may
    // write markup that is parsed before the outer token is done.
    unsigned m_tokenDepth { 0 };
    CollectedArray<uint32_t> m_templateModes;
    Mode m_mode { Initial };
    Mode m_originalMode { Initial };
    bool m_framesetOk { true };
    bool m_fosterParenting { false };
    bool m_skipLeadingNewline { false };
    bool m_stopped { false };
    // Whether the document was served as XML (XHTML, SVG): CDATA sections
    // anywhere, no raw-text elements. Known from the first token on.
    bool hasXMLSyntax();
    bool m_syntaxKnown { false };
    bool m_xmlSyntax { false };
    HTMLTextBuffer m_pendingTableCharacters;
    // Text collected for one place, written as one node when the place
    // changes or another node is inserted.
    Node* m_pendingParent { nullptr };
    Node* m_pendingBefore { nullptr };
    HTMLTextBuffer m_pendingText;
    // A document's parse keeps a cache of its own (its names and texts are
    // the page's), a fragment's uses the shared one.
    HTMLAtomCache* m_atomCache;
    std::optional<HTMLAtomCache> m_ownAtomCache;
    // Per tag: the constructor, once looked up (constructorLookedUp).
    HTMLElementConstructor m_constructors[htmlTreeTagCount + 1] {};
    bool m_constructorLookedUp[htmlTreeTagCount + 1] {};
    String* m_htmlNamespace;
    String* m_svgNamespace;
    String* m_mathNamespace;
};

} // namespace Quendril
