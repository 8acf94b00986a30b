// The File constructor and its options.
#include "core/dom/DOMException.h"
#include "core/fileapi/Blob.h"
#include "kestrone/ObjectRef.h"
#include "kestrone/StringRef.h"
#include "wrappers/BindingSupport.h"
#include "wrappers/BlobConversions.h"

namespace Quendril {

using Kestrone::ExecutionStateRef;
using Kestrone::ValueRef;

// Options, then the name (the generated unit), then the parts.
ScriptWrappable* fileConstructorCustom(ExecutionStateRef* state, ValueRef* fileBits, String* fileName, FilePropertyBag options)
{
    GCVector<ValueRef*> keep;
    std::vector<BlobPart> parts = Bindings::toBlobParts(state, fileBits, keep);
    ExecutionContext* context = Bindings::executionContextOf(state);
    File* file = File::create(context, parts, fileName, options);
    if (!file)
        throw new DOMException(context, DOMException::ScriptRangeError, "Failed to construct 'File': Out of memory");
    return file;
}

} // namespace Quendril
