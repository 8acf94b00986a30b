// The parts argument that the Blob and File constructors share.
#pragma once

#include "core/fileapi/Blob.h"
#include "kestrone/ValueRef.h"
#include "platform/memory/GCVector.h"

#include <vector>

namespace Quendril {
namespace Bindings {

// The parts of a constructor: undefined gives none; an object is read
// through its "length", each element a string (its UTF-8 bytes), a Blob, an
// ArrayBuffer or a view (their bytes), undefined or null (the words), and
// anything else contributing nothing; null and other primitives throw
// "Illegal invocation". The parts point into the blobs and buffers they
// name, which `keep` holds for the collector while the parts are used.
std::vector<BlobPart> toBlobParts(Kestrone::ExecutionStateRef*, Kestrone::ValueRef*, GCVector<Kestrone::ValueRef*>& keep);

} // namespace Bindings
} // namespace Quendril
