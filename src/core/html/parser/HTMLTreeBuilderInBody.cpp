// The tree builder's in-body rules: block and formatting start tags, list
// items, the adoption agency for misnested formatting end tags, and text.
#include "core/html/parser/HTMLTreeBuilder.h"

#include "core/dom/Comment.h"
#include "core/dom/Document.h"
#include "core/dom/DocumentFragment.h"
#include "core/dom/Element.h"
#include "core/dom/Namespaces.h"
#include "core/dom/Text.h"
#include "core/html/HTMLElementFactory.h"
#include "core/html/HTMLTemplateElement.h"
#include "core/html/parser/HTMLTokenizer.h"
#include "core/html/parser/HTMLTreeBuilderRules.h"
#include "core/svg/SVGElement.h"
#include "core/util/AtomicString.h"

namespace Quendril {

using namespace TreeBuilderRules;

// Applies the in-body rules to tags and text, keeping the open-element stack and the active
// formatting list in step. Start and end tags each go through a switch on the tag and then through
// category tests for tags without a case of their own. Before most inline content,
// reconstructFormatting reopens formatting elements that were closed too early; before most
// blocks, closePElement ends an open p. Formatting end tags go to runAdoptionAgency, which
// rebuilds the tree where elements overlap. m_framesetOk is cleared along the way by content that
// rules out a later frameset.
void HTMLTreeBuilder::closePElement()
{
    if (inScope(T::P, ButtonScope))
        processFakeEndTag(T::P);
}

// Ends an open item of the same kind before opening the new one. The walk goes from the top of the
// stack and stops at a special element other than address, div or p: with ul, li, div open, a new
// li passes the div and ends the old li.
void HTMLTreeBuilder::processListItem(HTMLTreeToken& token)
{
    m_framesetOk = false;
    for (size_t i = m_stack.size(); i--;) {
        HTMLParserItem* item = m_stack[i];
        bool matches = token.tag == T::Li ? item->is(T::Li) : (item->is(T::Dd) || item->is(T::Dt));
        if (matches) {
            // The open item's own name is used, not the token's, since a dt may have to end a dd
            // and the other way round.
            processFakeEndTag(item->localName, item->tag);
            break;
        }
        if (item->inCategory(TagCategorySpecial) && !item->is(T::Address) && !item->is(T::Div)
            && !item->is(T::P))
            break;
    }
    closePElement();
    insertHTMLElement(token);
}

void HTMLTreeBuilder::processStartTagInBody(HTMLTreeToken& token)
{
    uint32_t categories = htmlTreeTagCategories[static_cast<int>(token.tag)];
    switch (token.tag) {
    case T::Html:
        // No second html element is made: the attributes are merged into the existing one, and the
        // tag is ignored inside a template or a fragment parse.
        if (!hasTemplateOnStack() && !m_fragment)
            mergeAttributes(m_html, token);
        return;
    case T::Base:
    case T::Basefont:
    case T::Bgsound:
    case T::Command:
    case T::Link:
    case T::Meta:
    case T::Noframes:
    case T::Script:
    case T::Style:
    case T::Title:
    case T::Template:
        processStartTagInHead(token);
        return;
    case T::Body:
        if (m_stack.size() > 1 && m_stack[1]->is(T::Body) && !hasTemplateOnStack()) {
            m_framesetOk = false;
            mergeAttributes(static_cast<Element*>(m_stack[1]->node), token);
        }
        return;
    case T::Frameset:
        // A frameset can replace the body only while m_framesetOk holds. The body is detached and
        // the stack popped down to its first entry, so the frameset is inserted in the root
        // element.
        if (m_stack.size() > 1 && m_stack[1]->is(T::Body) && m_framesetOk) {
            Node* body = m_stack[1]->node;
            if (body->parentNode())
                body->parentNode()->parserRemoveChild(body);
            while (m_stack.size() > 1)
                pop();
            insertHTMLElement(token);
            m_mode = InFrameset;
        }
        return;
    case T::H1:
    case T::H2:
    case T::H3:
    case T::H4:
    case T::H5:
    case T::H6:
        closePElement();
        // Only the current element is checked: an h2 directly inside an open h1 closes it, but an
        // h2 inside a span in that h1 does not.
        if (current()->inCategory(TagCategoryHeading))
            pop();
        insertHTMLElement(token);
        return;
    case T::Pre:
    case T::Listing:
        closePElement();
        insertHTMLElement(token);
        m_framesetOk = false;
        m_skipLeadingNewline = true;
        return;
    case T::Form:
        if (m_form && !hasTemplateOnStack())
            return;
        closePElement();
        {
            // A form inside a template is not remembered in m_form, so it neither blocks later
            // forms nor is found by the pointer when a form end tag comes.
            bool inTemplate = hasTemplateOnStack();
            HTMLParserItem* item = insertHTMLElement(token);
            if (!inTemplate)
                m_form = static_cast<Element*>(item->node);
        }
        return;
    case T::Li:
    case T::Dd:
    case T::Dt:
        processListItem(token);
        return;
    case T::Plaintext:
        closePElement();
        insertHTMLElement(token);
        m_tokenizer->state = HTMLTokenizer::PLAINTEXTState;
        return;
    case T::Button:
        if (inScope(T::Button, DefaultScope)) {
            processFakeEndTag(T::Button);
            // The token is dispatched again from the start, because ending the old button changes
            // the stack that the rules look at.
            processStartTag(token);
            return;
        }
        reconstructFormatting();
        insertHTMLElement(token);
        m_framesetOk = false;
        return;
    case T::A:
        if (HTMLParserItem* open = formattingAfterLastMarker(T::A)) {
            processFakeEndTag(T::A);
            // The end tag may leave the old link in the list or on the stack, so it is taken out
            // of both here. The record can still be compared even if it was closed, because closed
            // records are recycled only between top-level tokens.
            removeFormatting(open);
            long index = indexOf(open);
            if (index >= 0)
                removeStackEntry(static_cast<size_t>(index));
        }
        reconstructFormatting();
        appendFormatting(insertHTMLElement(token));
        return;
    case T::Nobr:
        // Reconstruction comes first because it can reopen a nobr, which the scope test must see.
        // Ending that nobr may close other formatting elements, hence the second call.
        reconstructFormatting();
        if (inScope(T::Nobr, DefaultScope)) {
            processFakeEndTag(T::Nobr);
            reconstructFormatting();
        }
        appendFormatting(insertHTMLElement(token));
        return;
    case T::Applet:
    case T::Marquee:
    case T::Object:
        reconstructFormatting();
        insertHTMLElement(token);
        // The null entry is a marker that keeps formatting from outside from being reopened inside
        // this element. The matching end tag clears the list back to it.
        m_formatting.append(nullptr);
        m_framesetOk = false;
        return;
    case T::Table:
        // In quirks mode a table may stay inside an open p.
        if (m_document->compatibilityMode() != Document::QuirksMode)
            closePElement();
        insertHTMLElement(token);
        m_framesetOk = false;
        m_mode = InTable;
        return;
    case T::Image:
        // Name and tag are changed together, so that the element and everything that looks at the
        // tag agree on img.
        token.name = AtomicString::createAtomicString("img");
        token.tag = T::Img;
        [[fallthrough]];
    case T::Area:
    case T::Br:
    case T::Embed:
    case T::Img:
    case T::Keygen:
    case T::Wbr:
        reconstructFormatting();
        insertVoid(token);
        m_framesetOk = false;
        return;
    case T::Input: {
        reconstructFormatting();
        insertVoid(token);
        bool hidden = isHiddenInput(token);
        if (!hidden)
            m_framesetOk = false;
        return;
    }
    case T::Param:
    case T::Source:
    case T::Track:
        insertVoid(token);
        return;
    case T::Hr:
        closePElement();
        insertVoid(token);
        m_framesetOk = false;
        return;
    case T::Textarea:
        m_skipLeadingNewline = true;
        m_framesetOk = false;
        enterText(token, HTMLTokenizer::RCDATAState);
        return;
    case T::Xmp:
        closePElement();
        reconstructFormatting();
        m_framesetOk = false;
        enterText(token, HTMLTokenizer::RAWTEXTState);
        return;
    case T::Iframe:
        m_framesetOk = false;
        enterText(token, HTMLTokenizer::RAWTEXTState);
        return;
    case T::Noembed:
    case T::Noscript:
        enterText(token, HTMLTokenizer::RAWTEXTState);
        return;
    case T::Select:
        reconstructFormatting();
        insertHTMLElement(token);
        m_framesetOk = false;
        // The mode at the time the select opens decides: a select opened in InCell switches to
        // InSelectInTable, one opened in InBody to InSelect.
        if (m_mode == InTable || m_mode == InCaption || m_mode == InTableBody || m_mode == InRow
            || m_mode == InCell)
            m_mode = InSelectInTable;
        else
            m_mode = InSelect;
        return;
    case T::Optgroup:
    case T::Option:
        if (current()->is(T::Option))
            processFakeEndTag(T::Option);
        reconstructFormatting();
        insertHTMLElement(token);
        return;
    case T::Rp:
    case T::Rt:
        if (inScope(T::Ruby, DefaultScope))
            generateImpliedEndTags();
        insertHTMLElement(token);
        return;
    case T::Math:
        reconstructFormatting();
        // With false, only the xlink names are adjusted. The svg case passes true and gets the SVG
        // attribute names restored as well.
        adjustAttributes(token, false);
        insertElement(token, m_mathNamespace, !token.selfClosing);
        return;
    case T::Svg:
        reconstructFormatting();
        adjustAttributes(token, true);
        insertElement(token, m_svgNamespace, !token.selfClosing);
        return;
    case T::Frame:
    case T::Head:
        return;
    default:
        break;
    }
    // Table parts without a case above are dropped here, since no table mode is handling them.
    // This test must come before the generic insertion at the end.
    if (categories & TagCategoryTablepart)
        return;
    if (categories & TagCategoryBlock) {
        closePElement();
        insertHTMLElement(token);
        return;
    }
    if (categories & TagCategoryFormatting) {
        reconstructFormatting();
        appendFormatting(insertHTMLElement(token));
        return;
    }
    reconstructFormatting();
    insertHTMLElement(token);
}

void HTMLTreeBuilder::processEndTagInBody(HTMLTreeToken& token)
{
    uint32_t categories = htmlTreeTagCategories[static_cast<int>(token.tag)];
    switch (token.tag) {
    case T::Template:
        processTemplateEndTag();
        return;
    case T::Body:
        if (inScope(T::Body, DefaultScope))
            m_mode = AfterBody;
        return;
    case T::Html:
        if (inScope(T::Body, DefaultScope)) {
            m_mode = AfterBody;
            // The end of html first acts as the end of body and is then dispatched again in
            // AfterBody mode. Without a body in scope it is ignored, so it cannot come back here
            // endlessly.
            processEndTag(token);
        }
        return;
    case T::Form: {
        if (hasTemplateOnStack()) {
            if (!inScope(T::Form, DefaultScope))
                return;
            generateImpliedEndTags();
            popUntilPopped(T::Form);
            return;
        }
        Element* form = m_form;
        // The pointer is cleared even when the form is no longer open or not in scope, so a later
        // form start tag is accepted again.
        m_form = nullptr;
        long index = form ? indexOfNode(form) : -1;
        if (index < 0 || !inScope(m_stack[static_cast<size_t>(index)]))
            return;
        generateImpliedEndTags();
        // Takes out this one entry instead of popping down to it: with form, div open, the div
        // stays open after the form's end tag.
        removeFromStack(m_stack[static_cast<size_t>(index)]);
        return;
    }
    case T::P:
        // An end tag with no p in button scope still produces an empty p, which the lines below
        // close at once.
        if (!inScope(T::P, ButtonScope)) {
            insertFakeElement(T::P);
        }
        generateImpliedEndTags(T::P);
        popUntilPopped(T::P);
        return;
    case T::Li:
        if (!inScope(T::Li, ListItemScope))
            return;
        generateImpliedEndTags(T::Li);
        popUntilPopped(T::Li);
        return;
    case T::Dd:
    case T::Dt:
        if (!inScope(token.tag, DefaultScope))
            return;
        generateImpliedEndTags(token.tag);
        popUntilPopped(token.tag);
        return;
    case T::H1:
    case T::H2:
    case T::H3:
    case T::H4:
    case T::H5:
    case T::H6:
        // Any open heading will do: an h2 end tag closes an open h1.
        if (!headingInScope())
            return;
        generateImpliedEndTags();
        popUntilHeadingPopped();
        return;
    case T::A:
    case T::Nobr:
        runAdoptionAgency(token);
        return;
    case T::Applet:
    case T::Marquee:
    case T::Object:
        if (!inScope(token.tag, DefaultScope))
            return;
        generateImpliedEndTags();
        popUntilPopped(token.tag);
        // Runs after the element is popped and drops the formatting entries made inside it,
        // together with the marker its start tag added.
        clearFormattingToLastMarker();
        return;
    case T::Br: {
        // An end tag br acts as a start tag br. The fresh token leaves out any attributes of the
        // end tag.
        HTMLTreeToken br;
        br.type = HTMLTreeToken::StartTag;
        br.tag = T::Br;
        br.name = token.name;
        processStartTagInBody(br);
        return;
    }
    default:
        break;
    }
    if (categories & TagCategoryBlockend) {
        if (!inScope(token.tag, DefaultScope))
            return;
        generateImpliedEndTags();
        popUntilPopped(token.tag);
        return;
    }
    if (categories & TagCategoryFormatting) {
        runAdoptionAgency(token);
        return;
    }
    processAnyOtherEndTagInBody(token);
}

// Ends the innermost HTML element of the same name. The name is tested before the category, so a
// special element can match, but one with another name stops the search and the tag is ignored.
// The record is popped by pointer because unknown names all share the tag Other.
void HTMLTreeBuilder::processAnyOtherEndTagInBody(HTMLTreeToken& token)
{
    for (size_t i = m_stack.size(); i--;) {
        HTMLParserItem* item = m_stack[i];
        if (item->isHTML && item->localName == token.name) {
            generateImpliedEndTags(item->tag);
            popUntilPopped(item);
            return;
        }
        if (item->inCategory(TagCategorySpecial))
            return;
    }
}

// Repairs formatting elements that end while a block inside them is still open. Take b holding
// text 1 and a p with text 2, then the end of b: the p moves out beside b, a new b inside it takes
// text 2, and the stack becomes html, body, p, new b. The second pass finds no block above the new
// b and closes it, so text that follows lands in p without being bold.
void HTMLTreeBuilder::runAdoptionAgency(HTMLTreeToken& token)
{
    // Names outside the tag table never reach here: a, nobr and the
    // formatting names are all in it.
    if (current() && current()->is(token.tag) && formattingIndexOf(current()) < 0) {
        // The element on top is not in the formatting list, so there is nothing to recreate and a
        // plain pop is enough.
        pop();
        return;
    }
    // Each pass moves one block out of the formatting element. The limit bounds the work on deeply
    // misnested markup.
    for (int outer = 0; outer < 8; ++outer) {
        HTMLParserItem* formatting = formattingAfterLastMarker(token.tag);
        if (!formatting) {
            processAnyOtherEndTagInBody(token);
            return;
        }
        long formattingIndex = indexOf(formatting);
        // The element was closed earlier and only its list entry remains, which would otherwise be
        // reopened by the next reconstruction.
        if (formattingIndex < 0) {
            removeFormatting(formatting);
            return;
        }
        if (!inScope(formatting))
            return;
        HTMLParserItem* furthestBlock = nullptr;
        long furthestIndex = -1;
        // Despite its name, the furthest block is the special element nearest above the formatting
        // element on the stack.
        for (size_t i = static_cast<size_t>(formattingIndex) + 1; i < m_stack.size(); ++i) {
            if (m_stack[i]->inCategory(TagCategorySpecial)) {
                furthestBlock = m_stack[i];
                furthestIndex = static_cast<long>(i);
                break;
            }
        }
        if (!furthestBlock) {
            popUntilPopped(formatting);
            removeFormatting(formatting);
            // Off the stack and out of the list: its record can be reused.
            formatting->kept = false;
            closeItem(formatting);
            return;
        }
        // Needs an entry below the formatting element, which holds as long as the root element
        // keeps index 0.
        HTMLParserItem* commonAncestor = m_stack[static_cast<size_t>(formattingIndex - 1)];
        long bookmark = formattingIndexOf(formatting);
        HTMLParserItem* node = furthestBlock;
        HTMLParserItem* lastNode = furthestBlock;
        long nodeIndex = furthestIndex;
        for (int inner = 1;; ++inner) {
            // Going down by index survives the removals below: taking out an entry shifts only
            // those above it, which were already visited.
            --nodeIndex;
            node = m_stack[static_cast<size_t>(nodeIndex)];
            if (node == formatting)
                break;
            long listIndex = formattingIndexOf(node);
            // From the fourth element on, formatting elements are dropped instead of recreated.
            // The bookmark follows the shift: if it is 3 and entry 1 goes, it becomes 2.
            if (inner > 3 && listIndex >= 0) {
                removeFormattingAt(static_cast<size_t>(listIndex));
                if (bookmark > listIndex)
                    --bookmark;
                listIndex = -1;
            }
            if (listIndex < 0) {
                removeStackEntry(static_cast<size_t>(nodeIndex));
                continue;
            }
            HTMLParserItem* replacement = recreateFromItem(node);
            // The copy takes over both slots of the old record, so no index shifts in the list or
            // the stack.
            m_formatting[static_cast<size_t>(listIndex)] = replacement;
            m_stack[static_cast<size_t>(nodeIndex)] = replacement;
            node = replacement;
            // The new formatting element must be listed right after the copy nearest to the block,
            // so that reconstruction later nests them in the same order.
            if (lastNode == furthestBlock)
                bookmark = listIndex + 1;
            // Pending text is tied to a parent and a next sibling, so it has to be written before
            // nodes move.
            flushPendingText();
            if (lastNode->node->parentNode())
                lastNode->node->parentNode()->parserRemoveChild(lastNode->node);
            node->node->parserAppendChild(lastNode->node);
            lastNode = node;
        }
        flushPendingText();
        // Next to a table part the moved node must not land inside the table. Setting the flag
        // makes appropriatePlace look for a foster parent, and the old value is put back
        // afterwards.
        if (commonAncestor->inCategory(TagCategoryFoster)) {
            bool saved = m_fosterParenting;
            m_fosterParenting = true;
            insertAt(appropriatePlace(commonAncestor), lastNode->node);
            m_fosterParenting = saved;
        } else {
            Node* parent = commonAncestor->node;
            if (parent->isElement() && commonAncestor->is(T::Template))
                parent = static_cast<HTMLTemplateElement*>(parent)->content();
            if (lastNode->node->parentNode())
                lastNode->node->parentNode()->parserRemoveChild(lastNode->node);
            parent->parserAppendChild(lastNode->node);
        }
        HTMLParserItem* replacement = recreateFromItem(formatting);
        // The children are taken before the copy is appended to the block; the other way round the
        // copy would be among them.
        replacement->node->parserTakeAllChildrenOf(furthestBlock->node);
        furthestBlock->node->parserAppendChild(replacement->node);
        long oldIndex = formattingIndexOf(formatting);
        removeFormattingAt(static_cast<size_t>(oldIndex));
        // Removing the old entry shifts the list. With the old element at 0 and a recreated one at
        // 1, the bookmark is 2 and becomes 1, still right behind the recreated one.
        if (bookmark > oldIndex)
            --bookmark;
        if (bookmark > static_cast<long>(m_formatting.size()))
            bookmark = static_cast<long>(m_formatting.size());
        // The null only makes room: entries from the bookmark on move up one and the copy
        // overwrites the free slot, so no stray marker stays in the list.
        m_formatting.append(nullptr);
        for (long i = static_cast<long>(m_formatting.size()) - 1; i > bookmark; --i)
            m_formatting[static_cast<size_t>(i)] = m_formatting[static_cast<size_t>(i - 1)];
        m_formatting[static_cast<size_t>(bookmark)] = replacement;
        long stackIndex = indexOf(formatting);
        removeStackEntry(static_cast<size_t>(stackIndex));
        // Looked up afresh, because the inner loop and the removal just above have shifted the
        // stack. The copy goes directly above the block, where the next content is inserted.
        long blockIndex = indexOf(furthestBlock);
        // Appended directly because push reads the item it is given and cannot take null.
        m_stack.append(nullptr);
        for (long i = static_cast<long>(m_stack.size()) - 1; i > blockIndex + 1; --i)
            m_stack[static_cast<size_t>(i)] = m_stack[static_cast<size_t>(i - 1)];
        m_stack[static_cast<size_t>(blockIndex + 1)] = replacement;
    }
}

void HTMLTreeBuilder::processCharactersInBody(HTMLTextView text)
{
    if (text.isEmpty())
        return;
    // Comes before the text so that the text lands inside the reopened elements. Empty text has
    // returned by now, so it reopens nothing.
    reconstructFormatting();
    insertText(text);
    if (m_framesetOk && !allWhitespaceOrReplacement(text))
        m_framesetOk = false;
}

} // namespace Quendril
