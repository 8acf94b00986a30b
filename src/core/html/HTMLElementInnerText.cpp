// innerText: the element's text as it is rendered, read from the computed
// styles of the laid-out subtree. Content that is not rendered (display
// none, or hidden by visibility) is left out; collapsible white space
// becomes one space and disappears at line starts and ends; br is a line
// feed; blocks stand on lines of their own, paragraphs with a blank line
// around them; table cells are separated by tabs and rows by line feeds.
#include "core/dom/CharacterData.h"
#include "core/dom/Document.h"
#include "core/html/HTMLElement.h"
#include "core/page/BrowsingContext.h"
#include "core/style/ComputedStyle.h"
#include "platform/text/String.h"

#include <string>

namespace Quendril {

namespace {

    class InnerTextBuilder {
    public:
        // Text of a text node; collapsible unless white space is kept.
        void appendText(const std::u16string& text, uint32_t whiteSpace)
        {
            // 2 pre, 6 pre-wrap keep everything; 4 pre-line keeps line
            // feeds; normal and nowrap collapse all.
            bool keepSpaces = whiteSpace == 2 || whiteSpace == 6;
            bool keepLineFeeds = keepSpaces || whiteSpace == 4;
            for (char16_t c : text) {
                bool space = c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
                if (c == '\n' && keepLineFeeds) {
                    appendChar(u'\n');
                    m_pendingSpace = false;
                } else if (space && !keepSpaces) {
                    m_pendingSpace = true;
                } else {
                    appendChar(c);
                }
            }
        }
        void appendLineBreak()
        {
            m_pendingSpace = false;
            flushBreaks();
            m_out += u'\n';
            m_atLineStart = true;
        }
        // A line break (count 1) or a blank line (count 2) at this place,
        // merged with its neighbours and dropped at the start and the end.
        void requireBreaks(unsigned count)
        {
            m_pendingSpace = false;
            if (count > m_requiredBreaks)
                m_requiredBreaks = count;
        }
        void appendTab()
        {
            m_pendingSpace = false;
            appendChar(u'\t');
        }
        const std::u16string& text() const { return m_out; }

    private:
        void flushBreaks()
        {
            if (!m_out.empty()) {
                for (unsigned i = 0; i < m_requiredBreaks; ++i)
                    m_out += u'\n';
                if (m_requiredBreaks)
                    m_atLineStart = true;
            }
            m_requiredBreaks = 0;
        }
        void appendChar(char16_t c)
        {
            flushBreaks();
            if (m_pendingSpace && !m_atLineStart)
                m_out += u' ';
            m_pendingSpace = false;
            m_out += c;
            m_atLineStart = c == u'\n';
        }

        std::u16string m_out;
        unsigned m_requiredBreaks { 0 };
        bool m_pendingSpace { false };
        bool m_atLineStart { true };
    };

    bool isBlockLevel(uint32_t display)
    {
        return display == ComputedStyle::Block || display == ComputedStyle::ListItem || display == ComputedStyle::Table
            || display == ComputedStyle::TableCaption || display == ComputedStyle::Flex
            || display == ComputedStyle::Grid || (display >= ComputedStyle::TableRowGroup
                && display <= ComputedStyle::TableFooterGroup);
    }

    std::u16string dataOf(Node* node)
    {
        String* data = static_cast<CharacterData*>(node)->data();
        std::u16string text;
        size_t length = data ? data->length() : 0;
        text.reserve(length);
        for (size_t i = 0; i < length; ++i)
            text += static_cast<char16_t>(data->charAt(i));
        return text;
    }

    // What an element adds after its content.
    void closeElement(InnerTextBuilder& builder, Element* element)
    {
        ComputedStyle* style = element->computedStyle();
        uint32_t display = style->display();
        if (display == ComputedStyle::TableRow)
            builder.requireBreaks(1);
        else if (element->isHTMLParagraphElement())
            builder.requireBreaks(2);
        else if (isBlockLevel(display))
            builder.requireBreaks(1);
    }

    // What an element adds before its content; false when its subtree is
    // not rendered.
    bool openElement(InnerTextBuilder& builder, Element* element)
    {
        ComputedStyle* style = element->computedStyle();
        if (!style || style->display() == ComputedStyle::DisplayNone)
            return false;
        uint32_t display = style->display();
        if (element->isHTMLBRElement()) {
            builder.appendLineBreak();
            return false;
        }
        if (display == ComputedStyle::TableCell) {
            // A tab before every cell but the first of its row.
            for (Node* sibling = element->previousSibling(); sibling; sibling = sibling->previousSibling()) {
                if (sibling->isElement() && static_cast<Element*>(sibling)->computedStyle()
                    && static_cast<Element*>(sibling)->computedStyle()->display() == ComputedStyle::TableCell) {
                    builder.appendTab();
                    break;
                }
            }
        } else if (element->isHTMLParagraphElement()) {
            builder.requireBreaks(2);
        } else if (isBlockLevel(display) || display == ComputedStyle::TableRow) {
            builder.requireBreaks(1);
        }
        return true;
    }

} // namespace

String* HTMLElement::innerText()
{
    Document* document = ownerDocument();
    if (BrowsingContext* context = document ? document->browsingContext() : nullptr)
        context->layoutIfNeeded();
    ComputedStyle* style = computedStyle();
    if (!isConnected() || !style || style->display() == ComputedStyle::DisplayNone) {
        String* text = textContent();
        return text ? text : String::emptyString;
    }
    InnerTextBuilder builder;
    // Pre-order without recursion; an element is closed once its subtree
    // is done.
    Node* node = firstChild();
    while (node) {
        bool descend = false;
        if (node->isText()) {
            Node* parent = node->parentNode();
            ComputedStyle* parentStyle = parent ? parent->computedStyle() : nullptr;
            if (parentStyle && parentStyle->visibility() == 0)
                builder.appendText(dataOf(node), parentStyle->whiteSpace());
        } else if (node->isElement()) {
            descend = openElement(builder, static_cast<Element*>(node));
        }
        if (descend && node->firstChild()) {
            node = node->firstChild();
            continue;
        }
        if (descend)
            closeElement(builder, static_cast<Element*>(node));
        while (node != this && !node->nextSibling()) {
            node = node->parentNode();
            if (node != this)
                closeElement(builder, static_cast<Element*>(node));
        }
        node = node == this ? nullptr : node->nextSibling();
    }
    return String::fromUTF16(builder.text());
}

} // namespace Quendril
