// Whether the reply to a style sheet load may be used as CSS: not an HTTP
// status outside 200-299, and not a cross-origin http(s) reply of a type
// other than text/css (an error page or another site's document must never
// be read as style rules).
#pragma once

namespace Quendril {

class Document;
class Resource;

// Logs a warning naming the URL and returns false for a reply that must not
// be used; document is the one the sheet is for.
bool isUsableStyleSheetResponse(Resource*, Document*);

} // namespace Quendril
