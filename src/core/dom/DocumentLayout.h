// Bringing a document's layout up to date before its frames are read: the
// view lays out every context that needs it, a context without a view lays
// out itself; a document shown nowhere has nothing to lay out.
#pragma once

namespace Quendril {

class Document;

void layOutDocumentView(Document*);

} // namespace Quendril
