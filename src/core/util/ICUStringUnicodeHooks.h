// Gives the string operations ICU's character properties (case mapping,
// case tests, bidi classes) in place of their built-in fallback. The engine
// calls this once at start-up.
#pragma once

namespace Quendril {

void installICUStringUnicodeHooks();

} // namespace Quendril
