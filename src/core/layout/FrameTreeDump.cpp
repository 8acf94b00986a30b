#include "core/layout/FrameTreeDump.h"

#include "core/dom/Element.h"
#include "core/dom/PseudoElement.h"
#include "core/layout/block/FrameBlockBox.h"
#include "core/layout/inline/FrameText.h"
#include "core/layout/inline/InlineItemQueries.h"
#include "platform/text/String.h"

#include <cstdio>
#include <vector>

namespace Quendril {

namespace {

    std::string nodeText(const Frame* frame)
    {
        // A line box carries its block's node, which names the block, not
        // the line.
        if (frame->isAnonymous() || frame->isLineBox())
            return {};
        Node* node = frame->node();
        if (!node)
            return {};
        if (node->isDocument())
            return "#document";
        if (node->isText())
            return "#text";
        if (node->isPseudoElement()) {
            switch (static_cast<PseudoElement*>(node)->pseudoKind()) {
            case 2:
                return "::first-letter";
            case 3:
                return "::before";
            case 4:
                return "::after";
            case 7:
                return "::marker";
            default:
                return "::pseudo";
            }
        }
        if (!node->isElement())
            return "#node";
        auto* element = static_cast<Element*>(node);
        std::string text = element->localName()->toUTF8String();
        String* id = element->idAtom();
        if (id && !id->isEmpty())
            text += "#" + id->toUTF8String();
        return text;
    }

    void appendQuoted(std::string& line, const String& text, size_t start, size_t end)
    {
        line += '"';
        for (size_t i = start; i < end && i < text.length(); ++i) {
            char32_t c = text.charAt(i);
            char escape[16];
            switch (c) {
            case '"':
                line += "\\\"";
                break;
            case '\\':
                line += "\\\\";
                break;
            case '\n':
                line += "\\n";
                break;
            case '\t':
                line += "\\t";
                break;
            default:
                if (c < 0x20 || c > 0x7e) {
                    std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(c));
                    line += escape;
                } else {
                    line += static_cast<char>(c);
                }
            }
        }
        line += '"';
    }

    // The line of a frame without its line feed. A line item (a frame read
    // from a line box's or fragment's items) that is text is written as a
    // text box: a text frame standing on its line as its own item reads as
    // the box it stands for.
    std::string frameLine(const Frame* frame, unsigned depth, bool lineItem = false)
    {
        const InlineTextItem* textItem = lineItem ? InlineItem::asText(frame) : nullptr;
        std::string line(depth * 2, ' ');
        line += textItem ? kFrameClasses[static_cast<unsigned>(FrameClass::InlineTextBox)].name : frame->name();
        std::string node = nodeText(frame);
        if (!node.empty())
            line += " " + node;
        static const struct {
            uint32_t flag;
            const char* name;
        } flags[] = {
            { Frame::IsAnonymous, "anonymous" },
            { Frame::LeftEdgesRemoved, "leftEdgesRemoved" },
            { Frame::RightEdgesRemoved, "rightEdgesRemoved" },
            { Frame::EstablishesBlockFormattingContext, "establishesBlockFormattingContext" },
            { Frame::EstablishesStackingContext, "establishesStackingContext" },
        };
        for (const auto& entry : flags) {
            if (frame->hasFlag(entry.flag))
                line += std::string(" ") + entry.name;
        }
        if (frame->isFrameBlockBox() && frame->hasFlag(Frame::IsBlockInsideInline))
            line += " isBlockInsideInline";
        if (frame->isFrameText() && !textItem) {
            const String& text = *static_cast<const FrameText*>(frame)->text();
            line += ' ';
            appendQuoted(line, text, 0, text.length());
        } else if (const InlineTextItem* box = InlineItem::asText(frame)) {
            // Start 1 and end 0 mark a run kept as a string of its own.
            bool whole = box->start() == 1 && box->end() == 0;
            line += ' ';
            const TextTruncation* cut = box->truncation();
            if (cut && cut->fullyHidden) {
                appendQuoted(line, *box->text(), box->textStart(), box->textEnd());
                line += " hidden";
            } else if (cut) {
                // A cut box: its shown text and its marker.
                appendQuoted(line, *box->text(), cut->shownStart, cut->shownEnd);
                line += ' ';
                appendQuoted(line, *cut->marker, 0, cut->marker->length());
            } else {
                appendQuoted(line, *box->text(), whole ? 0 : box->start(),
                    whole ? box->text()->length() : box->end());
            }
        }
        return line;
    }

    // The boxes of the layout form below frame, in the order written: the
    // items of a line box or inline fragment; for a block whose inline
    // content has line boxes, those lines and then its floating and
    // absolutely positioned children (which sit on no line); otherwise the
    // frame-tree children.
    std::vector<const Frame*> layoutChildren(const Frame* frame)
    {
        std::vector<const Frame*> children;
        if (frame->isInlineBoxLayoutParentBox()) {
            auto* parent = static_cast<const InlineBoxLayoutParentBox*>(frame);
            for (uint64_t i = 0; i < parent->itemCount(); ++i)
                children.push_back(parent->itemAt(i));
            return children;
        }
        if (frame->isFrameBlockBox()) {
            auto* block = static_cast<const FrameBlockBox*>(frame);
            if (block->lineBoxCount()) {
                for (uint64_t i = 0; i < block->lineBoxCount(); ++i)
                    children.push_back(block->lineBoxAt(i));
                // Those that sit on one of the lines are written with it.
                auto onALine = [block](const Frame* parent) {
                    if (parent && parent->isInlineNonReplacedBox())
                        return true;
                    for (uint64_t i = 0; i < block->lineBoxCount(); ++i) {
                        if (parent == block->lineBoxAt(i))
                            return true;
                    }
                    return false;
                };
                for (const Frame* child = frame->firstChild(); child; child = child->nextSibling()) {
                    if ((child->isFloating() || child->isAbsolutelyPositioned()) && !onALine(child->parent()))
                        children.push_back(child);
                }
                return children;
            }
        }
        for (const Frame* child = frame->firstChild(); child; child = child->nextSibling())
            children.push_back(child);
        return children;
    }

} // namespace

void writeFrameTree(const Frame* root, const std::function<void(const char*, size_t)>& write)
{
    // The sibling links, not the parents: a box placed on a line has the
    // line box as its parent.
    struct Entry {
        const Frame* frame;
        unsigned depth;
    };
    std::vector<Entry> stack { { root, 0 } };
    while (!stack.empty()) {
        Entry entry = stack.back();
        stack.pop_back();
        std::string line = frameLine(entry.frame, entry.depth);
        line += '\n';
        write(line.data(), line.size());
        if (entry.frame != root && entry.frame->nextSibling())
            stack.push_back({ entry.frame->nextSibling(), entry.depth });
        if (entry.frame->firstChild())
            stack.push_back({ entry.frame->firstChild(), entry.depth + 1 });
    }
}

std::string dumpFrameTree(const Frame* root)
{
    std::string text;
    writeFrameTree(root, [&text](const char* bytes, size_t length) { text.append(bytes, length); });
    return text;
}

std::string layoutUnitText(LayoutUnit value)
{
    // raw / 64 is exact in a double and needs at most six decimals; the
    // zeros after the last digit are dropped.
    char text[32];
    std::snprintf(text, sizeof text, "%.6f", static_cast<double>(value.raw()) / 64.0);
    std::string result = text;
    result.erase(result.find_last_not_of('0') + 1);
    if (result.back() == '.')
        result.pop_back();
    return result;
}

void writeLayoutTree(const Frame* root, const std::function<void(const char*, size_t)>& write)
{
    // An explicit stack: page trees can be deeper than the machine stack.
    struct Entry {
        const Frame* frame;
        unsigned depth;
        // The origin of the frame's parent, from the root's parent.
        LayoutUnit parentX;
        LayoutUnit parentY;
        // Read from a line box's or fragment's items.
        bool lineItem;
    };
    std::vector<Entry> stack { { root, 0, LayoutUnit(), LayoutUnit(), false } };
    while (!stack.empty()) {
        Entry entry = stack.back();
        stack.pop_back();
        const Frame* frame = entry.frame;
        std::string line = frameLine(frame, entry.depth, entry.lineItem);
        // A frame that is not a box sits at its parent's origin.
        LayoutUnit x = entry.parentX;
        LayoutUnit y = entry.parentY;
        if (frame->isFrameBox() || (entry.lineItem && InlineItem::isText(*frame))) {
            auto* box = static_cast<const FrameBox*>(frame);
            x = x + box->x();
            y = y + box->y();
            line += ' ' + layoutUnitText(x) + ' ' + layoutUnitText(y) + ' '
                + layoutUnitText(box->width()) + ' ' + layoutUnitText(box->height());
        }
        line += '\n';
        write(line.data(), line.size());
        std::vector<const Frame*> children = layoutChildren(frame);
        bool items = frame->isInlineBoxLayoutParentBox();
        for (auto child = children.rbegin(); child != children.rend(); ++child)
            stack.push_back({ *child, entry.depth + 1, x, y, items });
    }
}

std::string dumpLayoutTree(const Frame* root)
{
    std::string text;
    writeLayoutTree(root, [&text](const char* bytes, size_t length) { text.append(bytes, length); });
    return text;
}

} // namespace Quendril
