// Which frame documents a page served over HTTP may script: its empty
// frames and its srcdoc frames are its own; a data: frame is not.
#include "NetworkPageFixture.h"

#include <string>

namespace {

// Loads one page with a blank, a srcdoc and a data: frame, whose own script probes each frame's
// document and writes the findings into #out as one comma-joined line for the test to compare.
class FrameOrigins : public VexaTest::NetworkPageFixture { };

TEST_F(FrameOrigins, BlankAndSrcdocFramesShareThePageOriginAndDataFramesDoNot)
{
    // check runs again every 10 ms until the srcdoc document has its paragraph and its script has
    // set the parent's title; probing earlier could meet a half-loaded frame.
    std::string text = loadAndRead("frames.html",
        "<p id=out></p>"
        "<iframe id=blank></iframe>"
        "<iframe id=doc srcdoc=\"<p id=x>inside</p><script>parent.document.title = 'from srcdoc'</script>\"></iframe>"
        "<iframe id=data src=\"data:text/html,<p>data</p>\"></iframe>"
        "<script>\n"
        "function frame(id) { return document.getElementById(id); }\n"
        "function reach(id) {\n"
        "  try { return frame(id).contentDocument ? 'document' : 'null'; } catch (e) { return e.name; }\n"
        "}\n"
        "function check() {\n"
        "  const doc = frame('doc').contentDocument;\n"
        "  if (!doc || !doc.getElementById('x') || document.title !== 'from srcdoc') { setTimeout(check, 10); return; }\n"
        "  const added = document.createElement('iframe');\n"
        "  document.body.appendChild(added);\n"
        "  const blank = added.contentDocument;\n"
        "  blank.open(); blank.write('<p id=w>written</p>'); blank.close();\n"
        "  let data;\n"
        "  try { data = frame('data').contentWindow.document ? 'document' : 'null'; } catch (e) { data = e.name; }\n"
        "  frame('out').textContent = [reach('blank'), blank.getElementById('w').textContent,\n"
        "    doc.getElementById('x').textContent, document.title, reach('data'), data].join();\n"
        "}\n"
        "check();\n"
        "</script>");
    // The data: frame gives two entries because the refusal takes two forms: contentDocument is
    // null, while reading document through contentWindow throws.
    EXPECT_EQ(text, "document,written,inside,from srcdoc,null,SecurityError");
}

} // namespace
