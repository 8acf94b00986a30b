// Event-handler content attributes: names in the handler's text resolve on
// the element, then on its document, then on the window.
#include "PageScriptTestSupport.h"

namespace {

using VexaTest::PageScriptFixture;
using VexaTest::waitUntil;

class AttributeHandlers : public PageScriptFixture { };

TEST_F(AttributeHandlers, NamesResolveOnTheElementThenTheDocument)
{
    loadPage("<body><p id=x onclick=\"console.log(nodeName, typeof getElementById, body === document.body,"
             " event.type, this === document.getElementById('x'), typeof setTimeout)\"></p>"
             "<p id=y onclick=\"var nodeName = 'local'; console.log(nodeName)\"></p>"
             "<p id=z onclick=\"1 +\"></p>");
    container->EvaluateJavaScript("for (const id of ['x', 'y', 'z'])"
                                  " document.getElementById(id).dispatchEvent(new Event('click'))");
    ASSERT_TRUE(waitUntil([&] { return logged().size() >= 2; }));
    EXPECT_EQ(loggedText(), "P function true click true function,local");
    // A handler that does not compile is reported once and does nothing.
    EXPECT_EQ(log.linesContaining("Uncaught SyntaxError").size(), 1u);
}

} // namespace
