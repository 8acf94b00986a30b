// The Unicode character properties HarfBuzz asks for while shaping, answered
// by ICU through the runtime binder (ICU is never linked), and the small
// ICU queries of the font code.
#pragma once

#include <cstdint>

struct hb_unicode_funcs_t;

namespace Quendril {

// One immutable functions object for the whole process, made on first use.
hb_unicode_funcs_t* icuUnicodeFuncs();
// The HarfBuzz script of an ICU script code; 0 (invalid) for -1.
uint32_t hbScriptFromICUScript(int32_t icuScript);
// The major version of the loaded ICU.
int icuMajorVersion();

// ICU properties of a character.
int32_t unicodeBlock(char32_t);
int32_t unicodeBidiClass(char32_t);
int32_t unicodeGraphemeClusterBreak(char32_t);

// The Unicode blocks drawn as colour pictures rather than outlines:
// Letterlike Symbols, Miscellaneous Symbols (and Arrows), the pictograph,
// emoticon and transport blocks.
bool isEmojiBlock(int32_t block);
bool isEmojiCharacter(char32_t);

constexpr int32_t kHangulJamoBlock = 30;

} // namespace Quendril
