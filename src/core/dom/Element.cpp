#include "core/dom/Element.h"

#include "Quendril.h"
#include "core/css/om/CSSStyleDeclaration.h"
#include "core/dom/Attr.h"
#include "core/dom/DOMException.h"
#include "core/dom/MutationObserverScopes.h"
#include "core/dom/DOMStringMap.h"
#include "core/dom/DOMTokenList.h"
#include "core/dom/Document.h"
#include "core/dom/EventListener.h"
#include "core/dom/NamedNodeMap.h"
#include "core/dom/Namespaces.h"
#include "core/dom/RareNodeMembers.h"
#include "core/dom/ShadowRoot.h"
#include "core/dom/StaticNames.h"
#include "core/html/HTMLElement.h"
#include "core/html/HTMLElementFactory.h"
#include "core/style/StyleResolver.h"
#include "core/svg/SVGElement.h"
#include "core/util/AtomicString.h"
#include "platform/text/String.h"

#include <algorithm>

namespace Quendril {

namespace {

// A name without prefix or namespace whose local name is the text.
bool isPlainName(const QualifiedName& name, const char* localName)
{
    return !name.prefix() && !name.namespaceURI() && name.localName()->equals(localName);
}

bool equalsIgnoringASCIICase(const String* a, const String* b)
{
    if (a->length() != b->length())
        return false;
    for (size_t i = 0; i < a->length(); ++i) {
        char32_t x = a->charAt(i);
        char32_t y = b->charAt(i);
        if (x >= 'A' && x <= 'Z')
            x += 'a' - 'A';
        if (y >= 'A' && y <= 'Z')
            y += 'a' - 'A';
        if (x != y)
            return false;
    }
    return true;
}

bool isASCII(const String* string)
{
    for (size_t i = 0; i < string->length(); ++i) {
        if (string->charAt(i) > 0x7f)
            return false;
    }
    return true;
}

// The document's shared record of name, or the record of the table of
// elements without a document. A plain href takes the one record of every
// document, which lets a lone href keep its value alone.
const QualifiedName* sharedNameRecord(Document* document, const QualifiedName& name)
{
    const QualifiedName* href = ElementAttributeStore::hrefRecord();
    if (name == *href)
        return href;
    return document ? document->elementNames().find(name) : ElementNameTable::documentless().find(name);
}

// An attribute name of the engine's static names, without interning its
// text at every use (`text` is interned when there is no engine).
QualifiedName engineAttributeName(QualifiedName StaticNames::*member, const char* text)
{
    Quendril* engine = Quendril::current();
    return engine && engine->staticNames() ? engine->staticNames()->*member : plainName(text);
}

} // namespace

NamedElement::NamedElement(Document* document, const QualifiedName& name)
    : Element(document, name)
{
}

bool Element::isHTMLElementInHTMLDocument() const
{
    if (nameRecord()->namespaceURI() != htmlNamespaceURI())
        return false;
    Document* document = this->document();
    return document && document->isHTMLDocument();
}

String* Element::tagName() const
{
    if (isHTMLElementInHTMLDocument())
        return nameTableOf(document()).upperCasedName(m_subclassValue);
    return nameRecord()->toString();
}

Node* Element::firstChildForFrameTree() const
{
    if (ShadowRoot* root = shadowRoot())
        return root->firstChild();
    // A slot shows the nodes assigned to it, else its own children.
    if (hasFlag(InShadowTree) && isHTMLSlotElement()) {
        ShadowRoot* root = ShadowRoot::containingShadowRoot(this);
        const GCVector<Node*>* assigned = root ? root->assignedNodesOf(this) : nullptr;
        if (assigned && !assigned->isEmpty())
            return (*assigned)[0];
    }
    return firstChild();
}

Element* Element::assignedSlot() const
{
    Node* parent = parentNode();
    if (!hasFlag(AssignedToSlot) || !parent || !parent->isElement())
        return nullptr;
    ShadowRoot* root = static_cast<Element*>(parent)->shadowRoot();
    // A closed shadow tree's slots are not handed out.
    if (!root || root->mode() == ShadowRoot::Mode::Closed)
        return nullptr;
    return root->assignedSlotOf(this);
}

ShadowRoot* Element::shadowRoot() const
{
    auto* rare = static_cast<RareElementMembers*>(rareMembers());
    return rare ? rare->shadowRoot : nullptr;
}

int32_t Element::tabIndex() const
{
    auto* rare = static_cast<RareElementMembers*>(rareMembers());
    return rare ? rare->tabIndex : 0;
}

void Element::setTabIndex(int32_t value)
{
    // The content attribute holds the index (its change hook stores it).
    setAttribute(plainName("tabindex"), String::fromASCII(std::to_string(value)));
}

RareNodeMembers* Element::ensureRareMembers()
{
    if (!rareMembers())
        setRareMembers(new RareElementMembers);
    return rareMembers();
}

NamedNodeMap* Element::attributes()
{
    auto* rare = static_cast<RareElementMembers*>(ensureRareMembers());
    if (!rare->attributeMap)
        rare->attributeMap = new NamedNodeMap(this);
    return rare->attributeMap;
}

Node* Element::cloneNodeShallow() const
{
    Element* copy;
    if (isHTMLElement())
        copy = createHTMLElement(document(), tagQName());
    else if (isSVGElement())
        copy = document()->createSVGElement(tagQName());
    else
        copy = new NamedElement(document(), tagQName());
    // Each attribute is matched by its exact name: a text query for
    // xlink:href would also find a plain href copied before it and overwrite
    // its value.
    for (size_t i = 0; i < m_attributes.size(); ++i) {
        const QualifiedName& name = m_attributes[i].name();
        copy->setAttribute(QualifiedNameQuery(name, QualifiedNameQuery::MatchAllParts), name,
            attributeValueAt(i));
    }
    return copy;
}

// ---- Queries ---------------------------------------------------------------

QualifiedNameQuery Element::queryForName(String* name) const
{
    String* localName = isHTMLElementInHTMLDocument()
        ? AtomicString::createLowerCaseAtomicString(name)
        : AtomicString::createAtomicString(name);
    return QualifiedNameQuery(
        QualifiedName(nullptr, nullptr, localName), QualifiedNameQuery::MatchQualifiedNameText);
}

QualifiedNameQuery Element::queryForNamespace(String* namespaceURI, String* localName)
{
    String* namespaceAtom = namespaceURI && namespaceURI->length()
        ? AtomicString::createAtomicString(namespaceURI)
        : nullptr;
    return QualifiedNameQuery(
        QualifiedName(nullptr, namespaceAtom, AtomicString::createAtomicString(localName)),
        QualifiedNameQuery::MatchNamespaceAndLocalName);
}

long Element::findAttributeIndex(const QualifiedNameQuery& query) const
{
    return m_attributes.find(query);
}

// A text query for a name: a prefixed name is looked for by its whole text,
// so that it never finds a plain attribute of the same local name.
QualifiedNameQuery Element::queryForQualifiedName(const QualifiedName& name)
{
    if (!name.prefix())
        return QualifiedNameQuery(name, QualifiedNameQuery::MatchQualifiedNameText);
    return QualifiedNameQuery(
        QualifiedName(nullptr, nullptr, AtomicString::createAtomicString(name.toString())),
        QualifiedNameQuery::MatchQualifiedNameText);
}

long Element::findAttributeIndex(const QualifiedName& name) const
{
    return findAttributeIndex(queryForQualifiedName(name));
}

// ---- Reading ---------------------------------------------------------------

String* Element::getAttribute(const QualifiedName& name) const
{
    long index = findAttributeIndex(name);
    return index >= 0 ? attributeValueAt(static_cast<size_t>(index)) : nullptr;
}

String* Element::getAttribute(const QualifiedNameQuery& query) const
{
    long index = findAttributeIndex(query);
    return index >= 0 ? attributeValueAt(static_cast<size_t>(index)) : nullptr;
}

String* Element::getAttribute(String* name) const
{
    long index = findAttributeIndex(queryForName(name));
    return index >= 0 ? attributeValueAt(static_cast<size_t>(index)) : nullptr;
}

String* Element::getAttribute(const char* localName) const
{
    for (size_t i = 0; i < m_attributes.size(); ++i) {
        if (isPlainName(m_attributes[i].name(), localName))
            return attributeValueAt(i);
    }
    return nullptr;
}

String* Element::getAttributeNS(String* namespaceURI, String* localName) const
{
    long index = findAttributeIndex(queryForNamespace(namespaceURI, localName));
    return index >= 0 ? attributeValueAt(static_cast<size_t>(index)) : nullptr;
}

String* Element::getAttributeOrEmptyString(const QualifiedName& name) const
{
    String* value = getAttribute(name);
    return value ? value : String::emptyString;
}

bool Element::hasAttribute(String* name) const
{
    return findAttributeIndex(queryForName(name)) >= 0;
}

bool Element::hasAttributeNS(String* namespaceURI, String* localName) const
{
    return findAttributeIndex(queryForNamespace(namespaceURI, localName)) >= 0;
}

void Element::getAttributeNames(CollectedArray<String*>& out) const
{
    for (size_t i = 0; i < m_attributes.size(); ++i)
        out.append(m_attributes[i].name().toString());
}

// ---- Changing --------------------------------------------------------------

void Element::appendAttribute(const QualifiedName& name, String* value)
{
    m_attributes.append({ sharedNameRecord(document(), name), value });
}

void Element::setAttribute(
    const QualifiedNameQuery& query, const QualifiedName& name, String* value)
{
    value = value ? value : String::emptyString;
    long index = findAttributeIndex(query);
    String* oldValue = nullptr;
    bool added = index < 0;
    // A match by qualified name may be a namespaced attribute: the hooks and
    // mutation records are told the name the attribute has.
    QualifiedName changed = name;
    if (added) {
        appendAttribute(name, value);
    } else {
        oldValue = attributeValueAt(static_cast<size_t>(index));
        m_attributes.setValue(static_cast<size_t>(index), value);
        changed = m_attributes[static_cast<size_t>(index)].name();
    }
    notifyAttributeChanged(changed, oldValue, value, added, false);
}

void Element::parserAppendAttribute(const QualifiedName& name, String* value)
{
    value = value ? value : String::emptyString;
    appendAttribute(name, value);
    // The parser fills in an element it has just made, before inserting it:
    // no observer can be registered on it or on an ancestor, so there is no
    // mutation record to prepare.
    attributeChanged(name, nullptr, value, true, false);
}

void Element::parserAppendClassAtom(const QualifiedName& name, String* atom)
{
    // The class list is the atom before the hooks run: the class hook finds
    // the value already in place and leaves it. As the first attribute (the
    // common case) it goes in as the store's lone class entry at once.
    if (m_attributes.appendOnlyClass({ sharedNameRecord(document(), name), atom })) {
        classNamesChanged();
        attributeChanged(name, nullptr, atom, true, false);
        return;
    }
    m_attributes.setClassNames(&atom, 1);
    classNamesChanged();
    parserAppendAttribute(name, atom);
}

void Element::setAttribute(const QualifiedName& name, String* value)
{
    setAttribute(queryForQualifiedName(name), name, value);
}

void Element::setAttribute(String* name, String* value)
{
    if (!isValidXMLName(name))
        throw new DOMException(executionContext(), DOMException::InvalidCharacterError);
    QualifiedNameQuery query = queryForName(name);
    setAttribute(query, query.name(), value);
}

void Element::setAttribute(const char* localName, String* value)
{
    setAttribute(plainName(localName), value);
}

void Element::setAttributeNS(String* namespaceURI, String* qualifiedName, String* value)
{
    QualifiedName name
        = Document::validateAndExtractQualifiedName(this, namespaceURI, qualifiedName);
    setAttribute(
        QualifiedNameQuery(name, QualifiedNameQuery::MatchNamespaceAndLocalName), name, value);
}

String* Element::attributeValueAt(size_t index) const
{
    ElementAttribute attribute = m_attributes[index];
    auto* rare = static_cast<RareElementMembers*>(rareMembers());
    if (!rare || !rare->valueProvider || rare->providedIndex != index || !rare->valueProvider->callback)
        return attribute.value;
    return rare->valueProvider->callback(rare->valueProvider->userData, attribute);
}

void Element::setAttributeValueProvider(size_t index, AttributeValueProvider* provider)
{
    auto* rare = static_cast<RareElementMembers*>(ensureRareMembers());
    rare->valueProvider = provider;
    rare->providedIndex = static_cast<uint32_t>(index);
}

void Element::removeAttributeAt(size_t index)
{
    QualifiedName name = m_attributes[index].name();
    String* oldValue = attributeValueAt(index);
    m_attributes.removeAt(index);
    // The provider goes with its attribute; a later attribute's index moves
    // down by one.
    if (auto* rare = static_cast<RareElementMembers*>(rareMembers()); rare && rare->valueProvider) {
        if (rare->providedIndex == index)
            rare->valueProvider = nullptr;
        else if (rare->providedIndex > index)
            --rare->providedIndex;
    }
    detachAttrNode(name, oldValue);
    notifyAttributeChanged(name, oldValue, String::emptyString, false, true);
}

void Element::removeAttribute(const QualifiedName& name)
{
    long index = findAttributeIndex(name);
    if (index >= 0)
        removeAttributeAt(static_cast<size_t>(index));
}

void Element::removeAttribute(String* name)
{
    long index = findAttributeIndex(queryForName(name));
    if (index >= 0)
        removeAttributeAt(static_cast<size_t>(index));
}

void Element::removeAttributeNS(String* namespaceURI, String* localName)
{
    long index = findAttributeIndex(queryForNamespace(namespaceURI, localName));
    if (index >= 0)
        removeAttributeAt(static_cast<size_t>(index));
}

bool Element::toggleAttribute(String* name, int force)
{
    if (!isValidXMLName(name))
        throw new DOMException(executionContext(), DOMException::InvalidCharacterError);
    QualifiedNameQuery query = queryForName(name);
    long index = findAttributeIndex(query);
    if (index < 0) {
        if (force == 1)
            return false;
        appendAttribute(query.name(), String::emptyString);
        notifyAttributeChanged(query.name(), nullptr, String::emptyString, true, false);
        return true;
    }
    if (force == 2)
        return true;
    removeAttributeAt(static_cast<size_t>(index));
    return false;
}

void Element::notifyAttributeChanged(
    QualifiedName name, String* oldValue, String* newValue, bool added, bool removed)
{
    MutationRecordScope mutation;
    mutation.beginAttribute(this, name, oldValue);
    attributeChanged(name, oldValue, newValue, added, removed);
}

// ---- Attr nodes ------------------------------------------------------------

long Element::findAttrNode(const QualifiedName& name) const
{
    auto* rare = static_cast<RareElementMembers*>(rareMembers());
    if (!rare)
        return -1;
    for (size_t i = 0; i < rare->attrNodes.size(); ++i) {
        if (rare->attrNodes[i]->qualifiedName() == name)
            return static_cast<long>(i);
    }
    return -1;
}

void Element::detachAttrNode(const QualifiedName& name, String* lastValue)
{
    long index = findAttrNode(name);
    if (index < 0)
        return;
    auto* rare = static_cast<RareElementMembers*>(rareMembers());
    rare->attrNodes[static_cast<size_t>(index)]->detach(lastValue);
    rare->attrNodes.removeAt(static_cast<size_t>(index));
}

Attr* Element::attrNodeAt(size_t index)
{
    const QualifiedName& name = m_attributes[index].name();
    auto* rare = static_cast<RareElementMembers*>(ensureRareMembers());
    long existing = findAttrNode(name);
    if (existing >= 0)
        return rare->attrNodes[static_cast<size_t>(existing)];
    Attr* attr = new Attr(document(), this, name, String::emptyString);
    rare->attrNodes.append(attr);
    return attr;
}

Attr* Element::getAttributeNode(String* name)
{
    long index = findAttributeIndex(queryForName(name));
    return index >= 0 ? attrNodeAt(static_cast<size_t>(index)) : nullptr;
}

Attr* Element::getAttributeNodeNS(String* namespaceURI, String* localName)
{
    long index = findAttributeIndex(queryForNamespace(namespaceURI, localName));
    return index >= 0 ? attrNodeAt(static_cast<size_t>(index)) : nullptr;
}

Attr* Element::setAttributeNode(Attr* attr)
{
    auto* rare = static_cast<RareElementMembers*>(ensureRareMembers());
    const QualifiedName name = attr->qualifiedName();
    long attached = findAttrNode(name);
    if (attached >= 0 && rare->attrNodes[static_cast<size_t>(attached)] == attr)
        return attr;
    if (attr->ownerElement())
        throw new DOMException(executionContext(), DOMException::InUseAttributeError,
            "The node provided is an attribute node that is already an attribute of another "
            "Element; attribute nodes must be explicitly cloned.");
    long index = findAttributeIndex(QualifiedNameQuery(name, QualifiedNameQuery::MatchAllParts));
    String* newValue = attr->ownValue();
    String* oldValue;
    Attr* result = nullptr;
    bool added = index < 0;
    if (added) {
        appendAttribute(name, newValue);
        rare->attrNodes.append(attr);
        oldValue = String::emptyString;
    } else {
        ElementAttribute entry = m_attributes[static_cast<size_t>(index)];
        oldValue = attributeValueAt(static_cast<size_t>(index));
        if (attached >= 0) {
            result = rare->attrNodes[static_cast<size_t>(attached)];
            result->detach(oldValue);
            rare->attrNodes[static_cast<size_t>(attached)] = attr;
        } else {
            result = new Attr(document(), nullptr, entry.name(), oldValue);
            rare->attrNodes.append(attr);
        }
        m_attributes.setValue(static_cast<size_t>(index), newValue);
    }
    notifyAttributeChanged(name, oldValue, newValue, added, false);
    attr->attach(this);
    return result;
}

Attr* Element::removeAttributeNode(Attr* attr)
{
    if (!attr || attr->ownerElement() != this)
        throw new DOMException(executionContext(), DOMException::NotFoundError,
            "The node provided is owned by another element.");
    long index = findAttributeIndex(
        QualifiedNameQuery(attr->qualifiedName(), QualifiedNameQuery::MatchAllParts));
    if (index >= 0)
        removeAttributeAt(static_cast<size_t>(index));
    return attr;
}

// ---- Bookkeeping -----------------------------------------------------------

long Element::idAttributeIndex() const
{
    // The plain id; else the entry an internal set by the name "id" wrote
    // to (the first without a prefix whose local name is "id"). Large
    // stores answer both through their hash index; small ones are scanned
    // once.
    QualifiedName id = engineAttributeName(&StaticNames::idAttr, "id");
    if (m_attributes.size() >= ElementAttributeStore::hashThreshold) {
        long index = m_attributes.find(QualifiedNameQuery(id, QualifiedNameQuery::MatchAllParts));
        if (index < 0)
            index = m_attributes.find(QualifiedNameQuery(id, QualifiedNameQuery::MatchQualifiedNameText));
        return index;
    }
    // Local names are interned: the atom's pointer answers for the text.
    String* idName = id.localName();
    long byText = -1;
    for (size_t i = 0; i < m_attributes.size(); ++i) {
        const QualifiedName& name = m_attributes[i].name();
        if (name.localName() != idName || name.prefix())
            continue;
        if (!name.namespaceURI())
            return static_cast<long>(i);
        if (byText < 0)
            byText = static_cast<long>(i);
    }
    return byText;
}

String* Element::storedIdAtom() const
{
    long index = idAttributeIndex();
    return index >= 0 ? m_attributes[static_cast<size_t>(index)].value : String::emptyString;
}

void Element::attributeChanged(
    const QualifiedName& name, String* oldValue, String* newValue, bool added, bool removed)
{
    // The name's cached hash picks the one known name it can be; only that
    // name's text is compared (most attributes have none of these names).
    String* localName = name.localName();
    uint64_t hash = name.prefix() || name.namespaceURI() ? 0 : localName->hash();
    switch (hash) {
    case String::literalHash("id"): {
        if (!localName->equals("id", 2))
            break;
        // The stored value is replaced by its atom (the same text), which
        // idAtom() hands out from then on.
        String* oldId = added || !oldValue ? String::emptyString : AtomicString::createAtomicString(oldValue);
        String* newId = String::emptyString;
        if (removed) {
            clearFlag(HasIdAttribute);
        } else {
            newId = AtomicString::createAtomicString(newValue);
            long index = idAttributeIndex();
            if (index >= 0)
                m_attributes.setValue(static_cast<size_t>(index), newId);
            setFlag(HasIdAttribute);
        }
        if (newId == oldId)
            return;
        if (Document* owner = isConnected() ? document() : nullptr) {
            owner->elementIdChanged(oldId);
            owner->elementIdChanged(newId);
        }
        updateNamedItem(oldValue, newValue, added, removed);
        setNeedsStyleRecalc(1);
        break;
    }
    case String::literalHash("class"):
        if (localName->equals("class", 5))
            updateClassNames(removed ? String::emptyString : newValue);
        break;
    case String::literalHash("name"):
        if (localName->equals("name", 4))
            updateNamedItem(oldValue, newValue, added, removed);
        break;
    case String::literalHash("tabindex"): {
        if (!localName->equals("tabindex", 8))
            break;
        int32_t value;
        if (!removed && newValue->parseInteger(value)) {
            static_cast<RareElementMembers*>(ensureRareMembers())->tabIndex = value;
            setFlag(HasTabIndex);
        } else {
            clearFlag(HasTabIndex);
        }
        if (Document* owner = document()) {
            owner->invalidateFocusOrder();
            owner->invalidateModalDialogs();
        }
        break;
    }
    case String::literalHash("style"):
        if (localName->equals("style", 5))
            styleAttributeChanged(this, removed ? String::emptyString : newValue, added);
        break;
    case String::literalHash("slot"): {
        if (!localName->equals("slot", 4))
            break;
        // A host's child names another slot: the host's children are
        // assigned again.
        Node* parent = parentNode();
        if (parent && parent->isElement()) {
            if (ShadowRoot* root = static_cast<Element*>(parent)->shadowRoot())
                root->assignSlottables();
        }
        break;
    }
    default:
        break;
    }
    // Names the tree scope's attribute selectors test restyle the element.
    if (StyleResolver* resolver = styleResolver()) {
        const auto& names = resolver->selectorAttributeNames();
        if (std::find(names.begin(), names.end(), name.localName()) != names.end())
            setNeedsStyleRecalc(4);
    }
}

// ---- Inline style ----------------------------------------------------------------

namespace {

long styleAttributeIndex(const Element& element)
{
    for (size_t i = 0; i < element.attributeCount(); ++i) {
        if (isPlainName(element.attributeAt(i).name(), "style"))
            return static_cast<long>(i);
    }
    return -1;
}

} // namespace

void Element::styleAttributeChanged(Element* element, String* value, bool added)
{
    if (added) {
        long index = styleAttributeIndex(*element);
        if (index >= 0)
            element->installStyleAttributeProvider(static_cast<size_t>(index));
    }
    InlineCSSStyleDeclaration* declaration = element->inlineStyle();
    if (!declaration) {
        if (!value || !value->length())
            return;
        declaration = element->style();
    }
    declaration->replaceFromAttribute(value);
    element->clearFlag(InlineStyleDirty);
    element->setNeedsStyleRecalc(1);
}

String* Element::styleAttributeValue(void* userData, const ElementAttribute& attribute)
{
    auto* element = static_cast<Element*>(userData);
    if (!element->hasFlag(InlineStyleDirty) || !element->inlineStyle())
        return attribute.value;
    element->clearFlag(InlineStyleDirty);
    String* text = element->inlineStyle()->cssText();
    long index = styleAttributeIndex(*element);
    if (index >= 0)
        element->m_attributes.setValue(static_cast<size_t>(index), text);
    return text;
}

InlineCSSStyleDeclaration* Element::inlineStyle() const
{
    auto* rare = static_cast<RareElementMembers*>(rareMembers());
    return rare ? rare->inlineStyle : nullptr;
}

InlineCSSStyleDeclaration* Element::style()
{
    auto* rare = static_cast<RareElementMembers*>(ensureRareMembers());
    if (!rare->inlineStyle) {
        rare->inlineStyle = InlineCSSStyleDeclaration::create(this);
        long index = styleAttributeIndex(*this);
        if (index >= 0)
            rare->inlineStyle->replaceFromAttribute(attributeValueAt(static_cast<size_t>(index)));
    }
    return rare->inlineStyle;
}

void Element::installStyleAttributeProvider(size_t index)
{
    auto* provider = new AttributeValueProvider;
    provider->userData = this;
    provider->callback = styleAttributeValue;
    setAttributeValueProvider(index, provider);
}

void Element::inlineStyleChanged()
{
    setNeedsStyleRecalc(1);
    setFlag(InlineStyleDirty);
    if (styleAttributeIndex(*this) >= 0)
        return;
    // The attribute store only: no attribute-changed step, no mutation
    // record; the provider serves the declaration's text.
    appendAttribute(plainName("style"), String::emptyString);
    installStyleAttributeProvider(m_attributes.size() - 1);
}

void Element::updateNamedItem(String* oldValue, String* newValue, bool added, bool removed)
{
    Document* owner = document();
    if (!owner)
        return;
    if (!added && oldValue && oldValue->length())
        owner->updateNamedItemFilter(oldValue, false, true);
    if (!removed && newValue && newValue->length())
        owner->updateNamedItemFilter(newValue, true, false);
}

void Element::updateClassNames(String* value)
{
    // A value that is the very atom of the one class it names changes
    // nothing (only an atom is in the class list).
    if (classCount() == 1 && classAt(0) == value)
        return;
    // Nearly every class attribute names one class: without a separator the
    // value is the one token, interned as it is (no token list, no copy).
    size_t length = value->length();
    bool oneToken = length > 0;
    for (size_t i = 0; i < length && oneToken; ++i) {
        // No printable ASCII letter past the space separates.
        char32_t c = value->charAt(i);
        oneToken = (c > ' ' && c < 0x7f) || !DOMTokenList::isSeparator(c);
    }
    if (oneToken) {
        String* atom = AtomicString::createAtomicString(value);
        if (classCount() == 1 && classAt(0) == atom)
            return;
        m_attributes.setClassNames(&atom, 1);
        classNamesChanged();
        return;
    }
    DOMTokenList::TokenVector tokens;
    DOMTokenList::parseOrderedSet(value, tokens);
    bool same = tokens.size() == classCount();
    CollectedArray<String*> names;
    for (size_t i = 0; i < tokens.size(); ++i) {
        String* atom = AtomicString::createAtomicString(tokens[i].toString());
        names.append(atom);
        same = same && classAt(i) == atom;
    }
    if (same)
        return;
    m_attributes.setClassNames(names.data(), names.size());
    classNamesChanged();
}

void Element::classNamesChanged()
{
    for (Node* node = parentNode(); node; node = node->parentNode()) {
        if (RareNodeMembers* rare = node->rareMembers())
            rare->invalidateClassNameCollections();
    }
    setNeedsStyleRecalc(2);
}

void Element::moveNamedItemCounts(Document* from)
{
    Document* to = document();
    if (!from || from == to)
        return;
    String* name = getAttribute("name");
    String* id = idAtom();
    if (id->length()) {
        from->updateNamedItemFilter(id, false, true);
        to->updateNamedItemFilter(id, true, false);
    }
    if (name && name->length()) {
        from->updateNamedItemFilter(name, false, true);
        to->updateNamedItemFilter(name, true, false);
    }
}

void Element::setAttrNodesDocument(Document* document)
{
    if (auto* rare = static_cast<RareElementMembers*>(rareMembers())) {
        for (Attr* attr : rare->attrNodes)
            attr->setDocument(document);
    }
}

Element* findElementById(const Node* root, String* id)
{
    if (!id || !id->length())
        return nullptr;
    String* atom = AtomicString::createAtomicString(id);
    for (Node* node = root->firstChild(); node; node = node->traverseNext(root)) {
        if (node->isElement() && static_cast<Element*>(node)->idAtom() == atom)
            return static_cast<Element*>(node);
    }
    return nullptr;
}

void Element::didMoveToNewDocument(Document* oldDocument) { moveNamedItemCounts(oldDocument); }

String* Element::idAttribute() const { return getAttribute("id"); }

namespace {

QualifiedName classAttributeName() { return engineAttributeName(&StaticNames::classAttr, "class"); }

} // namespace

String* Element::className() const { return getAttributeOrEmptyString(classAttributeName()); }

void Element::setClassName(String* value) { setAttribute(classAttributeName(), value); }

bool Element::hasClass(String* className) const
{
    if (!className)
        return false;
    bool ignoreCase = document() && document()->compatibilityMode() == Document::QuirksMode
        && isASCII(className);
    for (size_t i = 0; i < classCount(); ++i) {
        String* name = classAt(i);
        if (ignoreCase ? equalsIgnoringASCIICase(name, className) : name->equals(className))
            return true;
    }
    return false;
}

DOMTokenList* Element::classList()
{
    RareNodeMembers* rare = ensureRareMembers();
    if (!rare->classList)
        rare->classList = new DOMTokenList(this, plainName("class"));
    return rare->classList;
}

DOMStringMap* Element::dataset()
{
    auto* rare = static_cast<RareElementMembers*>(ensureRareMembers());
    if (!rare->dataset)
        rare->dataset = new DOMStringMap(this);
    return rare->dataset;
}

void Element::setInlineEventHandler(String* type, String* source)
{
    setAttributeEventListener(type, EventListener::createFromSource(this, source));
}

ShadowRoot* Element::attachShadowRoot(bool closed)
{
    auto* rare = static_cast<RareElementMembers*>(ensureRareMembers());
    if (!rare->shadowRoot) {
        rare->shadowRoot = new ShadowRoot(
            document(), this, closed ? ShadowRoot::Mode::Closed : ShadowRoot::Mode::Open);
        if (isConnected())
            rare->shadowRoot->setFlag(Connected);
    }
    return rare->shadowRoot;
}

} // namespace Quendril
