// The tree builder's token entry, the modes before, around and after the body
// (initial to after after frameset, templates, text), the start- and end-tag
// dispatch by mode, characters, end of file and the mode reset.
#include "core/html/parser/HTMLTreeBuilder.h"

#include "core/dom/Comment.h"
#include "core/dom/Document.h"
#include "core/dom/DocumentFragment.h"
#include "core/dom/DocumentType.h"
#include "core/dom/Element.h"
#include "core/dom/Namespaces.h"
#include "core/dom/Text.h"
#include "core/html/HTMLElementFactory.h"
#include "core/html/HTMLTemplateElement.h"
#include "core/html/parser/HTMLNameHash.h"
#include "core/html/parser/HTMLToken.h"
#include "core/html/parser/HTMLTokenizer.h"
#include "core/html/parser/HTMLTreeBuilderRules.h"
#include "core/svg/SVGElement.h"
#include "core/util/AtomicString.h"
#include "core/util/AtomicStringTable.h"

#include <cstring>

namespace Quendril {

using namespace TreeBuilderRules;

namespace {

#include "core/html/parser/HTMLQuirksIdentifiers.h"

    // Picks the document's mode from its doctype. The first rule that matches wins, so order
    // matters: a name other than html gives quirks mode whatever the identifiers say, and each
    // quirks rule is tried before the limited-quirks ones. The caller passes the empty string for
    // a missing identifier, so missing and empty are the same here.
    uint32_t compatibilityModeForDoctype(String* name, String* publicId, String* systemId)
    {
        if (!name->equals("html"))
            return Document::QuirksMode;
        for (const char* prefix : quirksPublicPrefixes) {
            if (startsWithIgnoringASCIICase(publicId, prefix))
                return Document::QuirksMode;
        }
        // These identifiers must match as a whole, unlike the prefixes above: a longer public
        // identifier that merely begins with one of them goes on to the later rules.
        for (const char* whole : quirksPublicIdentifiers) {
            if (equalsIgnoringASCIICase(publicId, whole))
                return Document::QuirksMode;
        }
        for (const char* whole : quirksSystemIdentifiers) {
            if (equalsIgnoringASCIICase(systemId, whole))
                return Document::QuirksMode;
        }
        // For these prefixes the system identifier decides: with an empty one the page gets quirks
        // mode, with any other text limited-quirks mode. This must come after the system
        // identifier list above, which can still force full quirks mode.
        for (const char* prefix : systemDependentPublicPrefixes) {
            if (startsWithIgnoringASCIICase(publicId, prefix))
                return systemId->isEmpty() ? Document::QuirksMode : Document::LimitedQuirksMode;
        }
        for (const char* prefix : limitedQuirksPublicPrefixes) {
            if (startsWithIgnoringASCIICase(publicId, prefix))
                return Document::LimitedQuirksMode;
        }
        return Document::NoQuirksMode;
    }

} // namespace

namespace {

    // A slot keeps a tag number in one byte, so the numbers may not go above 255. Even then at
    // least half of the 512 slots stay zero, which is what ends a probe for an unknown name.
    constexpr size_t tagSlotCount = 512;

    // An open-addressed table from name hashes to tags (plain data, made once).
    const uint8_t* tagSlots()
    {
        // Built by the first caller and kept for the life of the process. The initialization of a
        // function-local static runs once even if several threads arrive together.
        static const auto* slots = [] {
            auto* table = new uint8_t[tagSlotCount]();
            // Counting starts at 1 because a zero byte marks a free slot; a tag numbered 0 could
            // not be told from an empty place.
            for (uint32_t tag = 1; tag <= htmlTreeTagCount; ++tag) {
                const char* name = htmlTreeTagNames[tag];
                size_t slot = hashHTMLNameBytes(name, std::strlen(name)) % tagSlotCount;
                // On a collision the tag moves to the next free slot, wrapping at the end: if slot
                // 511 is taken, slot 0 is tried next. tagForASCII must probe in the same order to
                // find it again.
                while (table[slot])
                    slot = (slot + 1) % tagSlotCount;
                table[slot] = static_cast<uint8_t>(tag);
            }
            return table;
        }();
        return slots;
    }

} // namespace

// Maps a name to its tag by copying it into a byte buffer for tagForASCII. An empty name, one
// longer than maximumTagNameLength or one with a character outside ASCII gives T::Other. Case is
// not folded, so the name must already have the case used in htmlTreeTagNames.
HTMLTreeTag HTMLTreeBuilder::tagFor(String* name)
{
    size_t length = name->length();
    if (!length || length > maximumTagNameLength)
        return T::Other;
    char buffer[maximumTagNameLength];
    for (size_t i = 0; i < length; ++i) {
        char32_t c = name->charAt(i);
        // This has to be tested before the cast below: cut down to a byte, U+0161 would become
        // 0x61 and pass for the letter a.
        if (c >= 0x80)
            return T::Other;
        buffer[i] = static_cast<char>(c);
    }
    return tagForASCII(buffer, length);
}

// Looks a name up by hash and linear probing. The name needs no terminating 0, since its length is
// passed along. The probe stops at the first zero slot, which means that the name is not in the
// table.
HTMLTreeTag HTMLTreeBuilder::tagForASCII(const char* name, size_t length)
{
    if (!length || length > maximumTagNameLength)
        return T::Other;
    const uint8_t* slots = tagSlots();
    for (size_t slot = hashHTMLNameBytes(name, length) % tagSlotCount; slots[slot];
         slot = (slot + 1) % tagSlotCount) {
        const char* candidate = htmlTreeTagNames[slots[slot]];
        // Equal first bytes are not enough, as the candidate may be longer: "t" with length 1
        // agrees with the start of "tr", but candidate[1] is 'r' and not 0, so it is rejected.
        if (!std::strncmp(name, candidate, length) && !candidate[length])
            return static_cast<T>(slots[slot]);
    }
    return T::Other;
}

HTMLTreeBuilder::HTMLTreeBuilder(Document* document, HTMLTokenizer* tokenizer)
    : HTMLTreeBuilder(document, tokenizer, nullptr)
{
}

HTMLTreeBuilder::HTMLTreeBuilder(Document* document, HTMLTokenizer* tokenizer, HTMLAtomCache* atomCache)
    : m_document(document)
    , m_attachmentRoot(document)
    , m_tokenizer(tokenizer)
    , m_atomCache(atomCache)
{
    // Without a cache from the caller the builder makes one inside itself, so m_atomCache is set
    // from here on. The fragment constructor passes the shared fragment cache and so skips this.
    if (!m_atomCache)
        m_atomCache = &m_ownAtomCache.emplace();
    m_htmlNamespace = htmlNamespaceURI();
    m_svgNamespace = svgNamespaceURI();
    m_mathNamespace = mathMLNamespaceURI();
}

// Sets up parsing of a fragment as if inside context. The context element itself is not put on the
// stack; m_contextItem stands for it where the mode is chosen. It also sets the tokenizer's state,
// so the builder must be made before the first token is read.
HTMLTreeBuilder::HTMLTreeBuilder(
    DocumentFragment* fragment, Element* context, HTMLTokenizer* tokenizer)
    : HTMLTreeBuilder(fragment->ownerDocument(), tokenizer, &HTMLAtomCache::sharedForFragments(AtomicStringTable::current()))
{
    m_attachmentRoot = fragment;
    m_fragment = fragment;
    // The bottom of the stack is an item for the fragment node itself. It has an empty name and is
    // marked isRoot, which the frameset and end-of-file rules test for.
    auto* root = new HTMLParserItem;
    root->node = fragment;
    root->localName = String::emptyString;
    root->isRoot = true;
    push(root);
    if (!context) {
        m_mode = InBody;
        return;
    }
    String* ns = context->namespaceURI() ? context->namespaceURI() : String::emptyString;
    m_contextItem = makeItem(
        context, AtomicString::createLowerCaseAtomicString(context->localName()), ns, nullptr, 0);
    // This must come before resetInsertionMode, which reads the last entry of m_templateModes when
    // it meets a template; with the list still empty it would choose InBody.
    if (m_contextItem->is(T::Template))
        m_templateModes.append(InTemplate);
    resetInsertionMode();
    // The nearest form at or above the context becomes the current form, as though its start tag
    // had been parsed. The walk ends at the first parent that is not an element.
    for (Node* node = context; node && node->isElement(); node = node->parentNode()) {
        auto* element = static_cast<Element*>(node);
        if (element->namespaceURI() == m_htmlNamespace && tagFor(element->localName()) == T::Form) {
            m_form = element;
            break;
        }
    }
    // Content of these elements is not ordinary markup, so the tokenizer has to start in the state
    // that their start tag would have led to. Only HTML elements count: an SVG title as context
    // leaves the tokenizer's state as it was.
    if (m_contextItem->isHTML) {
        switch (m_contextItem->tag) {
        case T::Title:
        case T::Textarea:
            m_tokenizer->state = HTMLTokenizer::RCDATAState;
            break;
        case T::Style:
        case T::Xmp:
        case T::Iframe:
        case T::Noembed:
        case T::Noframes:
        case T::Noscript:
            m_tokenizer->state = HTMLTokenizer::RAWTEXTState;
            break;
        case T::Script:
            m_tokenizer->state = HTMLTokenizer::ScriptDataState;
            break;
        case T::Plaintext:
            m_tokenizer->state = HTMLTokenizer::PLAINTEXTState;
            break;
        default:
            break;
        }
    }
}

// A fragment is parsed with its owner's document in m_document, and that document's mode must not
// change because of the fragment, so the call then does nothing.
void HTMLTreeBuilder::setQuirksMode(uint32_t mode)
{
    if (m_fragment)
        return;
    m_document->setCompatibilityMode(static_cast<Document::CompatibilityMode>(mode));
}

// Answers from the document's content type, looked up at the first call and remembered. A content
// type set after that call has no effect on this parser. Fragments count as HTML syntax whatever
// their document is.
bool HTMLTreeBuilder::hasXMLSyntax()
{
    if (!m_syntaxKnown) {
        m_syntaxKnown = true;
        String* type = !m_fragment && m_document ? m_document->contentType() : nullptr;
        m_xmlSyntax = type
            && (type->equals("application/xhtml+xml") || type->equals("application/xml") || type->equals("text/xml")
                || type->equals("image/svg+xml"));
    }
    return m_xmlSyntax;
}

// Opens an element whose content is plain text and switches the tokenizer to tokenizerState for
// it. The mode to return to is kept in the single field m_originalMode; this is enough because
// start tags are dropped in Text mode, so a second such element cannot open inside the first.
void HTMLTreeBuilder::enterText(HTMLTreeToken& token, uint32_t tokenizerState)
{
    insertHTMLElement(token);
    // A document of XML syntax has no raw text: a script's or a style's
    // content is markup there (CDATA sections and references included).
    if (!hasXMLSyntax())
        m_tokenizer->state = tokenizerState;
    m_originalMode = m_mode;
    m_mode = Text;
}

// Entry point for each token. It chooses between the foreign-content rules and the rules of the
// current mode, then updates the tokenizer's flags for the next token. After stopParsing tokens
// are ignored.
void HTMLTreeBuilder::processToken(HTMLTreeToken& token)
{
    if (m_stopped)
        return;
    // Items taken off the stack are reused only between outermost calls. Within a token, code may
    // still hold pointers to them, such as before below, whose comparison with opened needs
    // addresses that are not handed out again meanwhile.
    if (!m_tokenDepth && !m_closedItems.isEmpty())
        recycleClosedItems();
    // Counts nested calls of processToken, as made for the end tag of an empty XML element. The
    // destructor lowers the count on each way out.
    struct DepthScope {
        unsigned& depth;
        explicit DepthScope(unsigned& value)
            : depth(++value)
        {
        }
        ~DepthScope() { --depth; }
    } depthScope(m_tokenDepth);
    // End of file goes to the mode rules even inside foreign content, since those rules are what
    // close the open elements and stop the parser.
    if (inForeignContent() && token.type != HTMLTreeToken::EndOfFile) {
        processForeign(token);
    } else {
        // The pending skip holds for a character run that directly follows the tag which asked for
        // it. It is cleared before the dispatch, not after, so that a start tag handled below can
        // set it again.
        if (token.type != HTMLTreeToken::Character)
            m_skipLeadingNewline = false;
        switch (token.type) {
        case HTMLTreeToken::Character:
            processCharacters(token);
            break;
        case HTMLTreeToken::DOCTYPE:
            processDoctype(token);
            break;
        case HTMLTreeToken::StartTag: {
            // In a document of XML syntax "<x/>" is an empty element: its end
            // tag comes at once (a script then runs as its end tag says).
            HTMLParserItem* before = current();
            bool closeNow = token.selfClosing && hasXMLSyntax();
            processStartTag(token);
            HTMLParserItem* opened = current();
            // The end tag is sent only if the start tag really left a new element of its own name
            // on top. If the tag was ignored, or its element is already closed, the top is
            // unchanged or has another name, and an end tag would then close some outer element.
            if (closeNow && opened && opened != before && opened->localName == token.name) {
                HTMLTreeToken end;
                end.type = HTMLTreeToken::EndTag;
                end.name = token.name;
                end.tag = token.tag;
                processToken(end);
            }
            break;
        }
        case HTMLTreeToken::EndTag:
            processEndTag(token);
            break;
        case HTMLTreeToken::Comment:
            // XML's declaration is no node of the document.
            if (hasXMLSyntax() && !m_document->documentElement() && token.data && token.data->length() >= 4
                && token.data->substring(0, 4)->equals("?xml"))
                break;
            processComment(token);
            break;
        case HTMLTreeToken::EndOfFile:
            processEndOfFile(token);
            break;
        default:
            break;
        }
    }
    // Recomputed after each token because that token may have changed the stack or the mode. The
    // tokenizer reads both flags in its next call; in foreign content and in Text mode a U+0000 is
    // then replaced instead of dropped.
    bool foreign = inForeignContent();
    m_tokenizer->allowCDATA = foreign || hasXMLSyntax();
    m_tokenizer->forceNullCharacterReplacement = foreign || m_mode == Text;
}

// Accepts a doctype in the Initial mode and drops it elsewhere. Even a dropped one ends a run of
// table characters, so those are flushed first.
void HTMLTreeBuilder::processDoctype(HTMLTreeToken& token)
{
    if (m_mode == InTableText)
        flushPendingTableCharacters();
    if (m_mode != Initial)
        return;
    DOCTYPETokenData* data = token.doctype;
    String* publicId
        = data && data->hasPublicIdentifier ? data->publicIdentifier() : String::emptyString;
    String* systemId
        = data && data->hasSystemIdentifier ? data->systemIdentifier() : String::emptyString;
    auto* doctype = new DocumentType(m_document, token.name, publicId, systemId);
    // Pending text is written out before the node is appended, so that the children of the root
    // keep their source order.
    flushPendingText();
    m_attachmentRoot->parserAppendChild(doctype);
    m_mode = BeforeHTML;
    if (m_fragment)
        return;
    // When the tokenizer marked the doctype as broken, or there is no data for it, the identifiers
    // are not looked at and the document gets quirks mode.
    if (!data || data->forceQuirks) {
        setQuirksMode(Document::QuirksMode);
        return;
    }
    setQuirksMode(compatibilityModeForDoctype(token.name, publicId, systemId));
}

// Chooses the comment's parent by mode: the document or fragment before the html element and after
// the end, the bottom item of the stack after the body, and otherwise the place insertComment
// picks for itself.
void HTMLTreeBuilder::processComment(HTMLTreeToken& token)
{
    switch (m_mode) {
    case Initial:
    case BeforeHTML:
    case AfterAfterBody:
    case AfterAfterFrameset:
        insertComment(token, m_attachmentRoot);
        return;
    case AfterBody:
        insertComment(token, m_stack[0]->node);
        return;
    case InTableText:
        // The table characters came before the comment and must be inserted first. The flush has
        // to leave InTableText, or the call below would repeat without end.
        flushPendingTableCharacters();
        processComment(token);
        return;
    default:
        insertComment(token);
        return;
    }
}

// Runs the start tag rules for a tag that is not in the input. It calls processStartTag and not
// processToken, so the foreign-content check and the update of the tokenizer's flags are left to
// the outer call. The token carries no attributes.
void HTMLTreeBuilder::processFakeStartTag(HTMLTreeTag tag)
{
    HTMLTreeToken token;
    token.type = HTMLTreeToken::StartTag;
    token.tag = tag;
    token.name = AtomicString::createAtomicString(htmlTreeTagNames[static_cast<int>(tag)]);
    processStartTag(token);
}

void HTMLTreeBuilder::processFakeEndTag(HTMLTreeTag tag)
{
    processFakeEndTag(
        AtomicString::createAtomicString(htmlTreeTagNames[static_cast<int>(tag)]), tag);
}

// Takes the name as well as the tag, so that an end tag can be made for an element whose tag is
// T::Other and which only its name identifies.
void HTMLTreeBuilder::processFakeEndTag(String* name, HTMLTreeTag tag)
{
    HTMLTreeToken token;
    token.type = HTMLTreeToken::EndTag;
    token.tag = tag;
    token.name = name;
    processEndTag(token);
}

// The head's start tag rules, borrowed by other modes as well. False means that the tag does not
// belong in a head and nothing was done; in InHead the caller then closes the head and handles the
// tag again. True also covers a second head tag, which is dropped.
bool HTMLTreeBuilder::processStartTagInHead(HTMLTreeToken& token)
{
    switch (token.tag) {
    case T::Html:
        processStartTagInBody(token);
        return true;
    case T::Base:
    case T::Basefont:
    case T::Bgsound:
    case T::Command:
    case T::Link:
    case T::Meta:
        insertVoid(token);
        return true;
    case T::Title:
        enterText(token, HTMLTokenizer::RCDATAState);
        return true;
    case T::Noscript:
    case T::Noframes:
    case T::Style:
        enterText(token, HTMLTokenizer::RAWTEXTState);
        return true;
    case T::Script:
        enterText(token, HTMLTokenizer::ScriptDataState);
        return true;
    case T::Template:
        startTemplate(token);
        return true;
    case T::Head:
        return true;
    default:
        return false;
    }
}

// Opens a template and records it in three places: the stack, a null marker in the formatting
// list, and an entry in m_templateModes. processTemplateEndTag undoes all three; changing one side
// without the other would leave the lists out of step.
void HTMLTreeBuilder::startTemplate(HTMLTreeToken& token)
{
    insertHTMLElement(token);
    m_formatting.append(nullptr);
    m_framesetOk = false;
    m_mode = InTemplate;
    m_templateModes.append(InTemplate);
}

// Closes the innermost template, for its end tag and at the end of the file. False means that no
// template was open and nothing changed; processEndOfFile relies on this to end its loop.
bool HTMLTreeBuilder::processTemplateEndTag()
{
    if (!hasTemplateOnStack())
        return false;
    generateImpliedEndTags(T::Other, true);
    popUntilPopped(T::Template);
    clearFormattingToLastMarker();
    if (!m_templateModes.isEmpty())
        m_templateModes.removeAt(m_templateModes.size() - 1);
    // This must follow the removal above. With the modes InTemplate, InTable and the inner
    // template closed, the list holds just InTemplate, and that is what the reset finds if the
    // outer template is the next element to decide.
    resetInsertionMode();
    return true;
}

// Applies the start tag rules of the current mode. Many cases close or open an element, change the
// mode and call this method again with the same token. A p tag as the first token thus sets quirks
// mode, creates html, creates and closes head, creates body and is at last handled in InBody.
void HTMLTreeBuilder::processStartTag(HTMLTreeToken& token)
{
    uint32_t categories = htmlTreeTagCategories[static_cast<int>(token.tag)];
    switch (m_mode) {
    case Initial:
        // Reaching a tag while still in Initial means that no doctype was seen, which gives quirks
        // mode.
        setQuirksMode(Document::QuirksMode);
        m_mode = BeforeHTML;
        [[fallthrough]];
    case BeforeHTML: {
        HTMLParserItem* item;
        if (token.tag == T::Html) {
            item = insertHTMLElement(token);
        } else {
            item = insertFakeElement(T::Html);
        }
        m_html = static_cast<Element*>(item->node);
        m_mode = BeforeHead;
        // The html tag itself is used up by the element just made. Any other tag has only caused
        // that element and still has to be handled in BeforeHead.
        if (token.tag == T::Html)
            return;
        processStartTag(token);
        return;
    }
    case BeforeHead:
        if (token.tag == T::Html) {
            processStartTagInBody(token);
            return;
        }
        if (token.tag == T::Head) {
            m_headItem = insertHTMLElement(token);
            m_mode = InHead;
            return;
        }
        m_headItem = insertFakeElement(T::Head);
        m_mode = InHead;
        processStartTag(token);
        return;
    case InHead:
    case InHeadNoscript:
        if (processStartTagInHead(token))
            return;
        // The tag does not belong in the head, so the head is closed and the tag is tried again
        // after it.
        pop();
        m_mode = AfterHead;
        processStartTag(token);
        return;
    case AfterHead:
        switch (token.tag) {
        case T::Html:
            processStartTagInBody(token);
            return;
        case T::Body:
            // A body tag in the source rules out a later frameset. The body created further down
            // for other content leaves m_framesetOk as it is.
            m_framesetOk = false;
            m_body = static_cast<Element*>(insertHTMLElement(token)->node);
            m_mode = InBody;
            return;
        case T::Frameset:
            insertHTMLElement(token);
            m_mode = InFrameset;
            return;
        case T::Base:
        case T::Basefont:
        case T::Bgsound:
        case T::Link:
        case T::Meta:
        case T::Noframes:
        case T::Script:
        case T::Style:
        case T::Template:
        case T::Title: {
            // These elements go into the head although it is closed. It is put back on the stack
            // just for the insertion and then removed by item and not by pop, because a script,
            // style or template opened meanwhile lies above it and must stay open.
            HTMLParserItem* head = m_headItem;
            if (!head)
                break;
            push(head);
            processStartTagInHead(token);
            removeFromStack(head);
            return;
        }
        case T::Head:
            return;
        default:
            break;
        }
        m_body = static_cast<Element*>(insertFakeElement(T::Body)->node);
        m_mode = InBody;
        processStartTag(token);
        return;
    case InTemplate:
        switch (token.tag) {
        case T::Link:
        case T::Meta:
        case T::Script:
        case T::Style:
        case T::Template:
            processStartTagInHead(token);
            return;
        default:
            break;
        }
        {
            // The first real content shows what the template holds, and the mode is chosen to fit.
            // A td tag gives InRow, where it becomes a cell directly in the template; a tr tag
            // gives InTableBody.
            Mode next = InBody;
            switch (token.tag) {
            case T::Caption:
            case T::Colgroup:
            case T::Tbody:
            case T::Tfoot:
            case T::Thead:
                next = InTable;
                break;
            case T::Col:
                next = InColumnGroup;
                break;
            case T::Tr:
                next = InTableBody;
                break;
            case T::Td:
            case T::Th:
                next = InRow;
                break;
            case T::Frame:
                next = InFrameset;
                break;
            default:
                break;
            }
            // The entry is replaced, not added, as there is one for each open template. A later
            // resetInsertionMode that stops at this template then comes back to the chosen mode.
            if (!m_templateModes.isEmpty())
                m_templateModes.last() = next;
            m_mode = next;
            processStartTag(token);
        }
        return;
    case InBody:
        processStartTagInBody(token);
        return;
    case Text:
        return;
    case InTable:
        processStartTagInTable(token);
        return;
    case InTableText:
        flushPendingTableCharacters();
        processStartTag(token);
        return;
    case InCaption:
        if (!(categories & TagCategoryTablepart)) {
            processStartTagInBody(token);
            return;
        }
        // The mode may come from a fragment's context with no caption on the stack. There is then
        // nothing to close, and the tag is dropped.
        if (!inScope(T::Caption, TableScope))
            return;
        generateImpliedEndTags();
        popUntilPopped(T::Caption);
        clearFormattingToLastMarker();
        m_mode = InTable;
        processStartTag(token);
        return;
    case InColumnGroup:
        switch (token.tag) {
        case T::Html:
            processStartTagInBody(token);
            return;
        case T::Col:
            insertVoid(token);
            return;
        case T::Template:
            processStartTagInHead(token);
            return;
        default:
            // In a template or a fragment this mode can be active without an open colgroup. A div
            // tag after a col directly in a template, for example, is dropped here.
            if (!current()->is(T::Colgroup))
                return;
            pop();
            m_mode = InTable;
            processStartTag(token);
            return;
        }
    case InTableBody:
        switch (token.tag) {
        case T::Tr:
            clearStackBackTo(ToTableBody);
            insertHTMLElement(token);
            m_mode = InRow;
            return;
        // A cell without a row gets one: the tr is created first and the cell's tag is handled
        // again in InRow.
        case T::Th:
        case T::Td:
            clearStackBackTo(ToTableBody);
            insertFakeElement(T::Tr);
            m_mode = InRow;
            processStartTag(token);
            return;
        case T::Caption:
        case T::Col:
        case T::Colgroup:
        case T::Tbody:
        case T::Tfoot:
        case T::Thead:
            // Any of these tags ends the current table section. With no section in scope, as in a
            // fragment, there is nothing to end and the tag is dropped.
            if (!inScope(T::Tbody, TableScope) && !inScope(T::Thead, TableScope)
                && !inScope(T::Tfoot, TableScope))
                return;
            clearStackBackTo(ToTableBody);
            pop();
            m_mode = InTable;
            processStartTag(token);
            return;
        default:
            processStartTagInTable(token);
            return;
        }
    case InRow:
        switch (token.tag) {
        case T::Th:
        case T::Td:
            clearStackBackTo(ToTableRow);
            insertHTMLElement(token);
            m_mode = InCell;
            // The null marker keeps formatting elements opened inside the cell apart from those
            // outside it. Closing the cell clears the list back to this marker.
            m_formatting.append(nullptr);
            return;
        case T::Caption:
        case T::Col:
        case T::Colgroup:
        case T::Tbody:
        case T::Tfoot:
        case T::Thead:
        case T::Tr:
            // A new row or section ends the open row first. The tag is then handled again in
            // InTableBody, which may in turn close the section.
            if (!inScope(T::Tr, TableScope))
                return;
            clearStackBackTo(ToTableRow);
            pop();
            m_mode = InTableBody;
            processStartTag(token);
            return;
        default:
            processStartTagInTable(token);
            return;
        }
    case InCell:
        if (!(categories & TagCategoryTablepart)) {
            processStartTagInBody(token);
            return;
        }
        // A table part inside a cell ends that cell and is handled again outside it. closeCell
        // must leave the InCell mode, or the repeated call would come back here.
        if (!inScope(T::Td, TableScope) && !inScope(T::Th, TableScope))
            return;
        closeCell();
        processStartTag(token);
        return;
    case InSelect:
        processStartTagInSelect(token);
        return;
    case InSelectInTable:
        switch (token.tag) {
        case T::Caption:
        case T::Table:
        case T::Tbody:
        case T::Tfoot:
        case T::Thead:
        case T::Tr:
        case T::Td:
        case T::Th:
            // A table tag inside a select closes the select without a scope test;
            // resetInsertionMode chooses this mode only for a select that is on the stack. The tag
            // is then handled by the mode of what surrounds it.
            popUntilPopped(T::Select);
            resetInsertionMode();
            processStartTag(token);
            return;
        default:
            processStartTagInSelect(token);
            return;
        }
    case AfterBody:
    case AfterAfterBody:
        if (token.tag == T::Html) {
            processStartTagInBody(token);
            return;
        }
        // Content after the end of the body returns to the InBody mode and is handled as if the
        // body had not ended.
        m_mode = InBody;
        processStartTag(token);
        return;
    case InFrameset:
        switch (token.tag) {
        case T::Html:
            processStartTagInBody(token);
            return;
        case T::Frameset:
            insertHTMLElement(token);
            return;
        case T::Frame:
            insertVoid(token);
            return;
        case T::Noframes:
            processStartTagInHead(token);
            return;
        case T::Template:
            startTemplate(token);
            return;
        default:
            return;
        }
    case AfterFrameset:
    case AfterAfterFrameset:
        if (token.tag == T::Html)
            processStartTagInBody(token);
        else if (token.tag == T::Noframes)
            processStartTagInHead(token);
        return;
    }
}

// Applies the end tag rules of the current mode. The early cases fall through, each creating one
// missing element. A br end tag as the first token passes through all of them and reaches InBody,
// while a p end tag there sets quirks mode, moves to BeforeHTML and is dropped without creating
// anything.
void HTMLTreeBuilder::processEndTag(HTMLTreeToken& token)
{
    switch (m_mode) {
    case Initial:
        setQuirksMode(Document::QuirksMode);
        m_mode = BeforeHTML;
        [[fallthrough]];
    case BeforeHTML:
        if (token.tag != T::Head && token.tag != T::Body && token.tag != T::Html
            && token.tag != T::Br)
            return;
        m_html = static_cast<Element*>(insertFakeElement(T::Html)->node);
        m_mode = BeforeHead;
        [[fallthrough]];
    case BeforeHead:
        if (token.tag != T::Head && token.tag != T::Body && token.tag != T::Html
            && token.tag != T::Br)
            return;
        m_headItem = insertFakeElement(T::Head);
        m_mode = InHead;
        [[fallthrough]];
    case InHead:
    case InHeadNoscript:
        if (token.tag == T::Template) {
            processTemplateEndTag();
            return;
        }
        if (token.tag == T::Head) {
            pop();
            m_mode = AfterHead;
            return;
        }
        if (token.tag != T::Body && token.tag != T::Html && token.tag != T::Br)
            return;
        pop();
        m_mode = AfterHead;
        [[fallthrough]];
    // Entered from above with the head just closed, or directly. Of the end tags, body, html and
    // br create a body and are handled in it; a template's closes the template, and the rest are
    // dropped.
    case AfterHead:
        if (token.tag == T::Template) {
            processTemplateEndTag();
            return;
        }
        if (token.tag != T::Body && token.tag != T::Html && token.tag != T::Br)
            return;
        m_body = static_cast<Element*>(insertFakeElement(T::Body)->node);
        m_mode = InBody;
        processEndTag(token);
        return;
    case InTemplate:
        if (token.tag == T::Template)
            processTemplateEndTag();
        return;
    case InBody:
        processEndTagInBody(token);
        return;
    case Text:
        // A script's text is complete before the parser hands it over.
        if (current()->is(T::Script) && current()->isHTML) {
            flushPendingText();
            // The element is only noted here, before the pop takes it off the stack; running it is
            // left to the code that reads m_scriptToProcess.
            m_scriptToProcess = static_cast<Element*>(current()->node);
        }
        pop();
        // Undoes enterText: the mode goes back to the one saved there and the tokenizer returns to
        // reading markup. In XML syntax the tokenizer's state was not changed, and setting it does
        // no harm.
        m_mode = m_originalMode;
        m_tokenizer->state = HTMLTokenizer::DataState;
        return;
    case InTable:
        processEndTagInTable(token);
        return;
    case InTableText:
        flushPendingTableCharacters();
        processEndTag(token);
        return;
    case InCaption:
        switch (token.tag) {
        case T::Caption:
        case T::Table:
            if (!inScope(T::Caption, TableScope))
                return;
            generateImpliedEndTags();
            popUntilPopped(T::Caption);
            clearFormattingToLastMarker();
            m_mode = InTable;
            // The end tag of the table has so far closed just the caption and must now close the
            // table too. A caption's own end tag is finished.
            if (token.tag == T::Table)
                processEndTag(token);
            return;
        case T::Body:
        case T::Col:
        case T::Colgroup:
        case T::Html:
        case T::Tbody:
        case T::Td:
        case T::Tfoot:
        case T::Th:
        case T::Thead:
        case T::Tr:
            return;
        default:
            processEndTagInBody(token);
            return;
        }
    case InColumnGroup:
        switch (token.tag) {
        case T::Colgroup:
            if (current()->is(T::Colgroup)) {
                pop();
                m_mode = InTable;
            }
            return;
        case T::Col:
            return;
        case T::Template:
            processTemplateEndTag();
            return;
        default:
            if (!current()->is(T::Colgroup))
                return;
            pop();
            m_mode = InTable;
            processEndTag(token);
            return;
        }
    case InTableBody:
        switch (token.tag) {
        case T::Tbody:
        case T::Tfoot:
        case T::Thead:
            // The section named must be the one that is open: a tbody end tag inside a thead is
            // not in scope and is dropped.
            if (!inScope(token.tag, TableScope))
                return;
            clearStackBackTo(ToTableBody);
            pop();
            m_mode = InTable;
            return;
        // Closes whichever section is open and then handles the tag again in InTable, where the
        // table itself is closed.
        case T::Table:
            if (!inScope(T::Tbody, TableScope) && !inScope(T::Thead, TableScope)
                && !inScope(T::Tfoot, TableScope))
                return;
            clearStackBackTo(ToTableBody);
            pop();
            m_mode = InTable;
            processEndTag(token);
            return;
        case T::Body:
        case T::Caption:
        case T::Col:
        case T::Colgroup:
        case T::Html:
        case T::Td:
        case T::Th:
        case T::Tr:
            return;
        default:
            processEndTagInTable(token);
            return;
        }
    case InRow:
        switch (token.tag) {
        case T::Tr:
            if (!inScope(T::Tr, TableScope))
                return;
            clearStackBackTo(ToTableRow);
            pop();
            m_mode = InTableBody;
            return;
        case T::Table:
            if (!inScope(T::Tr, TableScope))
                return;
            clearStackBackTo(ToTableRow);
            pop();
            m_mode = InTableBody;
            processEndTag(token);
            return;
        case T::Tbody:
        case T::Tfoot:
        case T::Thead:
            // Both the named section and a row must be open. The row is closed here and the
            // section by the repeated call in InTableBody.
            if (!inScope(token.tag, TableScope) || !inScope(T::Tr, TableScope))
                return;
            clearStackBackTo(ToTableRow);
            pop();
            m_mode = InTableBody;
            processEndTag(token);
            return;
        case T::Body:
        case T::Caption:
        case T::Col:
        case T::Colgroup:
        case T::Html:
        case T::Td:
        case T::Th:
            return;
        default:
            processEndTagInTable(token);
            return;
        }
    case InCell:
        switch (token.tag) {
        case T::Td:
        case T::Th:
            // The kind of cell has to agree: a th end tag inside a td finds no th in scope and
            // leaves the cell open.
            if (!inScope(token.tag, TableScope))
                return;
            generateImpliedEndTags();
            popUntilPopped(token.tag);
            clearFormattingToLastMarker();
            m_mode = InRow;
            return;
        case T::Body:
        case T::Caption:
        case T::Col:
        case T::Colgroup:
        case T::Html:
            return;
        case T::Table:
        case T::Tbody:
        case T::Tfoot:
        case T::Thead:
        case T::Tr:
            // Checked before the cell is touched, so that a tag for something not open, such as a
            // tfoot end tag in a table without one, does not close the cell.
            if (!inScope(token.tag, TableScope))
                return;
            closeCell();
            processEndTag(token);
            return;
        default:
            processEndTagInBody(token);
            return;
        }
    case InSelect:
        processEndTagInSelect(token);
        return;
    case InSelectInTable:
        switch (token.tag) {
        case T::Caption:
        case T::Table:
        case T::Tbody:
        case T::Tfoot:
        case T::Thead:
        case T::Tr:
        case T::Td:
        case T::Th:
            // Unlike the start tags, these end tags close the select only if the element they name
            // is open outside it; otherwise the select stays as it is.
            if (!inScope(token.tag, TableScope))
                return;
            popUntilPopped(T::Select);
            resetInsertionMode();
            processEndTag(token);
            return;
        default:
            processEndTagInSelect(token);
            return;
        }
    case AfterBody:
        if (token.tag == T::Html) {
            // A fragment stays in AfterBody, since the html end tag in it does not end the
            // document.
            if (!m_fragment)
                m_mode = AfterAfterBody;
            return;
        }
        m_mode = InBody;
        processEndTag(token);
        return;
    case AfterAfterBody:
        m_mode = InBody;
        processEndTag(token);
        return;
    case InFrameset:
        if (token.tag == T::Frameset) {
            // At the root or at html no frameset is open, so there is nothing to pop.
            if (current()->isRoot || current()->is(T::Html))
                return;
            pop();
            // With nested framesets the mode stays until the outermost is closed: after the inner
            // end tag the top is still a frameset.
            if (!m_fragment && !current()->is(T::Frameset))
                m_mode = AfterFrameset;
        }
        return;
    case AfterFrameset:
        if (token.tag == T::Html)
            m_mode = AfterAfterFrameset;
        return;
    case AfterAfterFrameset:
        return;
    }
}

// Works through a run of characters with a view whose front is cut off as characters are used.
// Each turn of the loop uses characters or moves the mode on. For two spaces and "hi" in Initial
// the spaces are dropped, then "hi" causes html, head and body and goes whole into the body.
void HTMLTreeBuilder::processCharacters(HTMLTreeToken& token)
{
    // The rules below take characters off the front of the run.
    HTMLTextView text = token.text;
    // Drops one line feed at most, and the request is used up even if the run begins with another
    // character.
    if (m_skipLeadingNewline) {
        m_skipLeadingNewline = false;
        if (!text.isEmpty() && text[0] == '\n')
            text = text.from(1);
    }
    while (!text.isEmpty()) {
        switch (m_mode) {
        case Initial:
        case BeforeHTML:
        case BeforeHead: {
            // White space before the head is dropped and creates no elements; the first other
            // character does.
            text = text.from(leadingWhitespace(text));
            if (text.isEmpty())
                return;
            if (m_mode == Initial) {
                setQuirksMode(Document::QuirksMode);
                m_mode = BeforeHTML;
            } else if (m_mode == BeforeHTML) {
                m_html = static_cast<Element*>(insertFakeElement(T::Html)->node);
                m_mode = BeforeHead;
            } else {
                m_headItem = insertFakeElement(T::Head);
                m_mode = InHead;
            }
            continue;
        }
        case InHead:
        case InHeadNoscript:
        case AfterHead: {
            // From the head on, white space is kept as text at the current place. What follows it
            // closes the head or creates the body, and the loop goes on with the rest.
            size_t run = leadingWhitespace(text);
            insertText(text.first(run));
            text = text.from(run);
            if (text.isEmpty())
                return;
            if (m_mode == AfterHead) {
                m_body = static_cast<Element*>(insertFakeElement(T::Body)->node);
                m_mode = InBody;
            } else {
                pop();
                m_mode = AfterHead;
            }
            continue;
        }
        case Text:
        case InSelect:
        case InSelectInTable:
            insertText(text);
            return;
        case AfterBody:
        case AfterAfterBody: {
            size_t run = leadingWhitespace(text);
            if (run) {
                // Whitespace after the body still goes into the body.
                processCharactersInBody(text.first(run));
                text = text.from(run);
                continue;
            }
            // The mode changes but the text does not, so the next turn of the loop handles the
            // same characters in InBody.
            m_mode = InBody;
            continue;
        }
        case InFrameset:
        case AfterFrameset:
        case AfterAfterFrameset: {
            // Only the white space counts; it is ASCII.
            std::string space;
            // White space is gathered from the whole run, not just its start: from "a b c" the two
            // spaces remain and the letters are dropped.
            for (size_t i = 0; i < text.length(); ++i) {
                char32_t c = text[i];
                if (TreeBuilderRules::isWhitespace(c))
                    space.push_back(static_cast<char>(c));
            }
            HTMLTextView spaceText(space.data(), space.size());
            if (m_mode == AfterAfterFrameset)
                processCharactersInBody(spaceText);
            else
                insertText(spaceText);
            return;
        }
        case InTable:
        case InTableBody:
        case InRow:
            processCharactersInTable(text);
            return;
        case InTableText:
            // Characters in a table are collected over several tokens, because how they are
            // inserted depends on the complete run. Any token of another kind flushes them before
            // it is handled.
            m_pendingTableCharacters.append(text);
            return;
        case InColumnGroup: {
            size_t run = leadingWhitespace(text);
            insertText(text.first(run));
            text = text.from(run);
            if (text.isEmpty())
                return;
            // If no colgroup is open, the rest of the run has no place to go and is dropped;
            // otherwise the colgroup is closed and the rest is handled as table text.
            if (!current()->is(T::Colgroup))
                return;
            pop();
            m_mode = InTable;
            continue;
        }
        case InTemplate:
        case InBody:
        case InCaption:
        case InCell:
            processCharactersInBody(text);
            return;
        }
    }
}

// Brings the document to its end by moving the mode on until a case stops the parser. An empty
// input goes through Initial, BeforeHTML, BeforeHead, InHead and AfterHead, and so still gets
// html, head and body elements.
void HTMLTreeBuilder::processEndOfFile(HTMLTreeToken&)
{
    for (;;) {
        switch (m_mode) {
        case Initial:
            setQuirksMode(Document::QuirksMode);
            m_mode = BeforeHTML;
            continue;
        case BeforeHTML:
            m_html = static_cast<Element*>(insertFakeElement(T::Html)->node);
            m_mode = BeforeHead;
            continue;
        case BeforeHead:
            m_headItem = insertFakeElement(T::Head);
            m_mode = InHead;
            continue;
        case InHead:
        case InHeadNoscript:
            pop();
            m_mode = AfterHead;
            continue;
        case AfterHead:
            m_body = static_cast<Element*>(insertFakeElement(T::Body)->node);
            m_mode = InBody;
            continue;
        case Text:
            // The element was cut off by the end of the input. It is closed, but unlike in
            // processEndTag a script is not put into m_scriptToProcess.
            pop();
            m_mode = m_originalMode;
            continue;
        case InTableText:
            flushPendingTableCharacters();
            continue;
        case InColumnGroup:
            // With only the fragment's root on the stack nothing is left to close. Otherwise a
            // template may surround the column group and is dealt with below.
            if (m_stack.size() == 1 && current()->isRoot) {
                stopParsing();
                return;
            }
            break;
        case AfterBody:
        case AfterFrameset:
        case AfterAfterBody:
        case AfterAfterFrameset:
        case InFrameset:
            stopParsing();
            return;
        default:
            break;
        }
        // Closes one open template for each turn and then applies the rules of the mode around it.
        // Each success removes a template from the stack, so the loop comes to an end.
        if (!m_templateModes.isEmpty() && processTemplateEndTag())
            continue;
        stopParsing();
        return;
    }
}

void HTMLTreeBuilder::stopParsing()
{
    // Text still waiting belongs to the open elements, so it has to be written before they are
    // popped.
    flushPendingText();
    while (!m_stack.isEmpty())
        pop();
    m_stopped = true;
}

// Makes sure that the open elements are closed even when no end-of-file token came. After a normal
// end this does nothing.
void HTMLTreeBuilder::finished()
{
    if (!m_stopped)
        stopParsing();
}

// Works out the mode from the open elements, going from the top of the stack down to the first one
// that decides it. Used after a change that may have closed several elements at once, and at the
// start of a fragment.
void HTMLTreeBuilder::resetInsertionMode()
{
    for (size_t i = m_stack.size(); i--;) {
        HTMLParserItem* item = m_stack[i];
        bool last = i == 0;
        // At the bottom of a fragment's stack is the nameless root, so the context element is
        // examined in its place.
        if (last && m_contextItem)
            item = m_contextItem;
        // Elements of other namespaces do not decide the mode, even if their names look like HTML
        // ones.
        if (item->isHTML) {
            switch (item->tag) {
            case T::Select:
                if (!last) {
                    // Looks for a table around the select. With html, body, table, tbody, tr, td
                    // and select at 0 to 6, the search runs from 5 down and finds the table at 2.
                    // A template met first cuts the select off from any table outside it.
                    for (size_t j = i; j-- > 0;) {
                        HTMLParserItem* ancestor = m_stack[j];
                        if (ancestor->is(T::Template))
                            break;
                        if (ancestor->is(T::Table)) {
                            m_mode = InSelectInTable;
                            return;
                        }
                    }
                }
                m_mode = InSelect;
                return;
            case T::Td:
            case T::Th:
                m_mode = InCell;
                return;
            case T::Tr:
                m_mode = InRow;
                return;
            case T::Tbody:
            case T::Thead:
            case T::Tfoot:
                m_mode = InTableBody;
                return;
            case T::Caption:
                m_mode = InCaption;
                return;
            case T::Colgroup:
                m_mode = InColumnGroup;
                return;
            case T::Table:
                m_mode = InTable;
                return;
            case T::Template:
                m_mode = m_templateModes.isEmpty() ? InBody
                                                   : static_cast<Mode>(m_templateModes.last());
                return;
            case T::Head:
                // A head that is merely the fragment's context does not count as open; it falls to
                // the test for the last item below and gives InBody.
                if (!last) {
                    m_mode = InHead;
                    return;
                }
                break;
            case T::Body:
                m_mode = InBody;
                return;
            case T::Frameset:
                m_mode = InFrameset;
                return;
            case T::Html:
                // m_headItem tells whether a head has been created yet, since a closed head is no
                // longer on the stack.
                m_mode = m_headItem ? AfterHead : BeforeHead;
                return;
            default:
                break;
            }
        }
        // Nothing on the stack decided the mode, as with a div for a fragment's context, so body
        // rules apply.
        if (last) {
            m_mode = InBody;
            return;
        }
    }
}

} // namespace Quendril
