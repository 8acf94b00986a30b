#include "core/layout/FrameDocument.h"

#include "core/dom/Document.h"

namespace Quendril {

FrameDocument::FrameDocument(Document* document)
    : FrameBlockBox(FrameClass::FrameDocument, document, nullptr)
{
}

} // namespace Quendril
