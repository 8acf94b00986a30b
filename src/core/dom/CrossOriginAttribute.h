// The crossorigin attribute of the loading elements (script, link, img): a
// written value is stored back as "use-credentials" when it is that word in
// any letter case, else as "anonymous".
#pragma once

namespace Quendril {

class Element;
class String;

// Call from the element's attribute hook after a change of crossorigin.
// Nothing for a removal, or when only the letter case changed.
void normalizeCrossOriginAttribute(Element*, String* oldValue, String* newValue, bool attributeAdded, bool attributeRemoved);

} // namespace Quendril
