// The tree builder's table and select rules: table structure, foster
// parenting of what does not belong in a table, pending table text.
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

// Each case either builds the missing table structure, closes the table, or falls out of the
// switch to the body rules with foster parenting on. Cases that call processStartTag again first
// change the mode or the stack, so the same token meets different rules the second time.
void HTMLTreeBuilder::processStartTagInTable(HTMLTreeToken& token)
{
    switch (token.tag) {
    case T::Caption:
        clearStackBackTo(ToTable);
        // The null entry is a marker: reconstructFormatting stops at it, so formatting left open
        // outside the caption is not opened again inside it.
        m_formatting.append(nullptr);
        insertHTMLElement(token);
        m_mode = InCaption;
        return;
    case T::Colgroup:
        clearStackBackTo(ToTable);
        insertHTMLElement(token);
        m_mode = InColumnGroup;
        return;
    case T::Col:
        clearStackBackTo(ToTable);
        // A bare col gets a colgroup parent first. For "<table><col>" the stack becomes table,
        // colgroup, and the col is then handled in the column group mode.
        insertFakeElement(T::Colgroup);
        m_mode = InColumnGroup;
        processStartTag(token);
        return;
    case T::Tbody:
    case T::Tfoot:
    case T::Thead:
        clearStackBackTo(ToTable);
        insertHTMLElement(token);
        m_mode = InTableBody;
        return;
    case T::Td:
    case T::Th:
    case T::Tr:
        clearStackBackTo(ToTable);
        insertFakeElement(T::Tbody);
        m_mode = InTableBody;
        processStartTag(token);
        return;
    case T::Table:
        if (!inScope(T::Table, TableScope))
            return;
        // A table start tag directly inside a table closes the open one. The pop has to come
        // before the mode is reset and the token processed again, and each round removes one
        // table, so this cannot repeat forever.
        popUntilPopped(T::Table);
        resetInsertionMode();
        processStartTag(token);
        return;
    case T::Style:
    case T::Script:
    case T::Template:
        processStartTagInHead(token);
        return;
    case T::Input: {
        bool hidden = isHiddenInput(token);
        // A hidden input stays in the table; one of another type breaks out to the foster
        // parenting below.
        if (hidden) {
            insertVoid(token);
            return;
        }
        break;
    }
    case T::Form:
        if (hasTemplateOnStack() || m_form)
            return;
        m_form = static_cast<Element*>(insertHTMLElement(token)->node);
        // The form is popped at once: it stays in the tree and in m_form, but what follows does
        // not become its child.
        pop();
        return;
    default:
        break;
    }
    // While the flag is set, placeAwayFrom sends a node meant for a table part to just before the
    // last open table, so the div of "<table><div>" becomes the table's previous sibling. The old
    // value is put back because these calls can nest.
    bool wasFostering = m_fosterParenting;
    m_fosterParenting = true;
    processStartTagInBody(token);
    m_fosterParenting = wasFostering;
}

void HTMLTreeBuilder::processStartTagInSelect(HTMLTreeToken& token)
{
    switch (token.tag) {
    case T::Html:
        processStartTagInBody(token);
        return;
    case T::Option:
        if (current()->is(T::Option))
            pop();
        insertHTMLElement(token);
        return;
    case T::Optgroup:
        // The option goes first, since it may cover an optgroup that the next test must see as the
        // current element.
        if (current()->is(T::Option))
            pop();
        if (current()->is(T::Optgroup))
            pop();
        insertHTMLElement(token);
        return;
    case T::Select:
        if (!inScope(T::Select, SelectScope))
            return;
        // A select start tag inside a select acts as its end tag: the token is dropped, not
        // processed again as it is for input below.
        popUntilPopped(T::Select);
        resetInsertionMode();
        return;
    case T::Input:
    case T::Keygen:
    case T::Textarea:
        if (!inScope(T::Select, SelectScope))
            return;
        popUntilPopped(T::Select);
        resetInsertionMode();
        processStartTag(token);
        return;
    case T::Script:
    case T::Template:
        processStartTagInHead(token);
        return;
    default:
        return;
    }
}

// The caller must know that a cell is open: without a td or th the loop would empty the whole
// stack.
void HTMLTreeBuilder::closeCell()
{
    generateImpliedEndTags();
    while (!m_stack.isEmpty()) {
        bool cell = current()->is(T::Td) || current()->is(T::Th);
        pop();
        if (cell)
            break;
    }
    // Drops the formatting entries back to and including the last marker, so a b left open in this
    // cell is not opened again in the next.
    clearFormattingToLastMarker();
    m_mode = InRow;
}

void HTMLTreeBuilder::processEndTagInTable(HTMLTreeToken& token)
{
    switch (token.tag) {
    case T::Table:
        if (!inScope(T::Table, TableScope))
            return;
        popUntilPopped(T::Table);
        resetInsertionMode();
        return;
    case T::Body:
    case T::Caption:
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
    case T::Template:
        processTemplateEndTag();
        return;
    default:
        bool wasFostering = m_fosterParenting;
        m_fosterParenting = true;
        processEndTagInBody(token);
        m_fosterParenting = wasFostering;
        return;
    }
}

void HTMLTreeBuilder::processEndTagInSelect(HTMLTreeToken& token)
{
    switch (token.tag) {
    case T::Optgroup:
        // An open option is closed only when its direct parent is an optgroup. With select,
        // optgroup, option both are popped; with select, option neither is.
        if (current()->is(T::Option) && m_stack.size() > 1
            && m_stack[m_stack.size() - 2]->is(T::Optgroup))
            pop();
        if (current()->is(T::Optgroup))
            pop();
        return;
    case T::Option:
        if (current()->is(T::Option))
            pop();
        return;
    case T::Select:
        if (!inScope(T::Select, SelectScope))
            return;
        popUntilPopped(T::Select);
        resetInsertionMode();
        return;
    case T::Template:
        processTemplateEndTag();
        return;
    default:
        return;
    }
}

void HTMLTreeBuilder::processCharactersInTable(HTMLTextView text)
{
    HTMLParserItem* item = current();
    if (item->is(T::Table) || item->is(T::Tbody) || item->is(T::Tfoot) || item->is(T::Thead)
        || item->is(T::Tr)) {
        // Text directly in a table part is held back, because where it goes depends on whether the
        // whole run is white space. The current mode is saved for flushPendingTableCharacters to
        // restore.
        m_pendingTableCharacters.clear();
        m_originalMode = m_mode;
        m_mode = InTableText;
        m_pendingTableCharacters.append(text);
        return;
    }
    bool wasFostering = m_fosterParenting;
    m_fosterParenting = true;
    processCharactersInBody(text);
    m_fosterParenting = wasFostering;
}

void HTMLTreeBuilder::flushPendingTableCharacters()
{
    HTMLTextView text = m_pendingTableCharacters.view();
    // One other character moves the entire run, its spaces included, in front of the table; white
    // space alone stays in the current element.
    if (!allWhitespace(text)) {
        bool wasFostering = m_fosterParenting;
        m_fosterParenting = true;
        processCharactersInBody(text);
        m_fosterParenting = wasFostering;
    } else {
        insertText(text);
    }
    // The buffer is cleared only now because text is a view of it.
    m_pendingTableCharacters.clear();
    m_mode = m_originalMode;
}

} // namespace Quendril
