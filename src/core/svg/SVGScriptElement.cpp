/*
 * Ties a script element in SVG to the shared ScriptElement logic by supplying its source and type
 * and by choosing when to call prepareScript. That call follows a non-empty href, a connection to
 * the document, a new direct child or changed text, so one element can reach it several times. The
 * last three ask isConnected() after the base class has done its part.
 */
#include "core/svg/SVGScriptElement.h"

#include "core/loader/CrossOriginAttribute.h"
#include "core/svg/SVGNames.h"
#include "platform/text/String.h"

namespace Quendril {

namespace {

bool isScriptXLinkHref(const QualifiedName& name)
{
    String* namespaceURI = name.namespaceURI();
    return namespaceURI && namespaceURI->equals("http://www.w3.org/1999/xlink") && name.localName()->equals("href");
}

} // namespace

SVGScriptElement::SVGScriptElement(Document* document, const QualifiedName& name)
    : SVGElement(document, name)
    , ScriptElement(this)
{
}

// A plain href wins over xlink:href, whatever their order among the attributes. Null means that
// neither is there.
String* SVGScriptElement::scriptSourceText() const
{
    if (String* href = getAttribute("href"))
        return href;
    for (size_t i = 0; i < attributeCount(); ++i) {
        if (isScriptXLinkHref(attributeAt(i).name()))
            return attributeValueAt(i);
    }
    return nullptr;
}

bool SVGScriptElement::isClassicScriptType() const
{
    String* type = getAttribute("type");
    // A missing type attribute counts as classic script.
    return !type || isJavaScriptTypeText(type);
}

void SVGScriptElement::attributeChanged(
    const QualifiedName& name, String* oldValue, String* newValue, bool added, bool removed)
{
    SVGElement::attributeChanged(name, oldValue, newValue, added, removed);
    if (isPlainAttribute(name, "href") || isScriptXLinkHref(name)) {
        if (!removed && newValue && !newValue->isEmpty())
            prepareScript(false, false);
    } else if (isPlainAttribute(name, "crossorigin")) {
        normalizeCrossOriginAttribute(this, oldValue, newValue, added, removed);
    }
}

void SVGScriptElement::didConnect()
{
    SVGElement::didConnect();
    if (isConnected())
        prepareScript(false, false);
}

void SVGScriptElement::childInserted(Node* parent, Node* child)
{
    SVGElement::childInserted(parent, child);
    if (parent == this && isConnected())
        prepareScript(false, false);
}

void SVGScriptElement::childTextChanged(String* oldData, String* newData)
{
    SVGElement::childTextChanged(oldData, newData);
    if (isConnected())
        prepareScript(false, false);
}

Node* SVGScriptElement::cloneNodeShallow() const
{
    auto* copy = static_cast<SVGScriptElement*>(SVGElement::cloneNodeShallow());
    // The base class copies the node only; the script state has to be carried over separately.
    copyScriptStateTo(copy);
    return copy;
}

} // namespace Quendril
