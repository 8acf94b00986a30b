/*
 * Maps a lower-case tag name, given as bytes and a length, to a small number, and that number back
 * to its spelling. The lookup returns 1 to 134 for a name it knows and 0 for anything else, so the
 * result can be tested as a truth value. The table is read with the same number, which ties the
 * two halves together: the entry at a returned index has to spell the bytes that were matched.
 * Neither half holds mutable state, so calls may come in any order and from several threads.
 */
#include "core/dom/parser/HTMLTagNameLookup.h"

namespace Quendril {

// Entry 0 is null to pair with the not-found answer. Names are grouped by length and sorted by
// byte within a length. The lookup returns literal indices, so a name inserted here shifts all
// later ones and their return values must be raised as well: a new name between "del" (33) and
// "dfn" (34) takes 34, moves "dfn" to 35 and so on up to "figcaption", from 134 to 135. More
// entries than the bound allows do not compile, while fewer leave null pointers at the end.
const char* const staticHTMLTagNames[staticHTMLTagNameCount + 1] = {
    nullptr,
    "a",
    "b",
    "i",
    "p",
    "q",
    "s",
    "u",
    "br",
    "dd",
    "dl",
    "dt",
    "em",
    "h1",
    "h2",
    "h3",
    "h4",
    "h5",
    "h6",
    "hr",
    "li",
    "ol",
    "rp",
    "rt",
    "td",
    "th",
    "tr",
    "tt",
    "ul",
    "bdi",
    "bdo",
    "big",
    "col",
    "del",
    "dfn",
    "dir",
    "div",
    "img",
    "ins",
    "kbd",
    "map",
    "nav",
    "pre",
    "sub",
    "sup",
    "var",
    "wbr",
    "xmp",
    "abbr",
    "area",
    "base",
    "body",
    "cite",
    "code",
    "font",
    "form",
    "head",
    "html",
    "link",
    "main",
    "mark",
    "menu",
    "meta",
    "nobr",
    "ruby",
    "samp",
    "span",
    "aside",
    "audio",
    "embed",
    "frame",
    "image",
    "input",
    "label",
    "layer",
    "meter",
    "param",
    "small",
    "style",
    "table",
    "tbody",
    "tfoot",
    "thead",
    "title",
    "track",
    "video",
    "applet",
    "button",
    "canvas",
    "center",
    "dialog",
    "figure",
    "footer",
    "header",
    "hgroup",
    "iframe",
    "keygen",
    "legend",
    "object",
    "option",
    "output",
    "script",
    "select",
    "shadow",
    "source",
    "strike",
    "strong",
    "acronym",
    "address",
    "article",
    "bgsound",
    "caption",
    "command",
    "content",
    "details",
    "listing",
    "marquee",
    "noembed",
    "nolayer",
    "section",
    "summary",
    "basefont",
    "colgroup",
    "datalist",
    "fieldset",
    "frameset",
    "noframes",
    "noscript",
    "optgroup",
    "progress",
    "template",
    "textarea",
    "plaintext",
    "blockquote",
    "figcaption",
};

// Nested switches on the length and then byte by byte, so a name costs at
// most its own length in byte comparisons and no hashing.
uint32_t lookupStaticHTMLTagNameIndex(const LChar* name, uint32_t length)
{
    // The length comes first because it settles how many bytes may be read: inside the case for n
    // only name[0] to name[n - 1] are touched, so the name needs no terminator. It also makes a
    // match exact, since a prefix such as "tab" never meets the comparison for "table".
    switch (length) {
    // Indices 1 to 7. One byte is the whole name here, so the case label is the full comparison.
    // The labels are lower case throughout the function: 'A' falls to the default and gives 0, so
    // names must be lower-cased before the call.
    case 1:
        switch (name[0]) {
        case 'a':
            return 1; // a
        case 'b':
            return 2; // b
        case 'i':
            return 3; // i
        case 'p':
            return 4; // p
        case 'q':
            return 5; // q
        case 's':
            return 6; // s
        case 'u':
            return 7; // u
        default:
            return 0;
        }
    // Indices 8 to 28. Two shapes recur from here on: a first letter with one name checks the
    // remaining bytes in a conditional, and a first letter with several names opens another switch
    // on the next byte that tells them apart.
    case 2:
        switch (name[0]) {
        // The conditional supplies the miss itself: "br" gives 8, while "bx" gives 0 without going
        // through a default.
        case 'b':
            return (name[1] == 'r') ? 8 : 0; // br
        case 'd':
            switch (name[1]) {
            case 'd':
                return 9; // dd
            case 'l':
                return 10; // dl
            case 't':
                return 11; // dt
            default:
                return 0;
            }
        case 'e':
            return (name[1] == 'm') ? 12 : 0; // em
        // The heading digits share this switch with the 'r' of "hr". "h1" to "h6" hold consecutive
        // indices, so index minus 12 is the level: "h3" gives 15 - 12 = 3. "h0" and "h7" find no
        // case and give 0.
        case 'h':
            switch (name[1]) {
            case '1':
                return 13; // h1
            case '2':
                return 14; // h2
            case '3':
                return 15; // h3
            case '4':
                return 16; // h4
            case '5':
                return 17; // h5
            case '6':
                return 18; // h6
            case 'r':
                return 19; // hr
            default:
                return 0;
            }
        case 'l':
            return (name[1] == 'i') ? 20 : 0; // li
        case 'o':
            return (name[1] == 'l') ? 21 : 0; // ol
        // Two ruby names start with 'r' at this length; "rb" is not in the table and gives 0.
        case 'r':
            switch (name[1]) {
            case 'p':
                return 22; // rp
            case 't':
                return 23; // rt
            default:
                return 0;
            }
        // The two cell names are neighbours, "td" 24 and "th" 25, with the row "tr" at 26. That
        // follows from the sorting, so a new name that sorts among them would part them.
        case 't':
            switch (name[1]) {
            case 'd':
                return 24; // td
            case 'h':
                return 25; // th
            case 'r':
                return 26; // tr
            case 't':
                return 27; // tt
            default:
                return 0;
            }
        case 'u':
            return (name[1] == 'l') ? 28 : 0; // ul
        default:
            return 0;
        }
    // Indices 29 to 47. With three bytes, names can share their first two, so some branches go one
    // level deeper than those for two-letter names.
    case 3:
        switch (name[0]) {
        case 'b':
            switch (name[1]) {
            // "bdi" and "bdo" differ only in the last byte, so that byte gets the switch. "big"
            // has already parted from them at the second byte and needs just its 'g' checked.
            case 'd':
                switch (name[2]) {
                case 'i':
                    return 29; // bdi
                case 'o':
                    return 30; // bdo
                default:
                    return 0;
                }
            case 'i':
                return (name[2] == 'g') ? 31 : 0; // big
            default:
                return 0;
            }
        case 'c':
            return (name[1] == 'o' && name[2] == 'l') ? 32 : 0; // col
        // Four names begin with 'd'. The second byte settles "del" and "dfn"; "dir" and "div"
        // share "di" and wait for the third. "div" therefore passes 'd', 'i' and 'v' to reach 36,
        // and "dim" ends in the inner default.
        case 'd':
            switch (name[1]) {
            case 'e':
                return (name[2] == 'l') ? 33 : 0; // del
            case 'f':
                return (name[2] == 'n') ? 34 : 0; // dfn
            case 'i':
                switch (name[2]) {
                case 'r':
                    return 35; // dir
                case 'v':
                    return 36; // div
                default:
                    return 0;
                }
            default:
                return 0;
            }
        // The second byte separates "img" from "ins"; the third is still compared, so "imp" gives
        // 0 and is not taken for "img".
        case 'i':
            switch (name[1]) {
            case 'm':
                return (name[2] == 'g') ? 37 : 0; // img
            case 'n':
                return (name[2] == 's') ? 38 : 0; // ins
            default:
                return 0;
            }
        case 'k':
            return (name[1] == 'b' && name[2] == 'd') ? 39 : 0; // kbd
        case 'm':
            return (name[1] == 'a' && name[2] == 'p') ? 40 : 0; // map
        case 'n':
            return (name[1] == 'a' && name[2] == 'v') ? 41 : 0; // nav
        case 'p':
            return (name[1] == 'r' && name[2] == 'e') ? 42 : 0; // pre
        case 's':
            // This switch has a single case because both names begin with "su". Another second
            // byte ends here: "svg" gives 0, as it has no entry in the table.
            switch (name[1]) {
            case 'u':
                switch (name[2]) {
                case 'b':
                    return 43; // sub
                case 'p':
                    return 44; // sup
                default:
                    return 0;
                }
            default:
                return 0;
            }
        case 'v':
            return (name[1] == 'a' && name[2] == 'r') ? 45 : 0; // var
        case 'w':
            return (name[1] == 'b' && name[2] == 'r') ? 46 : 0; // wbr
        case 'x':
            return (name[1] == 'm' && name[2] == 'p') ? 47 : 0; // xmp
        default:
            return 0;
        }
    // Indices 48 to 66. Once a branch has narrowed to one candidate, the bytes left are compared
    // in one && chain, which stops at the first difference.
    case 4:
        switch (name[0]) {
        case 'a':
            switch (name[1]) {
            case 'b':
                return (name[2] == 'b' && name[3] == 'r') ? 48 : 0; // abbr
            case 'r':
                return (name[2] == 'e' && name[3] == 'a') ? 49 : 0; // area
            default:
                return 0;
            }
        // "base" and "body" part at the second byte. "basefont" cannot arrive here, since its
        // length of 8 sends it to another case, so the two names never need telling apart.
        case 'b':
            switch (name[1]) {
            case 'a':
                return (name[2] == 's' && name[3] == 'e') ? 50 : 0; // base
            case 'o':
                return (name[2] == 'd' && name[3] == 'y') ? 51 : 0; // body
            default:
                return 0;
            }
        case 'c':
            switch (name[1]) {
            case 'i':
                return (name[2] == 't' && name[3] == 'e') ? 52 : 0; // cite
            case 'o':
                return (name[2] == 'd' && name[3] == 'e') ? 53 : 0; // code
            default:
                return 0;
            }
        // "font" and "form" share "fo", so the third byte decides and the fourth confirms. "form"
        // goes through 'r' to 'm' and gives 55; "fork" takes the same path but fails on its last
        // byte and gives 0.
        case 'f':
            switch (name[1]) {
            case 'o':
                switch (name[2]) {
                case 'n':
                    return (name[3] == 't') ? 54 : 0; // font
                case 'r':
                    return (name[3] == 'm') ? 55 : 0; // form
                default:
                    return 0;
                }
            default:
                return 0;
            }
        case 'h':
            switch (name[1]) {
            case 'e':
                return (name[2] == 'a' && name[3] == 'd') ? 56 : 0; // head
            case 't':
                return (name[2] == 'm' && name[3] == 'l') ? 57 : 0; // html
            default:
                return 0;
            }
        case 'l':
            return (name[1] == 'i' && name[2] == 'n' && name[3] == 'k') ? 58 : 0; // link
        // Four names fall into two pairs: the second byte picks "ma" or "me", the third picks the
        // name within the pair and the fourth confirms it. "math" enters the "ma" pair, finds no
        // case for 't' and gives 0.
        case 'm':
            switch (name[1]) {
            case 'a':
                switch (name[2]) {
                case 'i':
                    return (name[3] == 'n') ? 59 : 0; // main
                case 'r':
                    return (name[3] == 'k') ? 60 : 0; // mark
                default:
                    return 0;
                }
            case 'e':
                switch (name[2]) {
                case 'n':
                    return (name[3] == 'u') ? 61 : 0; // menu
                case 't':
                    return (name[3] == 'a') ? 62 : 0; // meta
                default:
                    return 0;
                }
            default:
                return 0;
            }
        case 'n':
            return (name[1] == 'o' && name[2] == 'b' && name[3] == 'r') ? 63 : 0; // nobr
        case 'r':
            return (name[1] == 'u' && name[2] == 'b' && name[3] == 'y') ? 64 : 0; // ruby
        // "samp" and "span" part at the second byte, so no third level is needed although both
        // start with 's'.
        case 's':
            switch (name[1]) {
            case 'a':
                return (name[2] == 'm' && name[3] == 'p') ? 65 : 0; // samp
            case 'p':
                return (name[2] == 'a' && name[3] == 'n') ? 66 : 0; // span
            default:
                return 0;
            }
        // First letters without a four-letter name in the table end here; "time" and "data" are
        // examples, and both give 0.
        default:
            return 0;
        }
    // Indices 67 to 85. The scheme is unchanged, with up to four bytes left to confirm when the
    // first letter alone picks the candidate, as for "embed" or "video".
    case 5:
        switch (name[0]) {
        case 'a':
            switch (name[1]) {
            case 's':
                return (name[2] == 'i' && name[3] == 'd' && name[4] == 'e') ? 67 : 0; // aside
            case 'u':
                return (name[2] == 'd' && name[3] == 'i' && name[4] == 'o') ? 68 : 0; // audio
            default:
                return 0;
            }
        case 'e':
            return (name[1] == 'm' && name[2] == 'b' && name[3] == 'e' && name[4] == 'd') ? 69 : 0; // embed
        case 'f':
            return (name[1] == 'r' && name[2] == 'a' && name[3] == 'm' && name[4] == 'e') ? 70 : 0; // frame
        // "image" keeps an index of its own, 71, apart from "img" at 37. The lookup does not fold
        // one into the other; code that treats them alike has to test for both numbers.
        case 'i':
            switch (name[1]) {
            case 'm':
                return (name[2] == 'a' && name[3] == 'g' && name[4] == 'e') ? 71 : 0; // image
            case 'n':
                return (name[2] == 'p' && name[3] == 'u' && name[4] == 't') ? 72 : 0; // input
            default:
                return 0;
            }
        // "label" and "layer" agree on "la", so the second byte only filters and the third one,
        // 'b' or 'y', makes the choice.
        case 'l':
            switch (name[1]) {
            case 'a':
                switch (name[2]) {
                case 'b':
                    return (name[3] == 'e' && name[4] == 'l') ? 73 : 0; // label
                case 'y':
                    return (name[3] == 'e' && name[4] == 'r') ? 74 : 0; // layer
                default:
                    return 0;
                }
            default:
                return 0;
            }
        case 'm':
            return (name[1] == 'e' && name[2] == 't' && name[3] == 'e' && name[4] == 'r') ? 75 : 0; // meter
        case 'p':
            return (name[1] == 'a' && name[2] == 'r' && name[3] == 'a' && name[4] == 'm') ? 76 : 0; // param
        case 's':
            switch (name[1]) {
            case 'm':
                return (name[2] == 'a' && name[3] == 'l' && name[4] == 'l') ? 77 : 0; // small
            case 't':
                return (name[2] == 'y' && name[3] == 'l' && name[4] == 'e') ? 78 : 0; // style
            default:
                return 0;
            }
        // Six names begin with 't', and each has a different second letter, so one switch is
        // enough to single out the candidate. "table", "tbody", "tfoot" and "thead" hold 79 to 82
        // in a row, followed by "title" and "track".
        case 't':
            switch (name[1]) {
            case 'a':
                return (name[2] == 'b' && name[3] == 'l' && name[4] == 'e') ? 79 : 0; // table
            case 'b':
                return (name[2] == 'o' && name[3] == 'd' && name[4] == 'y') ? 80 : 0; // tbody
            case 'f':
                return (name[2] == 'o' && name[3] == 'o' && name[4] == 't') ? 81 : 0; // tfoot
            case 'h':
                return (name[2] == 'e' && name[3] == 'a' && name[4] == 'd') ? 82 : 0; // thead
            case 'i':
                return (name[2] == 't' && name[3] == 'l' && name[4] == 'e') ? 83 : 0; // title
            case 'r':
                return (name[2] == 'a' && name[3] == 'c' && name[4] == 'k') ? 84 : 0; // track
            default:
                return 0;
            }
        case 'v':
            return (name[1] == 'i' && name[2] == 'd' && name[3] == 'e' && name[4] == 'o') ? 85 : 0; // video
        default:
            return 0;
        }
    // Indices 86 to 106. This length has 21 names, as many as length 2, and holds the deepest
    // nesting of the function under 's'.
    case 6:
        switch (name[0]) {
        case 'a':
            return (name[1] == 'p' && name[2] == 'p' && name[3] == 'l' && name[4] == 'e' && name[5] == 't') ? 86 : 0; // applet
        case 'b':
            return (name[1] == 'u' && name[2] == 't' && name[3] == 't' && name[4] == 'o' && name[5] == 'n') ? 87 : 0; // button
        // "canvas" and "center" part at the second byte; the chain then checks the last four
        // bytes, so "centre" fails at 'r' against 'e' and gives 0.
        case 'c':
            switch (name[1]) {
            case 'a':
                return (name[2] == 'n' && name[3] == 'v' && name[4] == 'a' && name[5] == 's') ? 88 : 0; // canvas
            case 'e':
                return (name[2] == 'n' && name[3] == 't' && name[4] == 'e' && name[5] == 'r') ? 89 : 0; // center
            default:
                return 0;
            }
        case 'd':
            return (name[1] == 'i' && name[2] == 'a' && name[3] == 'l' && name[4] == 'o' && name[5] == 'g') ? 90 : 0; // dialog
        case 'f':
            switch (name[1]) {
            case 'i':
                return (name[2] == 'g' && name[3] == 'u' && name[4] == 'r' && name[5] == 'e') ? 91 : 0; // figure
            case 'o':
                return (name[2] == 'o' && name[3] == 't' && name[4] == 'e' && name[5] == 'r') ? 92 : 0; // footer
            default:
                return 0;
            }
        // "header" has its own index, 93, unrelated to "head" at 56: the length keeps a name and
        // its longer relatives in separate cases. "hgroup" is told apart by its second byte.
        case 'h':
            switch (name[1]) {
            case 'e':
                return (name[2] == 'a' && name[3] == 'd' && name[4] == 'e' && name[5] == 'r') ? 93 : 0; // header
            case 'g':
                return (name[2] == 'r' && name[3] == 'o' && name[4] == 'u' && name[5] == 'p') ? 94 : 0; // hgroup
            default:
                return 0;
            }
        case 'i':
            return (name[1] == 'f' && name[2] == 'r' && name[3] == 'a' && name[4] == 'm' && name[5] == 'e') ? 95 : 0; // iframe
        case 'k':
            return (name[1] == 'e' && name[2] == 'y' && name[3] == 'g' && name[4] == 'e' && name[5] == 'n') ? 96 : 0; // keygen
        case 'l':
            return (name[1] == 'e' && name[2] == 'g' && name[3] == 'e' && name[4] == 'n' && name[5] == 'd') ? 97 : 0; // legend
        // The second bytes 'b', 'p' and 'u' single out "object", "option" and "output". "optgroup"
        // also begins with "opt" but is matched under length 8.
        case 'o':
            switch (name[1]) {
            case 'b':
                return (name[2] == 'j' && name[3] == 'e' && name[4] == 'c' && name[5] == 't') ? 98 : 0; // object
            case 'p':
                return (name[2] == 't' && name[3] == 'i' && name[4] == 'o' && name[5] == 'n') ? 99 : 0; // option
            case 'u':
                return (name[2] == 't' && name[3] == 'p' && name[4] == 'u' && name[5] == 't') ? 100 : 0; // output
            default:
                return 0;
            }
        case 's':
            switch (name[1]) {
            case 'c':
                return (name[2] == 'r' && name[3] == 'i' && name[4] == 'p' && name[5] == 't') ? 101 : 0; // script
            case 'e':
                return (name[2] == 'l' && name[3] == 'e' && name[4] == 'c' && name[5] == 't') ? 102 : 0; // select
            case 'h':
                return (name[2] == 'a' && name[3] == 'd' && name[4] == 'o' && name[5] == 'w') ? 103 : 0; // shadow
            case 'o':
                return (name[2] == 'u' && name[3] == 'r' && name[4] == 'c' && name[5] == 'e') ? 104 : 0; // source
            // "strike" and "strong" agree on their first three bytes, so the choice falls on the
            // fourth. "strong" takes 'o', confirms 'n' and 'g' and gives 106. "string" takes the
            // 'i' branch meant for "strike" and fails there, because 'n' is not 'k'.
            case 't':
                switch (name[2]) {
                case 'r':
                    switch (name[3]) {
                    case 'i':
                        return (name[4] == 'k' && name[5] == 'e') ? 105 : 0; // strike
                    case 'o':
                        return (name[4] == 'n' && name[5] == 'g') ? 106 : 0; // strong
                    default:
                        return 0;
                    }
                default:
                    return 0;
                }
            default:
                return 0;
            }
        default:
            return 0;
        }
    // Indices 107 to 120. A custom name of this length fails as early as its bytes allow:
    // "my-card" picks "marquee" as the candidate by its 'm' and is dropped at the second byte.
    case 7:
        switch (name[0]) {
        case 'a':
            switch (name[1]) {
            case 'c':
                return (name[2] == 'r' && name[3] == 'o' && name[4] == 'n' && name[5] == 'y' && name[6] == 'm') ? 107 : 0; // acronym
            case 'd':
                return (name[2] == 'd' && name[3] == 'r' && name[4] == 'e' && name[5] == 's' && name[6] == 's') ? 108 : 0; // address
            case 'r':
                return (name[2] == 't' && name[3] == 'i' && name[4] == 'c' && name[5] == 'l' && name[6] == 'e') ? 109 : 0; // article
            default:
                return 0;
            }
        case 'b':
            return (name[1] == 'g' && name[2] == 's' && name[3] == 'o' && name[4] == 'u' && name[5] == 'n' && name[6] == 'd') ? 110 : 0; // bgsound
        // "caption" is settled by its second byte. "command" and "content" share "co" and need the
        // third, 'm' or 'n', before the last four bytes are compared.
        case 'c':
            switch (name[1]) {
            case 'a':
                return (name[2] == 'p' && name[3] == 't' && name[4] == 'i' && name[5] == 'o' && name[6] == 'n') ? 111 : 0; // caption
            case 'o':
                switch (name[2]) {
                case 'm':
                    return (name[3] == 'm' && name[4] == 'a' && name[5] == 'n' && name[6] == 'd') ? 112 : 0; // command
                case 'n':
                    return (name[3] == 't' && name[4] == 'e' && name[5] == 'n' && name[6] == 't') ? 113 : 0; // content
                default:
                    return 0;
                }
            default:
                return 0;
            }
        case 'd':
            return (name[1] == 'e' && name[2] == 't' && name[3] == 'a' && name[4] == 'i' && name[5] == 'l' && name[6] == 's') ? 114 : 0; // details
        case 'l':
            return (name[1] == 'i' && name[2] == 's' && name[3] == 't' && name[4] == 'i' && name[5] == 'n' && name[6] == 'g') ? 115 : 0; // listing
        case 'm':
            return (name[1] == 'a' && name[2] == 'r' && name[3] == 'q' && name[4] == 'u' && name[5] == 'e' && name[6] == 'e') ? 116 : 0; // marquee
        // Both names begin with "no", so the third byte separates "noembed" from "nolayer". The
        // similar "noframes" and "noscript" have eight letters and are found in the next length.
        case 'n':
            switch (name[1]) {
            case 'o':
                switch (name[2]) {
                case 'e':
                    return (name[3] == 'm' && name[4] == 'b' && name[5] == 'e' && name[6] == 'd') ? 117 : 0; // noembed
                case 'l':
                    return (name[3] == 'a' && name[4] == 'y' && name[5] == 'e' && name[6] == 'r') ? 118 : 0; // nolayer
                default:
                    return 0;
                }
            default:
                return 0;
            }
        // "section" and "summary" differ from the second byte on, which leaves five bytes to
        // confirm after the switch.
        case 's':
            switch (name[1]) {
            case 'e':
                return (name[2] == 'c' && name[3] == 't' && name[4] == 'i' && name[5] == 'o' && name[6] == 'n') ? 119 : 0; // section
            case 'u':
                return (name[2] == 'm' && name[3] == 'm' && name[4] == 'a' && name[5] == 'r' && name[6] == 'y') ? 120 : 0; // summary
            default:
                return 0;
            }
        // "picture" ends here: no seven-letter entry begins with 'p'.
        default:
            return 0;
        }
    // Indices 121 to 131. Long names cost no extra levels, because what counts is how many leading
    // bytes the candidates share, and here that is two at most.
    case 8:
        switch (name[0]) {
        case 'b':
            return (name[1] == 'a' && name[2] == 's' && name[3] == 'e' && name[4] == 'f' && name[5] == 'o' && name[6] == 'n' && name[7] == 't') ? 121 : 0; // basefont
        case 'c':
            return (name[1] == 'o' && name[2] == 'l' && name[3] == 'g' && name[4] == 'r' && name[5] == 'o' && name[6] == 'u' && name[7] == 'p') ? 122 : 0; // colgroup
        case 'd':
            return (name[1] == 'a' && name[2] == 't' && name[3] == 'a' && name[4] == 'l' && name[5] == 'i' && name[6] == 's' && name[7] == 't') ? 123 : 0; // datalist
        // "fieldset" and "frameset" share their last three letters, but comparison runs from the
        // front, so they part at the second byte. Each chain then covers the common ending for
        // itself.
        case 'f':
            switch (name[1]) {
            case 'i':
                return (name[2] == 'e' && name[3] == 'l' && name[4] == 'd' && name[5] == 's' && name[6] == 'e' && name[7] == 't') ? 124 : 0; // fieldset
            case 'r':
                return (name[2] == 'a' && name[3] == 'm' && name[4] == 'e' && name[5] == 's' && name[6] == 'e' && name[7] == 't') ? 125 : 0; // frameset
            default:
                return 0;
            }
        // The third byte decides between "noframes" and "noscript", after the shared "no".
        case 'n':
            switch (name[1]) {
            case 'o':
                switch (name[2]) {
                case 'f':
                    return (name[3] == 'r' && name[4] == 'a' && name[5] == 'm' && name[6] == 'e' && name[7] == 's') ? 126 : 0; // noframes
                case 's':
                    return (name[3] == 'c' && name[4] == 'r' && name[5] == 'i' && name[6] == 'p' && name[7] == 't') ? 127 : 0; // noscript
                default:
                    return 0;
                }
            default:
                return 0;
            }
        case 'o':
            return (name[1] == 'p' && name[2] == 't' && name[3] == 'g' && name[4] == 'r' && name[5] == 'o' && name[6] == 'u' && name[7] == 'p') ? 128 : 0; // optgroup
        case 'p':
            return (name[1] == 'r' && name[2] == 'o' && name[3] == 'g' && name[4] == 'r' && name[5] == 'e' && name[6] == 's' && name[7] == 's') ? 129 : 0; // progress
        // "template" and "textarea" share "te" and part at 'm' and 'x'. A name such as "terminal"
        // passes the first two bytes and stops in the default of the third.
        case 't':
            switch (name[1]) {
            case 'e':
                switch (name[2]) {
                case 'm':
                    return (name[3] == 'p' && name[4] == 'l' && name[5] == 'a' && name[6] == 't' && name[7] == 'e') ? 130 : 0; // template
                case 'x':
                    return (name[3] == 't' && name[4] == 'a' && name[5] == 'r' && name[6] == 'e' && name[7] == 'a') ? 131 : 0; // textarea
                default:
                    return 0;
                }
            default:
                return 0;
            }
        default:
            return 0;
        }
    // The table has one name of nine letters, so no switch is needed and a single chain compares
    // all its bytes. A second nine-letter name would need a branch added here as well as a table
    // entry.
    case 9:
        return (name[0] == 'p' && name[1] == 'l' && name[2] == 'a' && name[3] == 'i' && name[4] == 'n' && name[5] == 't' && name[6] == 'e' && name[7] == 'x' && name[8] == 't') ? 132 : 0; // plaintext
    // Indices 133 and 134, the longest names in the table. The first byte picks the candidate and
    // the other nine confirm it.
    case 10:
        switch (name[0]) {
        case 'b':
            return (name[1] == 'l' && name[2] == 'o' && name[3] == 'c' && name[4] == 'k' && name[5] == 'q' && name[6] == 'u' && name[7] == 'o' && name[8] == 't' && name[9] == 'e') ? 133 : 0; // blockquote
        case 'f':
            return (name[1] == 'i' && name[2] == 'g' && name[3] == 'c' && name[4] == 'a' && name[5] == 'p' && name[6] == 't' && name[7] == 'i' && name[8] == 'o' && name[9] == 'n') ? 134 : 0; // figcaption
        default:
            return 0;
        }
    // Lengths of 0 and above 10 end here without name being read, so an empty name may come with a
    // null pointer. A longer name added to the table needs its own case above, or the lookup never
    // finds it.
    default:
        return 0;
    }
}

} // namespace Quendril
