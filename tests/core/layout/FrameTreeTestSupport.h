// Frame-tree tests: HTML in, a frame-tree dump out. Until style resolution
// applies declarations to computed styles, each element gets its style here
// from a small table of rules (a tag, "#id" or ".class", optionally with
// "::before", "::after" or "::first-letter") whose actions call
// ComputedStyle's setters, over a default display per tag. Everything that
// stands in for the cascade is in this one file: once declarations reach
// computed styles, the fixture can load real CSS and keep the expected
// dumps.
#pragma once

#include "core/dom/DOMTestSupport.h"
#include "core/dom/PseudoElement.h"
#include "core/dom/parser/HTMLParser.h"
#include "core/layout/Frame.h"
#include "core/layout/FrameText.h"
#include "core/layout/FrameTreeBuilder.h"
#include "core/layout/FrameTreeDump.h"
#include "core/layout/LayoutStyle.h"
#include "core/page/BrowsingContext.h"
#include "core/page/Window.h"
#include "core/style/ComputedStyle.h"
#include "core/style/ComputedStyleRecords.h"
#include "core/style/CounterStyle.h"
#include "core/util/AtomicString.h"

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace FrameTreeTest {

using namespace Quendril;

using StyleAction = std::function<void(ComputedStyle&)>;

struct StyleRule {
    std::string selector;
    StyleAction apply;
};

// ---- Style actions ------------------------------------------------------------------

inline StyleAction display(uint32_t value)
{
    return [value](ComputedStyle& s) { s.setDisplay(value); };
}
inline StyleAction position(uint32_t value)
{
    return [value](ComputedStyle& s) { s.setPosition(value); };
}
inline StyleAction floating(uint32_t value)
{
    return [value](ComputedStyle& s) { s.setFloating(value); };
}
// 5 normal, 1 nowrap, 2 pre, 4 pre-line, 6 pre-wrap.
inline StyleAction whiteSpace(uint32_t value)
{
    return [value](ComputedStyle& s) { s.setWhiteSpace(value); };
}
inline StyleAction rtl()
{
    return [](ComputedStyle& s) { s.setDirection(1); };
}
inline StyleAction overflowHidden()
{
    return [](ComputedStyle& s) {
        s.setOverflowX(ComputedStyle::OverflowHidden);
        s.setOverflowY(ComputedStyle::OverflowHidden);
    };
}
inline StyleAction opacity(float value)
{
    return [value](ComputedStyle& s) { LayoutStyle::setOpacity(s, value); };
}
inline StyleAction zIndex(int32_t value)
{
    return [value](ComputedStyle& s) { LayoutStyle::setZIndex(s, value); };
}
inline StyleAction decorationBreakClone()
{
    return [](ComputedStyle& s) {
        s.ensureLength(RareDataKind::BoxDecorationBreak)->setPayloadWord(1);
    };
}
inline StyleAction color(uint8_t red, uint8_t green, uint8_t blue)
{
    return [=](ComputedStyle& s) { s.setColor(Color(red, green, blue, 255)); };
}
// 1 capitalize, 2 uppercase, 3 lowercase.
inline StyleAction textTransform(uint32_t value)
{
    return [value](ComputedStyle& s) {
        ComputedStyleSharedData* data = s.ensureUniqueSharedData();
        data->m_flags = (data->m_flags & ~6u) | (value << 1);
    };
}
inline StyleAction listStyle(CounterStyle* type, int32_t listPosition = 0)
{
    return [=](ComputedStyle& s) {
        ComputedStyleSharedData* data = s.ensureUniqueSharedData();
        data->m_listStyleType = type;
        data->m_listStylePosition = listPosition;
    };
}
inline String* atom(const char* name) { return AtomicString::createAtomicString(name); }
inline StyleAction counterReset(const char* name, int32_t value = 0)
{
    return [=](ComputedStyle& s) { LayoutStyle::addCounterDirective(s, true, atom(name), value); };
}
inline StyleAction counterIncrement(const char* name, int32_t value = 1)
{
    return [=](ComputedStyle& s) { LayoutStyle::addCounterDirective(s, false, atom(name), value); };
}
inline StyleAction contentText(const char* text)
{
    return [text](ComputedStyle& s) { s.addContentText(String::fromUTF8(text)); };
}
// counter(name) without a separator, counters(name, separator) with one.
inline StyleAction contentCounter(const char* name, const char* separator = nullptr)
{
    return [=](ComputedStyle& s) {
        s.addContentCounter(atom(name), CounterStyle::decimal());
        if (separator) {
            auto* content = s.rareRecord<ContentData>(RareDataKind::Content);
            static_cast<ContentCounter*>(content->items[content->items.size() - 1].payload)
                ->separator
                = String::fromUTF8(separator);
        }
    };
}
inline StyleAction contentQuote(int32_t kind)
{
    return [kind](ComputedStyle& s) { LayoutStyle::addContentQuote(s, kind); };
}
inline StyleAction all(std::vector<StyleAction> actions)
{
    return [actions](ComputedStyle& s) {
        for (const StyleAction& action : actions)
            action(s);
    };
}

// ---- The fixture --------------------------------------------------------------------------

class FrameTreeFixture : public DOMTest::DOMFixture {
public:
    void SetUp() override
    {
        DOMFixture::SetUp();
        newDocument();
        current() = this;
        setPseudoElementStyleResolver(&FrameTreeFixture::resolvePseudoStyle);
    }
    void TearDown() override
    {
        setPseudoElementStyleResolver(nullptr);
        current() = nullptr;
        DOMFixture::TearDown();
    }

    // A window's empty document in a browsing context of its own.
    void newDocument()
    {
        context = BrowsingContext::create(nullptr);
        auto* window = new Window(context, ResourceURL::create(str("http://example.com/")));
        roots->document = window->document();
    }
    // Parses markup into a new document, styles every node and builds the
    // frame tree; later DOM changes reach the builder through the DOM's
    // marks.
    void load(const std::string& markup, std::vector<StyleRule> styleRules = {})
    {
        if (document()->firstChild())
            newDocument();
        rules = std::move(styleRules);
        parseHTMLDocument(document(), str(markup.c_str()));
        styleNewNodes();
        FrameTreeBuilder::buildTree(document());
        document()->setRenderedInView(true);
    }
    // Styles the nodes that have no style yet (new ones), then builds.
    void rebuild()
    {
        styleNewNodes();
        FrameTreeBuilder::buildTree(document());
    }

    Element* byId(const char* id) { return findElementById(document(), str(id)); }
    // The dump of the frame of the element with id "t" (or of the given
    // node's frame).
    std::string dump(const char* id = "t")
    {
        Element* element = byId(id);
        return element && element->frame() ? dumpFrameTree(element->frame()) : "(no frame)";
    }
    std::string dumpDocument() { return dumpFrameTree(document()->frame()); }

    // The texts of the counter and marker frames below the frame of id, in
    // tree order, joined by "|".
    std::string counterTexts(const char* id = "t");

    void styleNewNodes();
    ComputedStyle* styleFor(Node*);

    BrowsingContext* context { nullptr };
    std::vector<StyleRule> rules;

private:
    static FrameTreeFixture*& current()
    {
        static FrameTreeFixture* fixture = nullptr;
        return fixture;
    }
    static uint32_t defaultDisplay(const std::string& tag);
    static bool matches(const std::string& selector, Element*, const char* pseudo);
    void applyRules(ComputedStyle&, Element*, const char* pseudo);
    static void resolvePseudoStyle(
        Element*, ComputedStyle*, ComputedStyle*, uint32_t kind, StyleResolveContext*);
};

inline uint32_t FrameTreeFixture::defaultDisplay(const std::string& tag)
{
    static const struct {
        const char* tag;
        uint32_t display;
    } table[] = {
        { "html", ComputedStyle::Block },
        { "body", ComputedStyle::Block },
        { "div", ComputedStyle::Block },
        { "p", ComputedStyle::Block },
        { "section", ComputedStyle::Block },
        { "ol", ComputedStyle::Block },
        { "ul", ComputedStyle::Block },
        { "li", ComputedStyle::ListItem },
        { "table", ComputedStyle::Table },
        { "tbody", ComputedStyle::TableRowGroup },
        { "tr", ComputedStyle::TableRow },
        { "td", ComputedStyle::TableCell },
        { "head", ComputedStyle::DisplayNone },
        { "title", ComputedStyle::DisplayNone },
        { "style", ComputedStyle::DisplayNone },
        { "script", ComputedStyle::DisplayNone },
    };
    for (const auto& entry : table) {
        if (tag == entry.tag)
            return entry.display;
    }
    return ComputedStyle::Inline;
}

inline bool FrameTreeFixture::matches(
    const std::string& selector, Element* element, const char* pseudo)
{
    std::string simple = selector;
    std::string wantedPseudo;
    size_t colons = selector.find("::");
    if (colons != std::string::npos) {
        simple = selector.substr(0, colons);
        wantedPseudo = selector.substr(colons + 2);
    }
    if (wantedPseudo != (pseudo ? pseudo : ""))
        return false;
    if (simple.empty() || simple == "*")
        return true;
    if (simple[0] == '#')
        return element->idAtom() && element->idAtom()->toUTF8String() == simple.substr(1);
    if (simple[0] == '.')
        return element->hasClass(String::fromUTF8(simple.substr(1)));
    return element->localName()->toUTF8String() == simple;
}

inline void FrameTreeFixture::applyRules(ComputedStyle& style, Element* element, const char* pseudo)
{
    for (const StyleRule& rule : rules) {
        if (matches(rule.selector, element, pseudo))
            rule.apply(style);
    }
}

inline void FrameTreeFixture::resolvePseudoStyle(
    Element* element, ComputedStyle* style, ComputedStyle*, uint32_t kind, StyleResolveContext*)
{
    const char* name = kind == ComputedStyle::Before ? "before"
        : kind == ComputedStyle::After               ? "after"
        : kind == ComputedStyle::FirstLetter         ? "first-letter"
                                                     : "first-line";
    if (current())
        current()->applyRules(*style, element, name);
}

inline ComputedStyle* FrameTreeFixture::styleFor(Node* node)
{
    Node* parent = node->parentForFrameTree();
    ComputedStyle* parentStyle = parent ? parent->computedStyle() : nullptr;
    ComputedStyle* style
        = parentStyle ? ComputedStyle::createInheriting(*parentStyle) : new ComputedStyle;
    if (parentStyle)
        style->setFont(parentStyle->font());
    if (!node->isElement()) {
        style->setDisplay(ComputedStyle::Inline);
        style->setOriginalDisplay(ComputedStyle::Inline);
        return style;
    }
    auto* element = static_cast<Element*>(node);
    // The initial values the cascade would give: white-space normal.
    if (!parentStyle)
        style->setWhiteSpace(5);
    style->setDisplay(defaultDisplay(element->localName()->toUTF8String()));
    applyRules(*style, element, nullptr);
    static const struct {
        const char* name;
        uint32_t kind;
    } pseudos[] = { { "before", ComputedStyle::Before }, { "after", ComputedStyle::After },
        { "first-letter", ComputedStyle::FirstLetter },
        { "first-line", ComputedStyle::FirstLine } };
    for (const StyleRule& rule : rules) {
        for (const auto& pseudo : pseudos) {
            if (matches(rule.selector, element, pseudo.name))
                style->setHasPseudoStyleRules(pseudo.kind, true);
        }
    }
    style->arrangeStyleValues(parentStyle, element);
    return style;
}

inline void FrameTreeFixture::styleNewNodes()
{
    // The flat tree: a shadow host's children are its shadow root's.
    std::function<void(Node*)> styleChildren = [&](Node* parent) {
        for (Node* node = parent->firstChildForFrameTree(); node; node = node->nextSibling()) {
            if (!node->computedStyle() && !node->isDocumentType()) {
                ComputedStyle* style = styleFor(node);
                node->setComputedStyle(style);
                node->computeStyle(nullptr, style, nullptr);
            }
            styleChildren(node);
        }
    };
    styleChildren(document());
}

inline std::string FrameTreeFixture::counterTexts(const char* id)
{
    Element* element = byId(id);
    std::string text;
    if (!element || !element->frame())
        return "(no frame)";
    Frame* root = element->frame();
    for (Frame* frame = root; frame; frame = frame->traverseNext(root)) {
        if (frame->isFrameCounterText() || frame->isFrameQuoteText()) {
            if (!text.empty())
                text += "|";
            text += static_cast<FrameText*>(frame)->text()->toUTF8String();
        }
    }
    return text;
}

} // namespace FrameTreeTest
