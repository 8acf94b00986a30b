// The FormData constructor, append and set (a text or a Blob), get and
// getAll (a text or a File).
#include "core/dom/DOMException.h"
#include "core/fetch/FormData.h"
#include "core/html/HTMLFormElement.h"
#include "core/fileapi/Blob.h"
#include "kestrone/ObjectRef.h"
#include "wrappers/BindingSupport.h"

namespace Quendril {

namespace {

// A Blob argument, or null for a value to be converted to a text. A file
// name given with a value that is no Blob is refused, as no form of the
// operation takes that.
Blob* blobArgument(Kestrone::ExecutionStateRef* state, Kestrone::ValueRef* value, Kestrone::ValueRef* filename,
    const char* operation)
{
    ScriptWrappable* native = value->isObject() ? nativeObjectFromValue(value) : nullptr;
    if (native && native->isBlob())
        return static_cast<Blob*>(native);
    if (!filename->isUndefined()) {
        std::string message = std::string("Failed to execute '") + operation
            + "' on 'FormData': parameter 2 is not of type 'Blob'.";
        Bindings::throwTypeError(state, message.c_str());
    }
    return nullptr;
}

void addEntry(Kestrone::ExecutionStateRef* state, FormData* data, String* name, Kestrone::ValueRef* value,
    Kestrone::ValueRef* filename, bool replace)
{
    const char* operation = replace ? "set" : "append";
    Blob* file = blobArgument(state, value, filename, operation);
    if (!file) {
        String* text = Bindings::toNativeString(state, value);
        if (replace)
            data->set(name, text);
        else
            data->append(name, text);
        return;
    }
    String* fileName = filename->isUndefined() ? nullptr : Bindings::toNativeString(state, filename);
    bool added = replace ? data->set(name, file, fileName) : data->append(name, file, fileName);
    if (!added) {
        std::string message = std::string("Failed to execute '") + operation + "' on 'FormData': Out of memory";
        throw new DOMException(Bindings::executionContextOf(state), DOMException::ScriptRangeError, message.c_str());
    }
}

Kestrone::ValueRef* entryValue(FormDataSetItem* item)
{
    if (item->file)
        return Bindings::wrapperResult(item->file);
    return Bindings::stringResult(item->value);
}

} // namespace

// Empty, or filled from a form element's form-data set (no submitter);
// every other value is refused as a wrong argument.
ScriptWrappable* formdataConstructorCustom(Kestrone::ExecutionStateRef* state, Kestrone::ValueRef* form)
{
    if (form->isUndefined())
        return new FormData(Bindings::executionContextOf(state));
    ScriptWrappable* native = nativeObjectFromValue(form);
    if (!native || !native->isHTMLFormElement())
        Bindings::throwIllegalInvocation(state);
    auto* element = static_cast<HTMLFormElement*>(native);
    return new FormData(Bindings::executionContextOf(state), element->createFormDataSet(nullptr));
}

Kestrone::ValueRef* appendFormDataCustom(Kestrone::ExecutionStateRef* state, FormData* data, String* name,
    Kestrone::ValueRef* value, Kestrone::ValueRef* filename)
{
    addEntry(state, data, name, value, filename, false);
    return Kestrone::ValueRef::createUndefined();
}

Kestrone::ValueRef* setFormDataCustom(Kestrone::ExecutionStateRef* state, FormData* data, String* name,
    Kestrone::ValueRef* value, Kestrone::ValueRef* filename)
{
    addEntry(state, data, name, value, filename, true);
    return Kestrone::ValueRef::createUndefined();
}

Kestrone::ValueRef* getFormDataCustom(Kestrone::ExecutionStateRef*, FormData* data, String* name)
{
    FormDataSetItem* item = data->entry(name);
    return item ? entryValue(item) : Kestrone::ValueRef::createNull();
}

Kestrone::ValueRef* getAllFormDataCustom(Kestrone::ExecutionStateRef* state, FormData* data, String* name)
{
    GCVector<FormDataSetItem*> items;
    for (FormDataSetItem* item : data->entries(name))
        items.append(item);
    Kestrone::ArrayObjectRef* array = Kestrone::ArrayObjectRef::create(state);
    for (uint32_t i = 0; i < items.size(); ++i)
        array->set(state, Kestrone::ValueRef::createUint32(i), entryValue(items[i]));
    return array;
}

} // namespace Quendril
