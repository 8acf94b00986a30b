// The element operations that work on the tree rather than on attributes:
// markup reading and replacing, the insertAdjacent family, attachShadow,
// the selector tests, the pointer-capture stubs and the inherited dir and
// lang values.
#include "core/dom/CustomElementName.h"
#include "core/dom/CustomElementRegistry.h"
#include "core/dom/DOMException.h"
#include "core/dom/Document.h"
#include "core/dom/DocumentFragment.h"
#include "core/dom/Element.h"
#include "core/dom/MutationObserverScopes.h"
#include "core/dom/Namespaces.h"
#include "core/dom/RareNodeMembers.h"
#include "core/dom/SelectorQuery.h"
#include "core/dom/ShadowRoot.h"
#include "core/dom/Text.h"
#include "core/html/HTMLBodyElement.h"
#include "core/html/HTMLElementClasses.h"
#include "core/html/parser/HTMLParser.h"
#include "core/html/parser/MarkupSerializer.h"
#include "platform/logging/Logging.h"
#include "platform/text/String.h"

namespace Quendril {

namespace {

// Parses markup in the context of an element and moves the resulting fragment into the tree, and
// serializes elements back to markup. The insertAdjacent methods first turn their position string
// into one of these four values, which throws for an unknown word before the tree is touched, and
// then share one helper that does the insertion. The markup setters differ mainly in which element
// serves as parsing context: the element itself, its parent, or a temporary body. attachShadow
// runs its checks before it creates or empties a root, and the dir and lang lookups share one walk
// up the ancestors.
enum class AdjacentPosition { BeforeBegin, AfterBegin, BeforeEnd, AfterEnd };

// Matches without regard to case, so "BeforeEnd" and "beforeend" both give BeforeEnd. A null
// position skips the comparisons and throws the same SyntaxError as an unknown word.
AdjacentPosition adjacentPosition(const Element* element, String* position)
{
    if (position) {
        if (position->equalsWithoutCase("beforebegin"))
            return AdjacentPosition::BeforeBegin;
        if (position->equalsWithoutCase("afterbegin"))
            return AdjacentPosition::AfterBegin;
        if (position->equalsWithoutCase("beforeend"))
            return AdjacentPosition::BeforeEnd;
        if (position->equalsWithoutCase("afterend"))
            return AdjacentPosition::AfterEnd;
    }
    throw new DOMException(element->executionContext(), DOMException::SyntaxError,
        "The first parameter is not one of 'beforeBegin', 'afterBegin', 'beforeEnd', or 'afterEnd'.");
}

// Inserts node at the position around element; null when the position
// needs a parent that element lacks.
Node* insertAdjacent(Element* element, AdjacentPosition position, Node* node)
{
    Node* parent = element->parentNode();
    switch (position) {
    case AdjacentPosition::BeforeBegin:
        return parent ? parent->insertBefore(node, element) : nullptr;
    case AdjacentPosition::AfterBegin:
        // For an element without children firstChild() is null, and insertBefore with a null
        // reference appends.
        return element->insertBefore(node, element->firstChild());
    case AdjacentPosition::BeforeEnd:
        return element->appendChild(node);
    case AdjacentPosition::AfterEnd:
        // For a last child nextSibling() is null, so the node goes to the end of the parent's
        // children.
        return parent ? parent->insertBefore(node, element->nextSibling()) : nullptr;
    }
    return nullptr;
}

// Accepts the fixed list of built-in names or any valid custom element name, so "div" and "x-card"
// pass while "img" does not.
bool isShadowHostName(const String* name)
{
    static const char* const names[] = { "article", "aside", "blockquote", "body", "div", "footer", "h1", "h2",
        "h3", "h4", "h5", "h6", "header", "main", "nav", "p", "section", "span" };
    for (const char* allowed : names) {
        if (name->equals(allowed))
            return true;
    }
    return isValidCustomElementName(name);
}

// Looks for the nearest non-empty value, starting at the element itself: for a b inside a p with
// dir="" inside a div with dir="rtl", the result is "rtl". With documentLanguage set, a walk that
// reaches the document tries its content language last. The result is the empty string, not null,
// when nothing is found.
String* inheritedAttribute(const Element* element, const char* name, bool documentLanguage)
{
    for (const Node* node = element; node; node = node->parentNode()) {
        if (node->isElement()) {
            String* value = static_cast<const Element*>(node)->getAttribute(name);
            if (value && value->length())
                return value;
        } else if (documentLanguage && node->isDocument()) {
            String* language = element->ownerDocument() ? element->ownerDocument()->contentLanguage() : nullptr;
            if (language && language->length())
                return language;
            break;
        }
    }
    return String::emptyString;
}

} // namespace

String* Element::innerHTML() const { return serializeMarkup(this, false); }

void Element::setInnerHTML(String* markup)
{
    // One mutation record for the whole replacement.
    ChildListMutationScope mutation(this);
    // firstChild() is read anew each round because every removal changes the child list.
    while (Node* child = firstChild())
        removeChild(child);
    appendChild(parseFragmentInContext(markup));
    // The record names no neighbouring siblings, since the whole child list was replaced.
    mutation.setSiblings(nullptr, nullptr);
}

String* Element::outerHTML() const { return serializeMarkup(this, true); }

// Without a parent there is nothing to replace this element in, so the call does nothing; directly
// under a document it throws.
void Element::setOuterHTML(String* markup)
{
    Node* parent = parentNode();
    if (!parent)
        return;
    if (parent->isDocument())
        throw new DOMException(executionContext(), DOMException::NoModificationAllowedError, "Parent can not be document");
    Element* context = parent->isElement() ? static_cast<Element*>(parent) : nullptr;
    // The parent can be a node that is no element, such as a document fragment. The parser still
    // needs a context element, so a body is made for it that is never inserted.
    if (!context)
        context = new HTMLBodyElement(document(), QualifiedName(nullptr, htmlNamespaceURI(), String::fromASCII("body")));
    // Parsing comes before the replacement, so this element is still in place while the markup is
    // read.
    DocumentFragment* fragment = parseHTMLFragment(document(), markup, context);
    parent->replaceChild(fragment, this);
}

// The new nodes become siblings of this element for beforebegin and afterend, so the parent
// element is then the parsing context; otherwise it is this element. A missing parent element
// throws here, whereas insertAdjacentElement returns null when there is no parent.
Node* Element::insertAdjacentHTML(String* position, String* markup)
{
    AdjacentPosition where = adjacentPosition(this, position);
    Element* context = this;
    if (where == AdjacentPosition::BeforeBegin || where == AdjacentPosition::AfterEnd) {
        context = parentElement();
        if (!context)
            throw new DOMException(executionContext(), DOMException::NoModificationAllowedError,
                "Can not execute `insertAdjacentHTML`.");
    }
    // With html as context the fragment parser would build head and body elements around the
    // content; a body context avoids that.
    if (document()->isHTMLDocument() && context->namespaceURI() == htmlNamespaceURI()
        && context->localName()->equals("html"))
        context = new HTMLBodyElement(document(), QualifiedName(nullptr, htmlNamespaceURI(), String::fromASCII("body")));
    return insertAdjacent(this, where, parseHTMLFragment(document(), markup, context));
}

Element* Element::insertAdjacentElement(String* position, Element* element)
{
    // The null that insertAdjacent returns for a missing parent passes through the cast unchanged.
    return static_cast<Element*>(insertAdjacent(this, adjacentPosition(this, position), element));
}

void Element::insertAdjacentText(String* position, String* data)
{
    AdjacentPosition where = adjacentPosition(this, position);
    // The result is dropped: beforebegin or afterend on an element without a parent inserts
    // nothing and raises no error.
    insertAdjacent(this, where, document()->createTextNode(data));
}

DocumentFragment* Element::parseFragmentInContext(String* markup)
{
    return parseHTMLFragment(document(), markup, this);
}

ShadowRoot* Element::attachShadow(const ShadowRootInit& init)
{
    if (namespaceURI() != htmlNamespaceURI())
        throw new DOMException(executionContext(), DOMException::NotSupportedError,
            "Invalid element to attach shadow(namespace is not HTML)");
    if (!isShadowHostName(localName()))
        throw new DOMException(executionContext(), DOMException::NotSupportedError,
            "Invalid element to attach shadow(invalid localName)");
    // Only custom names can have a definition that disables shadow roots. A name without a
    // registered definition, or a document without a registry, passes this check.
    if (isValidCustomElementName(localName())) {
        CustomElementRegistry* registry = document() ? document()->customElementRegistry() : nullptr;
        CustomElementDefinition* definition = registry ? registry->findDefinitionByName(localName()) : nullptr;
        if (definition && definition->disableShadow())
            throw new DOMException(executionContext(), DOMException::NotSupportedError,
                "Invalid element to attach shadow(disableShadow is true)");
    }
    ShadowRoot::Mode mode = init.mode ? ShadowRoot::Mode::Closed : ShadowRoot::Mode::Open;
    if (ShadowRoot* existing = shadowRoot()) {
        // A root that came from markup can be taken over once, and only with the same mode.
        // Clearing the Declarative flag below makes a second attachShadow call throw here.
        if (!existing->hasRootFlag(ShadowRoot::Declarative) || existing->mode() != mode)
            throw new DOMException(executionContext(), DOMException::NotSupportedError, "Faild to attach shadow");
        while (Node* child = existing->firstChild())
            existing->removeChild(child);
        existing->setRootFlag(ShadowRoot::Declarative, false);
        setNeedsLayout();
        // The reused root keeps its own settings: of init, only the mode was looked at.
        return existing;
    }
    auto* root = new ShadowRoot(document(), this, mode);
    root->setDelegatesFocus(init.delegatesFocus);
    root->setSlotAssignment(init.slotAssignment ? ShadowRoot::SlotAssignment::Named : ShadowRoot::SlotAssignment::Manual);
    root->setRootFlag(ShadowRoot::Clonable, init.clonable);
    root->setRootFlag(ShadowRoot::Serializable, init.serializable);
    root->setRootFlag(ShadowRoot::CustomElementHost, isCustomElement());
    static_cast<RareElementMembers*>(ensureRareMembers())->shadowRoot = root;
    setNeedsFrameTreeRebuild();
    return root;
}

// Scripts get null for a closed root, while callers passing false get the root whatever its mode.
ShadowRoot* Element::shadowRoot(bool forScript) const
{
    ShadowRoot* root = shadowRoot();
    if (forScript && root && root->mode() == ShadowRoot::Mode::Closed)
        return nullptr;
    return root;
}

bool Element::matches(String* selectors)
{
    CSSSelectorVector group;
    SelectorQuery::parse(this, selectors, group);
    return SelectorQuery::selectorGroupMatches(group, this);
}

Element* Element::closest(String* selectors)
{
    CSSSelectorVector group;
    SelectorQuery::parse(this, selectors, group);
    return SelectorQuery::closest(group, this);
}

void Element::setPointerCapture(int32_t) { QUENDRIL_LOG_WARN("UNIMPLEMENTED! "); }

void Element::releasePointerCapture(int32_t) { QUENDRIL_LOG_WARN("UNIMPLEMENTED! "); }

bool Element::hasPointerCapture(int32_t)
{
    QUENDRIL_LOG_WARN("UNIMPLEMENTED! ");
    return false;
}

String* Element::inheritedDir() const { return inheritedAttribute(this, "dir", false); }

// Unlike dir, lang can fall back to the document's content language.
String* Element::inheritedLang() const { return inheritedAttribute(this, "lang", true); }

} // namespace Quendril
