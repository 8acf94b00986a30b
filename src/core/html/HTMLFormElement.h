// The form element: groups the controls below it, collects their names and
// values into a form-data set and turns a submission into a navigation of
// its page or of a named inline frame (GET puts the encoded set into the
// query, POST sends it as the URL-encoded request body). Submissions come
// from the trusted "submit" a submit control fires (the form's default
// handling submits with that control as submitter), from requestSubmit, and
// from submit(), which fires no event.
#pragma once

#include "core/html/HTMLFormControl.h"
#include "core/html/HTMLFormControlsCollection.h"
#include "core/loader/FormSubmissionBody.h"

namespace Quendril {

class HTMLCollection;
struct MessageLoopTask;
class ResourceURL;
struct TextEncoding;

class HTMLFormElement final : public HTMLFormControl {
public:
    HTMLFormElement(Document*, const QualifiedName&);

    QUENDRIL_WRAPPER_OF(HTMLFormElement)

    // The action attribute; when empty, the document URL's text.
    String* action() const;
    void setAction(String*);
    String* enctype() const;
    void setEnctype(String*);
    String* method() const;
    void setMethod(String*);
    String* target() const;
    void setTarget(String*);
    bool noValidate() const;

    // Every listed control below the form in tree order, created on first
    // use and kept.
    HTMLFormControlsCollection* elements();
    unsigned length();
    // The control at index in elements, and the first one with that id or
    // name (the form's indexed and named properties).
    Element* item(unsigned index);
    Element* namedItem(String* name);

    // Submits at once with no submitter and no "submit" event.
    void submit();
    // Checks the controls (unless the form or submitter opts out), then
    // fires a cancelable "submit" at the form and, when not cancelled,
    // submits with the submitter. A submitter that is not a submit button
    // of this form is refused: false, nothing fires.
    bool requestSubmit(Element* submitter = nullptr);
    // Fires a cancelable "reset" at the form only; when not cancelled, every
    // resettable control of elements is reset. Not re-entrant.
    void reset() override;
    // True when every control that takes part is valid; fires "invalid" at
    // each that is not.
    bool checkFormValidity();

    // The form-data set of the controls whose form owner this is, in tree
    // order, with the submitter (an input or button) as the only button that
    // takes part.
    FormDataSet* createFormDataSet(Element* submitter);
    // The whole submission: data set, action, encoding, method and target
    // from the submitter's overrides or the form, the security policy's
    // form-action check, then the GET or POST navigation.
    void submit(Element* submitter);

    bool handleDefaultEvent(Event*) override;

    // The frame the submission navigates: the first iframe of the document,
    // in tree order, with a browsing context and exactly that name.
    Element* targetFrame(String* name) const;
    // The idle callback of the submission waiting to navigate; null when
    // none waits.
    bool hasPendingSubmission() const { return m_pendingSubmission; }

private:
    void submitData(ResourceURL* action, FormDataSet*, EncodeType, String* method, String* targetName);
    // The POST path: only the URL-encoded body is sent.
    void submitAsEntityBody(ResourceURL* action, FormDataSet*, EncodeType, String* method, String* targetName,
        const TextEncoding* characters);
    void scheduleNavigation(ResourceURL* url, String* targetName);
    void cancelPendingSubmission();
    static void runPendingSubmission(MessageLoopTask*, void* data);

    HTMLFormControlsCollection* m_elements { nullptr };
    void* m_pendingSubmission { nullptr };
    ResourceURL* m_pendingURL { nullptr };
    Element* m_pendingTarget { nullptr };
    Element* m_requestSubmitter { nullptr };
    bool m_isResetting { false };
};

} // namespace Quendril
