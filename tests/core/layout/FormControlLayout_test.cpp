// Selects laid out as list boxes: which options take room, read from the
// markup attributes (selected, disabled, size, multiple). An option laid
// out takes at least its user-agent min-height; one left out takes none.
#include "LayoutTestSupport.h"

#include <cstdlib>
#include <string>

using namespace LayoutTest;

namespace {

class FormControlLayoutTest : public LayoutFixture {
protected:
    static void SetUpTestSuite() { setenv("FONTCONFIG_FILE", VEXA_TEST_FONTCONFIG_FILE, 1); }

    void loadPage(const std::string& body)
    {
        load("<!DOCTYPE html><style>body{margin:0;font:10px 'Vexa Box'}</style><body>"
            + body);
    }
    // "1" for each option of ids that takes room, "0" for one that does not.
    std::string shown(const char* ids)
    {
        std::string result;
        for (const char* id = ids; *id; ++id) {
            char name[2] = { *id, 0 };
            result += box(name).height > 0 ? '1' : '0';
        }
        return result;
    }
};

TEST_F(FormControlLayoutTest, ASelectLaysOutAsManyOptionsAsItShows)
{
    struct Case {
        const char* name;
        const char* body;
        const char* shown;
    };
    const Case cases[] = {
        { "a drop-down select shows its selected option",
            "<select id=s><option id=a>a<option id=b selected>b<option id=c>c</select>", "010" },
        { "a drop-down select with nothing selected shows none",
            "<select id=s><option id=a>a<option id=b>b<option id=c>c</select>", "000" },
        { "size 3 shows the first three", "<select id=s size=3><option id=a>a<option id=b>b<option id=c>c"
                                          "<option id=d>d<option id=e>e</select>",
            "11100" },
        { "multiple shows four", "<select id=s multiple><option id=a>a<option id=b>b<option id=c>c"
                                 "<option id=d>d<option id=e>e</select>",
            "11110" },
        { "disabled options are neither shown nor counted",
            "<select id=s size=2><option id=a disabled>a<optgroup id=g disabled><option id=b>b</optgroup>"
            "<option id=c>c<option id=d>d<option id=e>e</select>",
            "00110" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        loadPage(c.body);
        EXPECT_EQ(shown(std::string("abcde").substr(0, std::string(c.shown).size()).c_str()), c.shown);
    }
}

TEST_F(FormControlLayoutTest, AnOptionLeftOutAfterTheSelectionMovesTakesNoRoom)
{
    loadPage("<select id=s><option id=a>a<option id=b selected>b<option id=c>c</select>");
    double oneLine = box("s").height;
    EXPECT_EQ(shown("abc"), "010");
    byId("b")->removeAttribute(Quendril::String::fromASCII("selected"));
    byId("c")->setAttribute("selected", Quendril::String::fromASCII(""));
    relayout();
    EXPECT_EQ(shown("abc"), "001");
    EXPECT_EQ(box("s").height, oneLine);
    EXPECT_EQ(box("b").width, 0);
}

} // namespace
