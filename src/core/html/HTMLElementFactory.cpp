/*
 * Chooses the class of a new HTML element from its local name. The generated table is asked first,
 * then the rule for custom element names, and whatever is left becomes an HTMLUnknownElement. A
 * custom element whose name is already defined is upgraded before it is returned; otherwise it
 * waits for its definition. Selector matching gets its list of caseless attribute values here as
 * well.
 */
#include "core/html/HTMLElementFactory.h"

#include "core/dom/CustomElementName.h"
#include "core/dom/CustomElementReactionScope.h"
#include "core/dom/CustomElementRegistry.h"
#include "core/dom/Document.h"
#include "core/dom/Namespaces.h"
#include "core/html/HTMLCustomElement.h"
#include "core/html/HTMLElement.h"
#include "core/util/AtomicString.h"
#include "platform/logging/Logging.h"

#include <string_view>
#include <unordered_map>

namespace Quendril {

namespace {

// Built once from the table; the first entry of a name wins.
const std::unordered_map<std::string_view, HTMLElementConstructor>& constructors()
{
    // The map is built on first use and not destroyed at exit. Its keys are views of the table's
    // own strings, so the table must outlive it.
    static const auto* map = [] {
        auto* result = new std::unordered_map<std::string_view, HTMLElementConstructor>;
        for (size_t i = 0; i < htmlElementFactoryTableSize; ++i)
            result->emplace(
                htmlElementFactoryTable[i].localName, htmlElementFactoryTable[i].construct);
        return result;
    }();
    return *map;
}

} // namespace

HTMLElement* createHTMLElement(Document* document, const QualifiedName& name)
{
    // Atoms may keep ASCII text in wider storage (names interned from code
    // points): the table is asked with the ASCII bytes whatever the width.
    String* localName = name.localName();
    // Longer names skip the lookup, so a name added to the table must fit in these 16 bytes to be
    // found here.
    char bytes[16];
    size_t length = localName->length();
    bool ascii = length <= sizeof(bytes);
    for (size_t i = 0; ascii && i < length; ++i) {
        char32_t c = localName->charAt(i);
        // A non-ASCII character ends the loop, and the bytes copied so far are then not used.
        ascii = c < 0x80;
        bytes[i] = static_cast<char>(c);
    }
    if (ascii) {
        if (HTMLElementConstructor construct = htmlElementConstructor(bytes, length))
            return construct(document, name);
    }
    if (isValidCustomElementName(localName)) {
        // The constructor of a defined name runs when this scope closes,
        // before the factory returns the element.
        CustomElementReactionScope reactions;
        auto* element = new HTMLCustomElement(document, name);
        // Without a document or a registered definition the element is returned as it is, not
        // upgraded.
        CustomElementRegistry* registry = document ? document->customElementRegistry() : nullptr;
        if (CustomElementDefinition* definition = registry ? registry->findDefinitionByName(localName) : nullptr)
            registry->upgradeElement(element, definition, true, CustomElementReactionType::Upgrade);
        return element;
    }
    QUENDRIL_LOG_INFO("HTMLDocument: invalid (or unsupported) element: %s",
        name.localName()->toUTF8String().c_str());
    return new HTMLUnknownElement(document, name);
}

HTMLElementConstructor htmlElementConstructor(const char* localName, size_t length)
{
    auto found = constructors().find(std::string_view(localName, length));
    return found != constructors().end() ? found->second : nullptr;
}

HTMLElement* createHTMLElement(Document* document, const char* localName)
{
    return createHTMLElement(document,
        QualifiedName(nullptr, htmlNamespaceURI(), AtomicString::createAtomicString(localName)));
}

bool isCaseSensitiveAttributeValue(const QualifiedName& name)
{
    static const char* const caseless[]
        = { "charset", "color", "dir", "disabled", "face", "lang", "rel", "scope", "type" };
    // A prefixed or namespaced attribute compares with case whatever its local name: plain type
    // answers false, xlink:type true.
    if (name.prefix() || name.namespaceURI())
        return true;
    for (const char* candidate : caseless) {
        if (name.localName()->equals(candidate))
            return false;
    }
    return true;
}

} // namespace Quendril
