// The published figures of the Unicode property classes 4 to 95: number of
// code points, first and last member, the lengths of the four lists (singles
// and ranges below U+0080, then from U+0080 on) and the width byte. -1 marks a
// figure that is not pinned for the class.
#pragma once

#include <cstdint>

// One row of expectations, which the class creators test compares with figures it recomputes from
// the built class. The table below fills the fields by position, and neighbouring fields often
// share a type, so inserting or swapping a field here would shift the values of the rows, possibly
// without any compile error. Change the struct and the table together.
struct UnicodeClassFigures {
    // Passed to createUnicodeCharacterClassFor to build the class, and also expected back when
    // longName is looked up, so one wrong id fails both checks.
    uint32_t classId;
    // Handed to the property lookup with its strlen, so it must be null-terminated and spelled as
    // the lookup accepts it. It also labels the failures of its row.
    const char* longName;
    // Counts distinct members, not list entries: Join_Control has 2 code points in a single range,
    // and Any has 1114112, which is 0x110000.
    uint32_t codePoints;
    // Signed and 64 bits wide, like the test's own variables, which start at -1 before a member is
    // found.
    int64_t first;
    int64_t last;
    // These four lengths depend on the cut at U+0080 as well as on the members. Control has the
    // range 0-0x1F and the single 0x7F below it and the range 0x80-0x9F above it, giving 1, 1, 0,
    // 1 and 32 + 1 + 32 = 65 code points.
    int asciiSingles;
    int asciiRanges;
    int nonAsciiSingles;
    // A run of two code points already counts as a range. White_Space has 0x2000-0x200A and
    // 0x2028-0x2029 here, hence 2, beside 6 singles.
    int nonAsciiRanges;
    // Follows from first and last: 1 when last is at most 0xFFFF, 2 when first is above 0xFFFF,
    // and 3 when the class has members on both sides. A row whose ends move across that border
    // needs a new value here too.
    int widths;
};

// The test walks the whole array, so an added row is checked without further changes. Rows depend
// on each other through the category groups: Separator's 19 is 17 + 1 + 1 from its three members,
// and Assigned plus Unassigned is 289394 + 824718 = 1114112, the whole code space. When a code
// point moves from unassigned into a category, the counts of that category, its groups, Assigned,
// Unassigned, Other and Unknown may all have to change, along with list lengths and ends.
const UnicodeClassFigures unicodeClassManifest[] = {
    { 4, "Any", 1114112, 0x0, 0x10FFFF, 0, 1, 0, 1, 3 },
    { 5, "ASCII", 128, 0x0, 0x7F, 0, 1, 0, 0, 1 },
    { 6, "Assigned", 289394, 0x0, 0x10FFFD, 0, 1, 68, 639, 3 },
    { 7, "Other", 964469, 0x0, 0x10FFFF, 1, 1, 245, 466, 3 },
    { 8, "Unassigned", 824718, 0x378, 0x10FFFF, 0, 0, 243, 464, 3 },
    { 9, "Letter", 136726, 0x41, 0x323AF, 0, 2, 137, 521, 3 },
    { 10, "Cased_Letter", 4095, 0x41, 0x1E943, 0, 2, 25, 116, 3 },
    { 11, "Control", 65, 0x0, 0x9F, 1, 1, 0, 1, 1 },
    { 12, "Separator", 19, 0x20, 0x3000, 1, 0, 5, 2, 1 },
    { 13, "Space_Separator", 17, 0x20, 0x3000, 1, 0, 5, 1, 1 },
    { 14, "Punctuation", 842, 0x21, 0x1E95F, 3, 6, 64, 118, 3 },
    { 15, "Other_Punctuation", 628, 0x21, 0x1E95F, 3, 5, 64, 115, 3 },
    { 16, "Symbol", 7775, 0x24, 0x1FBCA, 6, 1, 73, 153, 3 },
    { 17, "Currency_Symbol", 63, 0x24, 0x1ECB0, 1, 0, 13, 7, 3 },
    { 18, "Open_Punctuation", 79, 0x28, 0xFF62, 3, 0, 76, 0, 1 },
    { 19, "Close_Punctuation", 77, 0x29, 0xFF63, 3, 0, 72, 1, 1 },
    { 20, "Math_Symbol", 948, 0x2B, 0x1EEF1, 3, 1, 35, 25, 3 },
    { 21, "Dash_Punctuation", 26, 0x2D, 0x10EAD, 1, 0, 15, 3, 3 },
    { 22, "Number", 1831, 0x30, 0x1FBF9, 0, 1, 6, 130, 3 },
    { 23, "Decimal_Number", 680, 0x30, 0x1FBF9, 0, 1, 0, 63, 3 },
    { 24, "Uppercase_Letter", 1831, 0x41, 0x1E921, 0, 1, 550, 95, 3 },
    { 25, "Modifier_Symbol", 125, 0x5E, 0x1F3FF, 2, 0, 12, 17, 3 },
    { 26, "Connector_Punctuation", 10, 0x5F, 0xFF3F, 1, 0, 2, 3, 1 },
    { 27, "Lowercase_Letter", 2233, 0x61, 0x1E943, 0, 1, 547, 110, 3 },
    { 28, "Other_Symbol", 6639, 0xA6, 0x1FBCA, 0, 0, 46, 139, 3 },
    { 29, "Other_Letter", 132234, 0xAA, 0x323AF, 0, 0, 108, 403, 3 },
    { 30, "Initial_Punctuation", 12, 0xAB, 0x2E20, 0, 0, 10, 1, 1 },
    { 31, "Format", 170, 0xAD, 0xE007F, 0, 0, 10, 11, 3 },
    { 32, "Other_Number", 915, 0xB2, 0x1F10C, 0, 0, 5, 67, 3 },
    { 33, "Final_Punctuation", 10, 0xBB, 0x2E21, 0, 0, 10, 0, 1 },
    { 34, "Titlecase_Letter", 31, 0x1C5, 0x1FFC, 0, 0, 7, 3, 1 },
    { 35, "Modifier_Letter", 397, 0x2B0, 0x1E94B, 0, 0, 39, 32, 3 },
    { 36, "Mark", 2450, 0x300, 0xE01EF, 0, 0, 68, 242, 3 },
    { 37, "Nonspacing_Mark", 1985, 0x300, 0xE01EF, 0, 0, 119, 227, 3 },
    { 38, "Enclosing_Mark", 13, 0x488, 0xA672, 0, 0, 1, 4, 1 },
    { 39, "Spacing_Mark", 452, 0x903, 0x1D172, 0, 0, 72, 110, 3 },
    { 40, "Letter_Number", 236, 0x16EE, 0x1246E, 0, 0, 3, 9, 3 },
    { 41, "Line_Separator", 1, 0x2028, 0x2028, 0, 0, 1, 0, 1 },
    { 42, "Paragraph_Separator", 1, 0x2029, 0x2029, 0, 0, 1, 0, 1 },
    { 43, "Surrogate", 2048, 0xD800, 0xDFFF, 0, 0, 0, 1, 1 },
    { 44, "Private_Use", 137468, 0xE000, 0x10FFFD, 0, 0, 0, 3, 3 },
    { 45, "Bidi_Mirrored", 553, 0x28, 0x1D7C3, 6, 1, 32, 75, 3 },
    { 46, "Math", 2310, 0x2B, 0x1EEF1, 4, 1, 50, 83, 3 },
    { 47, "Alphabetic", 138387, 0x41, 0x323AF, 0, 2, 118, 613, 3 },
    { 48, "Lowercase", 2544, 0x61, 0x1E943, 0, 1, 550, 120, 3 },
    { 49, "Uppercase", 1951, 0x41, 0x1F189, 0, 1, 550, 100, 3 },
    { 50, "Cased", 4526, 0x41, 0x1F189, 0, 2, 30, 125, 3 },
    { 51, "Case_Ignorable", 2707, 0x27, 0xE01EF, 5, 0, 164, 268, 3 },
    { 52, "Changes_When_Lowercased", 1433, 0x41, 0x1E921, 0, 1, 537, 71, 3 },
    { 53, "Changes_When_Uppercased", 1525, 0x61, 0x1E943, 0, 1, 554, 72, 3 },
    { 54, "Changes_When_Titlecased", 1452, 0x61, 0x1E943, 0, 1, 554, 71, 3 },
    { 55, "Changes_When_Casefolded", 1506, 0x41, 0x1E921, 0, 1, 539, 82, 3 },
    { 56, "Changes_When_Casemapped", 2927, 0x41, 0x1E943, 0, 2, 29, 100, 3 },
    { 57, "ID_Start", 136967, 0x41, 0x323AF, 0, 2, 136, 522, 3 },
    { 58, "ID_Continue", 140108, 0x30, 0xE01EF, 1, 3, 111, 654, 3 },
    { 59, "XID_Start", 136944, 0x41, 0x323AF, 0, 2, 144, 521, 3 },
    { 60, "XID_Continue", 140089, 0x30, 0xE01EF, 1, 3, 117, 655, 3 },
    { 61, "Default_Ignorable_Code_Point", 4174, 0xAD, 0xE0FFF, 0, 0, 6, 11, 3 },
    { 62, "Grapheme_Extend", 2125, 0x300, 0xE01EF, 0, 0, 132, 231, 3 },
    { 63, "Grapheme_Base", 147613, 0x20, 0x323AF, 0, 1, 144, 730, 3 },
    { 64, "Changes_When_NFKC_Casefolded", 10491, 0x41, 0xE0FFF, 0, 1, 616, 222, 3 },
    { 65, "White_Space", 25, 0x9, 0x3000, 1, 1, 6, 2, 1 },
    { 66, "Bidi_Control", 12, 0x61C, 0x2069, 0, 0, 1, 3, 1 },
    { 67, "Join_Control", 2, 0x200C, 0x200D, 0, 0, 0, 1, 1 },
    { 68, "Dash", 30, 0x2D, 0x10EAD, 1, 0, 19, 3, 3 },
    { 69, "Quotation_Mark", 30, 0x22, 0xFF63, 2, 0, 5, 6, 1 },
    { 70, "Terminal_Punctuation", 278, 0x21, 0x1DA8A, 4, 1, 37, 66, 3 },
    { 71, "Hex_Digit", 44, 0x30, 0xFF46, 0, 3, 0, 3, 1 },
    { 72, "ASCII_Hex_Digit", 22, 0x30, 0x66, 0, 3, 0, 0, 1 },
    { 73, "Ideographic", 106476, 0x3006, 0x323AF, 0, 0, 1, 20, 3 },
    { 74, "Diacritic", 1144, 0x5E, 0x1E94A, 2, 0, 76, 117, 3 },
    { 75, "Extender", 50, 0xB7, 0x1E946, 0, 0, 22, 11, 3 },
    { 76, "Noncharacter_Code_Point", 66, 0xFDD0, 0x10FFFF, 0, 0, 0, 18, 3 },
    { 77, "IDS_Binary_Operator", 13, 0x2FF0, 0x31EF, 0, 0, 1, 2, 1 },
    { 78, "IDS_Trinary_Operator", 2, 0x2FF2, 0x2FF3, 0, 0, 0, 1, 1 },
    { 79, "Radical", 329, 0x2E80, 0x2FD5, -1, -1, -1, -1, 1 },
    { 80, "Unified_Ideograph", 97680, 0x3400, 0x323AF, -1, -1, -1, -1, 3 },
    { 81, "Deprecated", 15, 0x149, 0xE0001, -1, -1, -1, -1, 3 },
    { 82, "Soft_Dotted", 50, 0x69, 0x1E068, -1, -1, -1, -1, 3 },
    { 83, "Logical_Order_Exception", 19, 0xE40, 0xAABC, -1, -1, -1, -1, 1 },
    { 84, "Sentence_Terminal", 156, 0x21, 0x1DA88, -1, -1, -1, -1, 3 },
    { 85, "Variation_Selector", 260, 0x180B, 0xE01EF, -1, -1, -1, -1, 3 },
    { 86, "Pattern_White_Space", 11, 0x9, 0x2029, 1, 1, 1, 2, 1 },
    { 87, "Pattern_Syntax", 2760, 0x21, 0xFE46, -1, -1, -1, -1, 1 },
    { 88, "Regional_Indicator", 26, 0x1F1E6, 0x1F1FF, 0, 0, 0, 1, 2 },
    { 89, "Emoji", 1424, 0x23, 0x1FAF8, -1, -1, -1, -1, 3 },
    { 90, "Emoji_Presentation", 1205, 0x231A, 0x1FAF8, -1, -1, -1, -1, 3 },
    { 91, "Emoji_Modifier", 5, 0x1F3FB, 0x1F3FF, 0, 0, 0, 1, 2 },
    { 92, "Emoji_Modifier_Base", 134, 0x261D, 0x1FAF8, -1, -1, -1, -1, 3 },
    { 93, "Emoji_Component", 146, 0x23, 0xE007F, -1, -1, -1, -1, 3 },
    { 94, "Extended_Pictographic", 3537, 0xA9, 0x1FFFD, -1, -1, -1, -1, 3 },
    { 95, "Unknown", 964234, 0x378, 0x10FFFF, 0, 0, 243, 462, 3 },
};
