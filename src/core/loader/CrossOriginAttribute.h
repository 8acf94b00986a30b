// The crossorigin attribute of loading elements (link, script, img): its
// value kept to one of its two spellings, and the request mode and
// credentials it asks for.
#pragma once

namespace Quendril {

class Element;
class RequestData;
class String;

// After a change of element's crossorigin attribute: a value that is not
// "use-credentials" (in any letter case) becomes "anonymous"; a removal
// stays a removal, and a change of letter case alone does nothing.
void normalizeCrossOriginAttribute(
    Element*, String* oldValue, String* newValue, bool attributeAdded, bool attributeRemoved);

// Without the attribute the request keeps its defaults (no CORS); with it
// the request is a CORS one, with credentials for "use-credentials" and
// only to the same origin otherwise.
void applyCrossOriginAttribute(const Element*, RequestData*);

} // namespace Quendril
