/*
 * Collects the values of a form's controls and turns them into a navigation. submit builds the
 * data set, takes URL, encoding, method and target from the submitter first and the form second,
 * and passes them through submitData to scheduleNavigation. That stores the URL and frame in
 * members and queues an idle callback, runPendingSubmission, which takes them out and navigates.
 * requestSubmit gets to submit indirectly: it stores the submitter and fires "submit", whose
 * default handling reads it back. Validation and collection walk the whole tree, not just the
 * form's subtree, because form() decides which controls belong.
 */
#include "core/html/HTMLFormElement.h"

#include "core/dom/ContentSecurityPolicy.h"
#include "core/dom/Document.h"
#include "core/dom/Event.h"
#include "core/dom/ExecutionContext.h"
#include "core/dom/HTMLCollection.h"
#include "core/fetch/FetchUtils.h"
#include "core/html/HTMLFormControlsCollection.h"
#include "core/html/HTMLIFrameElement.h"
#include "core/html/HTMLInputElement.h"
#include "core/html/HTMLOptionElement.h"
#include "core/html/HTMLSelectElement.h"
#include "core/page/BrowsingContext.h"
#include "core/page/WebView.h"
#include "core/page/Window.h"
#include "platform/logging/Logging.h"
#include "platform/message_loop/MessageLoop.h"
#include "platform/text/String.h"
#include "platform/text/TextEncodingLabels.h"
#include "platform/url/ResourceURL.h"

namespace Quendril {

namespace {

// The node after node in tree order, not entering its children.
Node* nextOutsideSubtree(const Node* node, const Node* stayWithin)
{
    // Climbs until a node on the way up has a next sibling, and stops at stayWithin so that the
    // walk cannot leave the tree. If a div holds only a select and a p follows the div, the step
    // from the select finds no sibling, the step from the div finds the p. Starting at stayWithin
    // itself gives null.
    for (const Node* current = node; current && current != stayWithin; current = current->parentNode()) {
        if (Node* sibling = current->nextSibling())
            return sibling;
    }
    return nullptr;
}

// createFormDataSet casts to HTMLFormControl on the strength of this test, so a kind added here
// must derive from that class. Outputs and field sets are listed in elements but add no data.
bool isSubmittableControl(const Node* node)
{
    return node->isHTMLButtonElement() || node->isHTMLInputElement() || node->isHTMLSelectElement()
        || node->isHTMLTextAreaElement();
}

// The encoding of an enctype text: the three MIME types in ASCII lower case,
// compared exactly; anything else is "none".
EncodeType encodeTypeOf(String* text)
{
    // "Text/Plain" is lowered first and so matches. A null text is parsed as empty, and the "none"
    // it gives makes submit try its next source.
    return parseEncodeType(text ? text->toLowerCaseASCII() : String::emptyString);
}

// Starting from the topmost node lets the walks meet controls outside the form's subtree whose
// form() is still this form. A node without a parent is its own root.
Node* treeRoot(const Node* node)
{
    Node* root = const_cast<Node*>(node);
    while (root->parentNode())
        root = root->parentNode();
    return root;
}

} // namespace

HTMLFormElement::HTMLFormElement(Document* document, const QualifiedName& name)
    : HTMLFormControl(document, name, false)
{
}

String* HTMLFormElement::action() const
{
    // The result is empty only when there is no document or it has no URL text; submit has a
    // separate branch for that.
    String* action = attributeText(this, "action");
    if (!action->isEmpty())
        return action;
    Document* document = this->document();
    return document && document->URL() ? document->URL() : String::emptyString;
}

void HTMLFormElement::setAction(String* value) { setAttribute("action", value); }
String* HTMLFormElement::enctype() const { return attributeText(this, "enctype"); }
void HTMLFormElement::setEnctype(String* value) { setAttribute("enctype", value); }
String* HTMLFormElement::method() const { return attributeText(this, "method"); }
void HTMLFormElement::setMethod(String* value) { setAttribute("method", value); }
String* HTMLFormElement::target() const { return attributeText(this, "target"); }
void HTMLFormElement::setTarget(String* value) { setAttribute("target", value); }
// Presence alone counts, so novalidate="false" turns validation off as well.
bool HTMLFormElement::noValidate() const { return getAttribute("novalidate"); }

HTMLFormControlsCollection* HTMLFormElement::elements()
{
    if (!m_elements)
        m_elements = new HTMLFormControlsCollection(this);
    return m_elements;
}

unsigned HTMLFormElement::length() { return elements()->length(); }
Element* HTMLFormElement::item(unsigned index) { return elements()->item(index); }
Element* HTMLFormElement::namedItem(String* name) { return elements()->namedItem(name); }

void HTMLFormElement::submit() { submit(nullptr); }

bool HTMLFormElement::checkFormValidity()
{
    // The loop does not stop at the first failure: each owned control has to run checkValidity,
    // which is what reports it.
    bool valid = true;
    Node* root = treeRoot(this);
    for (Node* node = root; node; node = node->traverseNext(root)) {
        // Forms derive from HTMLFormControl too, so they have to be ruled out by name before the
        // cast.
        if (!node->isHTMLElement() || !static_cast<HTMLElement*>(node)->isFormRelatedElement()
            || node->isHTMLFormElement())
            continue;
        auto* control = static_cast<HTMLFormControl*>(node);
        if (control->form() == this && !control->checkValidity())
            valid = false;
    }
    return valid;
}

bool HTMLFormElement::requestSubmit(Element* submitter)
{
    // A null submitter is allowed and means that no button was used, so the refusals below apply
    // only when one was given.
    HTMLFormControl* control = toSubmitterControl(submitter);
    if (submitter) {
        if (!control || !control->type()->equals("submit") || control->form() != this)
            return false;
    }
    bool skipValidation = noValidate() || (submitter && submitter->getAttribute("formnovalidate"));
    if (!skipValidation && !checkFormValidity())
        return false;
    // The event does not carry the submitter, so this member hands it to handleDefaultEvent during
    // the dispatch. Clearing it afterwards keeps a later "submit" from picking up an old button.
    // The result is true even when a listener cancels the event.
    m_requestSubmitter = submitter;
    fireSimpleEvent("submit", true, true);
    m_requestSubmitter = nullptr;
    return true;
}

void HTMLFormElement::reset()
{
    // A "reset" listener that calls reset() again returns here, which prevents endless recursion.
    if (m_isResetting)
        return;
    m_isResetting = true;
    auto* event = new Event(executionContext(), String::fromASCII("reset"), EventInit(true, true));
    if (dispatchEventByUA(this, event, true)) {
        HTMLCollection* controls = elements();
        // The length is read again on each pass, since resetting a control can change the tree, as
        // an output does when it replaces its text.
        for (unsigned i = 0; i < controls->length(); ++i) {
            Element* element = controls->item(i);
            if (!element || !element->isHTMLElement() || !static_cast<HTMLElement*>(element)->isFormRelatedElement())
                continue;
            auto* control = static_cast<HTMLFormControl*>(element);
            if (control->isResettable())
                control->reset();
        }
    }
    m_isResetting = false;
}

FormDataSet* HTMLFormElement::createFormDataSet(Element* submitter)
{
    auto* set = new FormDataSet();
    Node* root = treeRoot(this);
    Node* node = root;
    while (node) {
        if (node->isHTMLIFrameElement()) {
            // Steps over whatever the iframe element contains, so its fallback content adds
            // nothing to the set.
            node = nextOutsideSubtree(node, root);
            continue;
        }
        if (!isSubmittableControl(node) || static_cast<HTMLFormControl*>(node)->form() != this) {
            node = node->traverseNext(root);
            continue;
        }
        auto* control = static_cast<HTMLFormControl*>(node);
        // Moves on before the control is examined, so that each continue below already has its
        // next node; without this the loop would not end. Content nested in a control is stepped
        // over.
        node = nextOutsideSubtree(node, root);
        if (control->getAttribute("disabled"))
            continue;
        String* type = control->type();
        // Of the buttons only the one pressed is sent: with "save" and "delete" in a form,
        // pressing "save" leaves "delete" out, and a null submitter leaves out both.
        if (isButtonType(control) && control != submitter)
            continue;
        if (type->equals("image"))
            continue;
        if (control->isHTMLSelectElement()) {
            auto* select = static_cast<HTMLSelectElement*>(control);
            // One item for each selected, enabled option: three chosen options give three items
            // under the same name, none chosen gives no item.
            for (HTMLOptionElement* option : select->optionList()) {
                if (!option->getAttribute("disabled") && option->selected())
                    set->append(new FormDataSetItem(select->name(), option->value(), type));
            }
            continue;
        }
        if (type->equals("checkbox") || type->equals("radio")) {
            auto* input = static_cast<HTMLInputElement*>(control);
            // An unchecked box or radio button leaves no trace in the set, not even its name.
            if (!input->checked())
                continue;
            String* value = input->value()->trim();
            set->append(new FormDataSetItem(input->name(), value->isEmpty() ? String::fromASCII("on") : value, type));
            continue;
        }
        if (type->equals("file") && control->isHTMLInputElement()) {
            QUENDRIL_LOG_WARN("Unsupported field type file is not supported (%s)", __PRETTY_FUNCTION__);
            continue;
        }
        set->append(new FormDataSetItem(control->name(), control->value(), type));
    }
    return set;
}

void HTMLFormElement::submit(Element* submitterElement)
{
    FormDataSet* set = createFormDataSet(submitterElement);
    HTMLFormControl* submitter = toSubmitterControl(submitterElement);
    Document* document = this->document();
    if (!document)
        return;
    ExecutionContext* context = document->executionContext();

    // Only a submit or image control may override the action; for other submitters the form's own
    // action is used.
    String* actionText = String::emptyString;
    if (submitter && (submitter->type()->equals("submit") || submitter->type()->equals("image")))
        actionText = submitter->formAction();
    if (actionText->isEmpty())
        actionText = action();
    // Absolute text is taken as it is, and a relative one such as "save?step=2" is resolved by the
    // context first, which is why both can be built with an empty base.
    ResourceURL* actionURL;
    if (actionText->isEmpty())
        actionURL = document->url();
    else if (ResourceURL::isValidAbsoluteURL(actionText))
        actionURL = new ResourceURL(actionText, String::emptyString);
    else
        actionURL = new ResourceURL(ExecutionContext::resolve(context, actionText), String::emptyString);
    if (!actionURL)
        return;

    // Falls from the submitter to the form to URL-encoded. An unknown value counts as not given:
    // formEnctype() "foo" on a form with enctype "text/plain" gives text/plain.
    EncodeType encoding = submitter ? encodeTypeOf(submitter->formEnctype()) : EncodeTypeNone;
    if (encoding == EncodeTypeNone)
        encoding = encodeTypeOf(enctype());
    if (encoding == EncodeTypeNone)
        encoding = EncodeTypeURLEncoded;

    String* methodText = submitter ? submitter->formMethod() : String::emptyString;
    if (methodText->isEmpty())
        methodText = method();
    // submitData compares with "GET" and "POST" exactly, so the method is normalized before it
    // gets there.
    methodText = FetchUtils::normalizeMethod(methodText);
    if (!methodText || methodText->isEmpty())
        methodText = String::fromASCII("GET");

    String* targetName = submitter ? submitter->formTarget() : String::emptyString;
    if (targetName->isEmpty())
        targetName = target();
    if (targetName->isEmpty()) {
        // The first base element with a non-empty target decides; a base without one is passed
        // over and the search goes on.
        for (Node* node = document; node; node = node->traverseNext(document)) {
            if (node->isHTMLBaseElement()) {
                String* baseTarget = static_cast<Element*>(node)->getAttribute("target");
                if (baseTarget && !baseTarget->isEmpty()) {
                    targetName = baseTarget;
                    break;
                }
            }
        }
    }

    // The policy is asked before anything is queued. A refusal shows only as an "error" event at
    // the form, which neither bubbles nor can be cancelled.
    if (!context->contentSecurityPolicy()->allowSource(ContentSecurityPolicy::FormAction, actionURL)) {
        enqueueEvent(new Event(context, String::fromASCII("error"), EventInit(false, false)));
        return;
    }
    ResourceURL::SchemeKind kind = actionURL->kind();
    // An action such as "mailto:" ends here with a warning, as no other schemes than the three
    // tested go on to submitData.
    if (!actionURL->isValid()
        || (kind != ResourceURL::File && kind != ResourceURL::Http && kind != ResourceURL::Https)) {
        QUENDRIL_LOG_WARN(
            "Unsupported only submit to http family url or file are supported (%s)", __PRETTY_FUNCTION__);
        return;
    }
    submitData(actionURL, set, encoding, methodText, targetName);
}

void HTMLFormElement::submitData(
    ResourceURL* action, FormDataSet* set, EncodeType encoding, String* methodText, String* targetName)
{
    // Names and values go in the document's character encoding.
    Document* document = this->document();
    String* charset = document ? document->characterSet() : nullptr;
    const TextEncoding* characters = charset ? textEncodingForLabel(charset->toUTF8String()) : nullptr;
    // GET does not pass the encoding checks of submitAsEntityBody, so a form with enctype
    // "text/plain" can still be sent this way, with its data in the query.
    if (methodText->equals("GET")) {
        cancelPendingSubmission();
        auto* body = new FormSubmissionBody(set, encoding, methodText, characters);
        ResourceURL* withQuery = formDataSetURL(action, set->begin(), set->size(), characters);
        scheduleNavigation(new DocumentURL(withQuery->urlString(), body), targetName);
        return;
    }
    if (!methodText->equals("POST")) {
        QUENDRIL_LOG_WARN("Unsupported only GET or POST method are supported (%s)", __PRETTY_FUNCTION__);
        return;
    }
    submitAsEntityBody(action, set, encoding, methodText, targetName, characters);
}

void HTMLFormElement::submitAsEntityBody(ResourceURL* action, FormDataSet* set, EncodeType encoding, String* methodText,
    String* targetName, const TextEncoding* characters)
{
    if (encoding == EncodeTypeMultipart) {
        QUENDRIL_LOG_WARN("Unsupported MultiPartFormData is not supported (%s)", __PRETTY_FUNCTION__);
        return;
    }
    if (encoding == EncodeTypeTextPlain) {
        QUENDRIL_LOG_WARN("Unsupported TextPlain is not supported (%s)", __PRETTY_FUNCTION__);
        return;
    }
    if (encoding != EncodeTypeURLEncoded)
        return;
    // Reached only with an accepted encoding, so a refused multipart submission leaves an earlier
    // one waiting.
    cancelPendingSubmission();
    auto* body = new FormSubmissionBody(set, EncodeTypeURLEncoded, methodText, characters);
    scheduleNavigation(new DocumentURL(action->urlString(), body), targetName);
}

Element* HTMLFormElement::targetFrame(String* name) const
{
    Document* document = this->document();
    if (!document || !name || name->isEmpty())
        return nullptr;
    for (Node* node = document; node; node = node->traverseNext(document)) {
        if (!node->isHTMLIFrameElement())
            continue;
        auto* frame = static_cast<HTMLIFrameElement*>(node);
        String* frameName = frame->getAttribute("name");
        // Names are compared exactly, so "Main" does not find "main". Without a match the null
        // result makes runPendingSubmission navigate the form's own context.
        if (frame->childContext() && frameName && frameName->equals(name))
            return frame;
    }
    return nullptr;
}

void HTMLFormElement::cancelPendingSubmission()
{
    // Has to run before scheduleNavigation, since the pending members have room for one
    // submission. With two callbacks queued, the first would take the newer URL and the second
    // would find null.
    if (!m_pendingSubmission)
        return;
    Document* document = this->document();
    WebView* view = document ? document->executionContext()->webView() : nullptr;
    if (view && view->messageLoop())
        view->messageLoop()->removeIdler(static_cast<Idler*>(m_pendingSubmission));
    m_pendingSubmission = nullptr;
}

void HTMLFormElement::scheduleNavigation(ResourceURL* url, String* targetName)
{
    Document* document = this->document();
    WebView* view = document ? document->executionContext()->webView() : nullptr;
    if (!view || !view->messageLoop())
        return;
    m_pendingURL = url;
    // The frame is looked up now, not in the callback, so renaming a frame in between does not
    // redirect the submission.
    m_pendingTarget = targetFrame(targetName);
    m_pendingSubmission = view->messageLoop()->addIdler(document->window(), &HTMLFormElement::runPendingSubmission, this);
}

void HTMLFormElement::runPendingSubmission(MessageLoopTask*, void* data)
{
    auto* form = static_cast<HTMLFormElement*>(data);
    // The members are emptied before navigating, so that the form already counts as having nothing
    // pending and a new submission can fill them.
    form->m_pendingSubmission = nullptr;
    ResourceURL* url = form->m_pendingURL;
    Element* frame = form->m_pendingTarget;
    form->m_pendingURL = nullptr;
    form->m_pendingTarget = nullptr;
    Document* document = form->document();
    if (!url || !document)
        return;
    if (frame) {
        static_cast<HTMLIFrameElement*>(frame)->navigate(url);
        return;
    }
    BrowsingContext* context = document->browsingContext();
    WebView* view = document->executionContext()->webView();
    if (!context || !view)
        return;
    auto* referrer = document->url() ? new ReferrerURL(*document->url()) : new ReferrerURL(String::emptyString);
    // The top-level page navigates through its view, with a history entry and a referrer; the
    // frame paths pass on the URL alone.
    if (context == view->mainContext()) {
        view->navigate(url, HistoryPush, referrer);
        return;
    }
    // A form inside a frame navigates that frame.
    Document* parentDocument = context->parent() ? context->parent()->document() : nullptr;
    // The context is matched to its iframe element by searching the parent document. Without a
    // parent document the loop does not run and nothing navigates.
    for (Node* node = parentDocument; node; node = node->traverseNext(parentDocument)) {
        if (node->isHTMLIFrameElement() && static_cast<HTMLIFrameElement*>(node)->childContext() == context) {
            static_cast<HTMLIFrameElement*>(node)->navigate(url);
            return;
        }
    }
}

bool HTMLFormElement::handleDefaultEvent(Event* event)
{
    if (HTMLFormControl::handleDefaultEvent(event))
        return true;
    if (!event->type() || !event->type()->equals("submit"))
        return false;
    // A control's own "submit" reaches its form owner through the control
    // (HTMLFormControl); here only the form's own.
    if (event->target() != this)
        return false;
    // Null unless requestSubmit is running, in which case it is the button that was passed there.
    submit(m_requestSubmitter);
    return true;
}

} // namespace Quendril
