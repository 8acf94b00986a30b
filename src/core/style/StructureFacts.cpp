/*
 * Answers structural pseudo-class tests by walking an element's siblings and children afresh on
 * each call. Nothing is cached, so an answer reflects the tree at that moment. The comparison of
 * two elements replays just the tests recorded in a facts mask and stops at the first one whose
 * answers differ.
 */
#include "core/style/StructureFacts.h"

#include "core/dom/Element.h"
#include "core/dom/Node.h"
#include "platform/text/String.h"

namespace Quendril {

namespace {

bool sameNameIgnoringASCIICase(String* a, String* b)
{
    if (a == b)
        return true;
    // Equal lengths are required here, which lets the loop below index both buffers with one
    // counter.
    if (!a || !b || a->length() != b->length())
        return false;
    // Read in place: sharing asks this for every sibling it passes.
    StringBufferAccessData x = a->bufferAccessData();
    StringBufferAccessData y = b->bufferAccessData();
    // Just A to Z are folded, by adding 32; other characters must match exactly.
    auto lower = [](char32_t c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; };
    for (size_t i = 0; i < x.length; ++i) {
        if (lower(x.charAt(i)) != lower(y.charAt(i)))
            return false;
    }
    return true;
}

bool isFirstOfType(const Element* element)
{
    for (Element* sibling = element->previousElementSibling(); sibling; sibling = sibling->previousElementSibling()) {
        if (sameNameIgnoringASCIICase(sibling->localName(), element->localName()))
            return false;
    }
    return true;
}

bool isLastOfType(const Element* element)
{
    for (Element* sibling = element->nextElementSibling(); sibling; sibling = sibling->nextElementSibling()) {
        if (sameNameIgnoringASCIICase(sibling->localName(), element->localName()))
            return false;
    }
    return true;
}

bool isEmpty(const Element* element)
{
    for (Node* child = element->firstChild(); child; child = child->nextSibling()) {
        if (child->isElement())
            return false;
        // Comments and text of length zero leave an element empty, but a single space in a text
        // node does not.
        if (child->nodeType() == Node::TextNode) {
            String* data = child->nodeValue();
            if (data && data->length())
                return false;
        }
    }
    return true;
}

} // namespace

bool StructureFacts::evaluate(const Element* element, Test test)
{
    if (test == Empty)
        return isEmpty(element);
    // The remaining tests need a parent element, so they are all false for a root element. Empty
    // is answered before this because it reads children only.
    if (!element->parentElement())
        return false;
    switch (test) {
    case FirstChild:
        return !element->previousElementSibling();
    case LastChild:
        return !element->nextElementSibling();
    case OnlyChild:
        return !element->previousElementSibling() && !element->nextElementSibling();
    case FirstOfType:
        return isFirstOfType(element);
    case LastOfType:
        return isLastOfType(element);
    case OnlyOfType:
        return isFirstOfType(element) && isLastOfType(element);
    default:
        return false;
    }
}

bool StructureFacts::sameAnswers(uint32_t facts, const Element* a, const Element* b)
{
    // The loop ends before the two flag bits, 14 and 15, so a caller has to check those itself.
    // With facts 2 (only FirstChild), a first child and a later sibling answer true and false, and
    // the result is false; with facts 0 any two elements agree.
    for (uint32_t test = 0; test < TestCount; ++test) {
        if ((facts & (1u << test)) && evaluate(a, static_cast<Test>(test)) != evaluate(b, static_cast<Test>(test)))
            return false;
    }
    return true;
}

} // namespace Quendril
