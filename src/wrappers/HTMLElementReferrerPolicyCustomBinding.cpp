// The referrerPolicy setters of links, anchors, areas, images and iframes:
// only a referrer-policy keyword (in any case) is stored, as written.
#include "core/html/HTMLAnchorElement.h"
#include "core/html/HTMLAreaElement.h"
#include "core/html/HTMLIFrameElement.h"
#include "core/html/HTMLImageElement.h"
#include "core/html/HTMLLinkElement.h"
#include "platform/url/ResourceURL.h"
#include "wrappers/BindingSupport.h"

namespace Quendril {

namespace {

// The five setters below share this helper, which takes the base Element because the policy is
// kept as a content attribute. A refused value is dropped silently: nothing is thrown and the
// attribute keeps what it had, so writing "bogus" over "origin" leaves "origin".
void setReferrerPolicy(Element* element, String* value)
{
    // Null is tested first, so the keyword check is never handed a null string.
    if (value && isValidReferrerPolicy(value))
        element->setAttribute("referrerpolicy", value);
}

} // namespace

// The element pointer converts implicitly to Element*, which needs the full class definition from
// the includes above.
void referrerPolicyHTMLAnchorElementSetterCustom(Kestrone::ExecutionStateRef*, HTMLAnchorElement* element, String* value)
{
    setReferrerPolicy(element, value);
}

void referrerPolicyHTMLAreaElementSetterCustom(Kestrone::ExecutionStateRef*, HTMLAreaElement* element, String* value)
{
    setReferrerPolicy(element, value);
}

void referrerPolicyHTMLImageElementSetterCustom(Kestrone::ExecutionStateRef*, HTMLImageElement* element, String* value)
{
    setReferrerPolicy(element, value);
}

void referrerPolicyHTMLIFrameElementSetterCustom(Kestrone::ExecutionStateRef*, HTMLIFrameElement* element, String* value)
{
    setReferrerPolicy(element, value);
}

void referrerPolicyHTMLLinkElementSetterCustom(Kestrone::ExecutionStateRef*, HTMLLinkElement* element, String* value)
{
    setReferrerPolicy(element, value);
}

} // namespace Quendril
