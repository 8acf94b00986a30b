/*
 * Fills integer typed arrays from script with bytes from getrandom. getRandomValues checks the
 * type, then the size, and writes only after both pass, so a rejected view keeps its contents.
 * fillRandomBytes never returns early with part of the range filled.
 */
#include "core/page/Crypto.h"

#include "core/dom/DOMException.h"
#include "core/dom/ExecutionContext.h"
#include "kestrone/ArrayBufferObjectRef.h"
#include "kestrone/ValueRef.h"
#include "platform/logging/Assertions.h"
#include "platform/logging/Logging.h"
#include "platform/text/String.h"

#include <cerrno>
#include <cstring>
#include <sys/random.h>

namespace Quendril {

ScriptBindingInstance* Crypto::scriptBindingInstance()
{
    return m_context ? m_context->scriptBindingInstance() : nullptr;
}

bool Crypto::isIntegerTypedArray(Kestrone::ValueRef* value)
{
    // Float arrays and DataView are missing from this list, so they are refused although they are
    // views too.
    return value
        && (value->isInt8ArrayObject() || value->isUint8ArrayObject() || value->isUint8ClampedArrayObject()
            || value->isInt16ArrayObject() || value->isUint16ArrayObject() || value->isInt32ArrayObject()
            || value->isUint32ArrayObject() || value->isBigInt64ArrayObject() || value->isBigUint64ArrayObject());
}

void Crypto::fillRandomBytes(uint8_t* bytes, size_t length)
{
    // getrandom gives at most 256 bytes per call without blocking once the
    // pool is ready; ask in rounds until every byte is there.
    size_t filled = 0;
    while (filled < length) {
        // A short count is normal: if 256 of 1000 bytes arrive, the next round asks for 744 at
        // offset 256.
        ssize_t got = getrandom(bytes + filled, length - filled, 0);
        if (got < 0) {
            // A signal interrupted the call before it gave bytes; filled is unchanged, so the same
            // request is repeated.
            if (errno == EINTR)
                continue;
            // Without the system's source no byte is handed out.
            QUENDRIL_LOG_ERROR("the system's random source failed: %s", strerror(errno));
            RELEASE_ASSERT_NOT_REACHED();
        }
        filled += static_cast<size_t>(got);
    }
}

Kestrone::ValueRef* Crypto::getRandomValues(Kestrone::ValueRef* value)
{
    if (!isIntegerTypedArray(value))
        throw new DOMException(
            m_context, DOMException::TypeMismatchError, "The provided ArrayBufferView is not an integer array type.");
    Kestrone::ArrayBufferViewRef* view = value->asArrayBufferView();
    // The limit counts bytes, not elements: a Uint32Array of 16384 elements is exactly 65536 bytes
    // and passes.
    if (view->byteLength() > kMaximumByteLength)
        throw new DOMException(m_context, DOMException::QuotaExceededError,
            "The ArrayBufferView's byte length exceeds the number of bytes of entropy available via this API");
    if (view->byteLength() && view->rawBuffer())
        fillRandomBytes(view->rawBuffer(), view->byteLength());
    return value;
}

} // namespace Quendril
