// The character properties that string case mapping and trimming need beyond
// ASCII. The run-time ICU binder installs ICU's functions here (u_isupper,
// u_islower, u_tolower, u_toupper, u_charDirection) when it starts; until it
// does, a built-in fallback covers ASCII, Latin-1, Latin Extended-A, basic
// Greek and Cyrillic case pairs and the exact set of bidi white-space
// characters.
#pragma once

namespace Quendril {

struct StringUnicodeHooks {
    bool (*isUpper)(char32_t);
    bool (*isLower)(char32_t);
    char32_t (*toLower)(char32_t);
    char32_t (*toUpper)(char32_t);
    // ICU's bidi class numbering (UCharDirection); 9 is WS, white-space neutral.
    int (*charDirection)(char32_t);
};

constexpr int bidiClassWhiteSpaceNeutral = 9;

// The hooks in effect. Engine thread only, like the strings themselves.
const StringUnicodeHooks& stringUnicodeHooks();
// Replaces the hooks (a null member keeps the fallback for that property).
void installStringUnicodeHooks(const StringUnicodeHooks&);
// The built-in fallback.
const StringUnicodeHooks& fallbackStringUnicodeHooks();

} // namespace Quendril
