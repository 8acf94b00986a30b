/*
 * Checks that media queries follow the window of the document they are evaluated for. The one test
 * loads about:blank, resizes the window and reads DocumentMediaValues both directly and through a
 * MediaQueryEvaluator. All of it runs in a single engine-thread task.
 */
#include "WebViewTestSupport.h"

#include "core/css/media/MediaQuery.h"
#include "core/css/media/MediaQueryEvaluator.h"
#include "core/dom/Document.h"
#include "core/page/BrowsingContext.h"
#include "core/page/Window.h"

using namespace Quendril;

namespace {

class DocumentMediaValuesTest : public VexaTest::WebViewFixture { };

} // namespace

TEST_F(DocumentMediaValuesTest, MediaQueriesSeeTheViewOfTheDocument)
{
    VexaTest::onEngineThread([this] {
        view->loadURL(String::fromUTF8("about:blank"));
        BrowsingContext* context = view->mainContext();
        ASSERT_NE(context, nullptr);
        Document* document = context->document();
        ASSERT_NE(document, nullptr);
        document->window()->resize(500, 400);
        MediaValues values = DocumentMediaValues(document).mediaValues();
        EXPECT_EQ(values.viewportWidth, 500);
        EXPECT_EQ(values.viewportHeight, 400);
        EXPECT_EQ(values.defaultFontSize, 16);
        EXPECT_EQ(values.colorDepth, 24);
        EXPECT_EQ(values.devicePixelRatio, 1.0f);

        MediaQueryEvaluator evaluator(String::fromASCII("screen"), new DocumentMediaValues(document));
        auto matches = [&](const char* text) {
            return evaluator.evalQueryList(ParsedMediaQueryList::parse(document, String::fromASCII(text)));
        };
        EXPECT_TRUE(matches("screen and (min-width: 500px) and (orientation: landscape)"));
        EXPECT_FALSE(matches("(min-width: 501px)"));
        // Now taller than wide, so the same evaluator must answer portrait: it reads the window
        // anew at each query and not the 500 by 400 it was built under.
        document->window()->resize(300, 400);
        EXPECT_TRUE(matches("(orientation: portrait)"));
        // Without a document there is no window to ask, and the width is 0.
        EXPECT_EQ(DocumentMediaValues(nullptr).mediaValues().viewportWidth, 0);
    });
}
