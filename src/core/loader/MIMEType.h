// The engine's parsed form of a Content-Type value or a type attribute: type,
// subtype and the raw parameter text, all lower-cased. Callers look only at
// validity, the essence ("type/subtype") and whether parameters exist.
#pragma once

#include "platform/text/String.h"

namespace Quendril {

struct MIMEType {
    String* type = String::emptyString;
    String* subtype = String::emptyString;
    // Everything after the first ";" following the slash, unchanged.
    String* parameters = String::emptyString;

    // Never fails: text that is not a MIME type gives the all-empty record.
    static MIMEType parse(String* text);

    bool isValid() const { return type->length() && subtype->length(); }
    bool hasParameters() const { return parameters->length() != 0; }
    // "type/subtype" when valid, else the empty string.
    String* essence() const;
};

} // namespace Quendril
