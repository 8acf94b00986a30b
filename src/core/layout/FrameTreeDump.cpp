#include "core/layout/FrameTreeDump.h"

#include "core/dom/Element.h"
#include "core/dom/PseudoElement.h"
#include "core/layout/FrameText.h"
#include "platform/text/String.h"

#include <cstdio>

namespace Quendril {

namespace {

    std::string nodeText(const Frame* frame)
    {
        if (frame->isAnonymous())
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

    void appendQuoted(std::string& line, const String& text)
    {
        line += '"';
        for (size_t i = 0; i < text.length(); ++i) {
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

    std::string frameLine(const Frame* frame, unsigned depth)
    {
        std::string line(depth * 2, ' ');
        line += frame->name();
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
        if (frame->isFrameText()) {
            line += ' ';
            appendQuoted(line, *static_cast<const FrameText*>(frame)->text());
        }
        line += '\n';
        return line;
    }

} // namespace

void writeFrameTree(const Frame* root, const std::function<void(const char*, size_t)>& write)
{
    unsigned depth = 0;
    for (const Frame* frame = root; frame;) {
        std::string line = frameLine(frame, depth);
        write(line.data(), line.size());
        if (frame->firstChild()) {
            frame = frame->firstChild();
            ++depth;
            continue;
        }
        while (frame != root && !frame->nextSibling()) {
            frame = frame->parent();
            --depth;
        }
        if (frame == root)
            break;
        frame = frame->nextSibling();
    }
}

std::string dumpFrameTree(const Frame* root)
{
    std::string text;
    writeFrameTree(root, [&text](const char* bytes, size_t length) { text.append(bytes, length); });
    return text;
}

} // namespace Quendril
