/*
 * Decides when an HTML script goes to the shared prepareScript and how its type is read.
 * Connecting the element, inserting a child, changing its text and setting src each lead there, so
 * one element can reach prepareScript several times.
 */
#include "core/html/HTMLScriptElement.h"

#include "core/loader/CrossOriginAttribute.h"
#include "platform/text/String.h"

#include <string>

namespace Quendril {

HTMLScriptElement::HTMLScriptElement(Document* document, const QualifiedName& name)
    : HTMLElement(document, name)
    , ScriptElement(this)
{
    setFlag(ListensToInsertions);
}

bool HTMLScriptElement::isModuleScript() const
{
    String* type = getAttribute("type");
    return type && type->equalsWithoutCase("module");
}

bool HTMLScriptElement::isClassicScriptType() const
{
    // A type attribute, even an empty one, keeps language from being looked at. Without a type,
    // language="JavaScript" is tested as "text/javascript".
    String* type = getAttribute("type");
    if (!type) {
        // The legacy language attribute names the language when there is
        // no type: an empty one means JavaScript, others their own type.
        String* language = getAttribute("language");
        if (!language || !language->length())
            return true;
        return isJavaScriptTypeEssence("text/" + scriptTypeLowerASCII(language->toUTF8String()));
    }
    return isJavaScriptTypeText(type);
}

void HTMLScriptElement::attributeChanged(
    const QualifiedName& name, String* oldValue, String* newValue, bool attributeAdded, bool attributeRemoved)
{
    HTMLElement::attributeChanged(name, oldValue, newValue, attributeAdded, attributeRemoved);
    // Adding or changing src prepares the script with no isConnected test here; removing src does
    // not.
    if (!name.prefix() && !name.namespaceURI() && name.localName()->equals("src") && !attributeRemoved)
        prepareScript(false, false);
    else if (!name.prefix() && !name.namespaceURI() && name.localName()->equals("crossorigin"))
        normalizeCrossOriginAttribute(this, oldValue, newValue, attributeAdded, attributeRemoved);
    else if (!name.prefix() && !name.namespaceURI() && name.localName()->equals("nonce"))
        m_nonce = attributeRemoved ? nullptr : newValue;
}

String* HTMLScriptElement::nonce() const
{
    // An empty string in the slot still counts as set; only null falls back to the attribute.
    if (m_nonce)
        return m_nonce;
    String* value = getAttribute("nonce");
    return value ? value : String::emptyString;
}

void HTMLScriptElement::didConnect()
{
    HTMLElement::didConnect();
    if (isConnected())
        prepareScript(false, false);
}

void HTMLScriptElement::childInserted(Node* parent, Node* child)
{
    HTMLElement::childInserted(parent, child);
    // Only direct children count; an insertion deeper down goes to the base class alone.
    if (parent == this && isConnected())
        prepareScript(false, false);
}

void HTMLScriptElement::childTextChanged(String* oldData, String* newData)
{
    HTMLElement::childTextChanged(oldData, newData);
    if (isConnected())
        prepareScript(false, false);
}

Node* HTMLScriptElement::cloneNodeShallow() const
{
    auto* copy = static_cast<HTMLScriptElement*>(HTMLElement::cloneNodeShallow());
    copyScriptStateTo(copy);
    // setNonce fills the slot without touching the attribute, so the copy needs the slot's value
    // handed over separately.
    copy->m_nonce = m_nonce;
    return copy;
}

} // namespace Quendril
