// TextDecoder and TextEncoder: options before labels and inputs, "utf-8"
// for a missing label, the bytes of an ArrayBuffer or a view.
#include "binding/generated/TextDecodeOptionsBinding.h"
#include "binding/generated/TextDecoderOptionsBinding.h"
#include "core/fetch/TextDecoder.h"
#include "kestrone/ArrayBufferObjectRef.h"
#include "kestrone/ObjectRef.h"
#include "kestrone/StringRef.h"
#include "platform/text/String.h"
#include "wrappers/BindingSupport.h"

#include <cstring>
#include <string>

namespace Quendril {

namespace {

// Both constructors share this default. Only undefined selects it; null is converted to text like
// any other value.
String* labelOf(Kestrone::ExecutionStateRef* state, Kestrone::ValueRef* label)
{
    return label->isUndefined() ? String::fromASCII("utf-8") : Bindings::toNativeString(state, label);
}

} // namespace

ScriptWrappable* textdecoderConstructorCustom(Kestrone::ExecutionStateRef* state, Kestrone::ValueRef* label,
    Kestrone::ValueRef* options)
{
    // Converted in its own statement because C++ does not fix the order in which the constructor's
    // arguments are evaluated.
    TextDecoderOptions decoderOptions = toTextDecoderOptionsFromValueRef(state, options);
    return new TextDecoder(
        Bindings::executionContextOf(state), labelOf(state, label), decoderOptions.fatal, decoderOptions.ignoreBOM);
}

Kestrone::ValueRef* decodeTextDecoderCustom(Kestrone::ExecutionStateRef* state, TextDecoder* decoder,
    Kestrone::ValueRef* input, Kestrone::ValueRef* options)
{
    // Reading the options can run script getters, so the pointer and length are taken only
    // afterwards and describe the buffer as those getters left it.
    bool stream = toTextDecodeOptionsFromValueRef(state, options).stream;
    // A call without input still reaches the decoder, as zero bytes with the stream flag, so it
    // can end a streamed text.
    if (input->isUndefined())
        return Bindings::stringResult(decoder->decode(nullptr, 0, stream));
    // The length passed is in bytes, not elements: a Uint16Array of 3 elements gives 6.
    if (input->isObject() && input->isArrayBufferView()) {
        Kestrone::ArrayBufferViewRef* view = input->asArrayBufferView();
        return Bindings::stringResult(decoder->decode(view->rawBuffer(), view->byteLength(), stream));
    }
    if (input->isObject() && input->isArrayBufferObject()) {
        Kestrone::ArrayBufferObjectRef* buffer = input->asArrayBufferObject();
        return Bindings::stringResult(decoder->decode(buffer->rawBuffer(), buffer->byteLength(), stream));
    }
    // Null, other primitives and unrelated objects end here. No return follows, so this relies on
    // throwTypeError not returning.
    Bindings::throwTypeError(state, "Failed to execute 'decode' on 'TextDecoder': the input is not an ArrayBuffer or a view");
}

ScriptWrappable* textencoderConstructorCustom(Kestrone::ExecutionStateRef* state, Kestrone::ValueRef* label)
{
    return new TextEncoder(Bindings::executionContextOf(state), labelOf(state, label));
}

// A new Uint8Array over a copy of the encoded bytes.
Kestrone::ValueRef* encodeTextEncoderCustom(Kestrone::ExecutionStateRef* state, TextEncoder* encoder,
    Kestrone::ValueRef* input)
{
    std::string bytes = encoder->encode(input->isUndefined() ? String::fromASCII("") : Bindings::toNativeString(state, input));
    Kestrone::ArrayBufferObjectRef* buffer = Kestrone::ArrayBufferObjectRef::create(state);
    // Sized by encoded bytes, not characters: in UTF-8, "é" needs 2.
    buffer->allocateBuffer(state, bytes.size());
    // An empty result skips the copy, since memcpy must not be given a null pointer even for zero
    // bytes.
    if (!bytes.empty())
        std::memcpy(buffer->rawBuffer(), bytes.data(), bytes.size());
    Kestrone::Uint8ArrayObjectRef* array = Kestrone::Uint8ArrayObjectRef::create(state);
    // Byte length and element count are the same number because each element is one byte.
    array->setBuffer(buffer, 0, bytes.size(), bytes.size());
    return array;
}

} // namespace Quendril
