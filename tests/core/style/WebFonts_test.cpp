/*
 * Checks how @font-face rules turn into font entries and downloadable resources, and how a font
 * selector uses the answer of a web font source. Most tests go through the resolver: a sheet is
 * added and collected, then the document's font faces are read for entries, resources and matches.
 * The end of a download is played by calling the resource's client directly. The last test
 * replaces the document with a stub source and changes its answer between loads of the same
 * family.
 */
#include "StyleResolverTestSupport.h"

#include "core/dom/ExecutionContext.h"
#include "core/loader/FontResource.h"
#include "core/style/DocumentFontFaces.h"
#include "platform/canvas/font/FontImplCairo.h"
#include "platform/canvas/font/FontSelector.h"
#include "platform/canvas/font/PlatformFontSelectorImplCairo.h"
#include "support/LogCapture.h"

#include <cstdlib>
#include <string>

using namespace StyleTest;

namespace {

class WebFontsTest : public ResolverFixture {
protected:
    // Fontconfig reads this variable when it initializes, so it is set once before the first test.
    // The last argument replaces a value already in the environment.
    static void SetUpTestSuite() { setenv("FONTCONFIG_FILE", VEXA_TEST_FONTCONFIG_FILE, 1); }
    void SetUp() override
    {
        // The base fixture goes first because the lines below use roots and its instance.
        ResolverFixture::SetUp();
        roots->document = new HTMLDocument(nullptr, ResourceURL::create(str("http://h/d/p.html")), roots->instance);
        document()->executionContext()->setBaseURL(ResourceURL::create(str("http://h/x/")));
    }
    DocumentFontFaces* faces() { return document()->fontFaces(); }
    // Calls add up: entries from earlier calls stay, so a test that collects repeatedly compares
    // against the count it took before.
    void collect(const char* sheet)
    {
        addSheet(sheet);
        resolver()->collectSheetsAndFonts();
    }
    // isLocal decides what source points to, a name or a resource, so it must be tested before the
    // cast. The prefix keeps a local name distinct from a URL in the expectations.
    static std::string sourceURL(const FontFaceEntry& entry)
    {
        return entry.isLocal ? "local:" + DOMTest::utf8(static_cast<String*>(entry.source))
                             : DOMTest::utf8(static_cast<FontResource*>(entry.source)->url()->urlString());
    }
};

TEST_F(WebFontsTest, EqualRulesGiveOneEntryAndOneResource)
{
    collect("@font-face { font-family: Web; src: url(f.woff) }"
            "@font-face { font-family: Web; src: url(f.woff) }");
    ASSERT_EQ(faces()->entries().size(), 1u);
    EXPECT_EQ(faces()->resources().size(), 1u);
    EXPECT_EQ(sourceURL(faces()->entries()[0]), "http://h/x/f.woff");
    // A rebuild of the rule set adds nothing.
    resolver()->setSheetsChanged();
    // The same two rules now meet an entry from an earlier pass, so equality has to hold across
    // passes as well as within one.
    resolver()->collectSheetsAndFonts();
    EXPECT_EQ(faces()->entries().size(), 1u);
    EXPECT_EQ(faces()->resources().size(), 1u);
}

TEST_F(WebFontsTest, URLsResolveAgainstTheContextsBase)
{
    ExecutionContext* context = document()->executionContext();
    EXPECT_EQ(DOMTest::utf8(ExecutionContext::resolve(context, str("f.woff"))), "http://h/x/f.woff");
    // Climbing from /x/ leads to the root, then into /y/. Without a context, as in the next check,
    // the text comes back unresolved.
    EXPECT_EQ(DOMTest::utf8(ExecutionContext::resolve(context, str("../y/g.ttf"))), "http://h/y/g.ttf");
    EXPECT_EQ(DOMTest::utf8(ExecutionContext::resolve(nullptr, str("f.woff"))), "f.woff");
}

TEST_F(WebFontsTest, SourcesAndDescriptors)
{
    // The weight class is the weight in hundreds, so 700 gives 7. A missing weight and an explicit
    // 400 both give 4, and only hasWeight tells them apart. A usable url() wins over an earlier
    // local(), and a source in svg format is skipped for the next one.
    struct Case {
        const char* rule;
        const char* source;
        uint8_t weightClass;
        uint8_t hasWeight;
        int32_t style;
    } cases[] = {
        { "font-family: A; src: local(Foo), url(a.ttf)", "http://h/x/a.ttf", 4, 0, 0 },
        { "font-family: B; src: local(Foo)", "local:Foo", 4, 0, 0 },
        { "font-family: C; src: url(c.svg) format(\"svg\"), url(c.woff) format(\"woff\")", "http://h/x/c.woff", 4, 0, 0 },
        { "font-family: D; src: url(/d.ttf); font-weight: 400", "http://h/d.ttf", 4, 1, 0 },
        { "font-family: E; src: url(e.ttf); font-weight: 700; font-style: italic", "http://h/x/e.ttf", 7, 1, 1 },
        { "font-family: F; src: url(f.ttf); font-weight: bolder", "http://h/x/f.ttf", 2, 1, 0 },
        { "font-family: G; src: url(http://o/g.ttf)", "http://o/g.ttf", 4, 0, 0 },
    };
    for (const Case& c : cases) {
        size_t before = faces()->entries().size();
        // The temporary string lives until the end of this statement, which covers the whole call.
        collect((std::string("@font-face { ") + c.rule + " }").c_str());
        ASSERT_EQ(faces()->entries().size(), before + 1) << c.rule;
        // Each row has its own family, so it is no duplicate, and the entry it adds is the last
        // one.
        const FontFaceEntry& entry = faces()->entries().back();
        EXPECT_EQ(sourceURL(entry), c.source) << c.rule;
        EXPECT_EQ(entry.weightClass, c.weightClass) << c.rule;
        EXPECT_EQ(entry.hasFontWeight, c.hasWeight) << c.rule;
        EXPECT_EQ(entry.fontStyle, c.style) << c.rule;
    }
    // Without a family or without sources a rule is passed over.
    size_t count = faces()->entries().size();
    collect("@font-face { src: url(x.ttf) } @font-face { font-family: Z }");
    EXPECT_EQ(faces()->entries().size(), count);
}

TEST_F(WebFontsTest, TheFirstUseRequestsTheFont)
{
    collect("@font-face { font-family: Web; src: url(f.woff) }");
    ASSERT_EQ(faces()->resources().size(), 1u);
    FontResource* resource = faces()->resources()[0];
    // Without needsDownloadWebFontsEarly the rule alone asks for nothing.
    EXPECT_FALSE(resource->hasFlag(Resource::Requested));
    // The arguments after the family are style and weight class, here normal and 400. A family
    // without a rule must not start a download.
    EXPECT_EQ(faces()->matchWebFont("other", 0, 4).kind, WebFontSource::Match::None);
    EXPECT_FALSE(resource->hasFlag(Resource::Requested));
    // The lower-case name finds the rule written as Web. This match is what sets the Requested
    // flag, so the checks for its absence must come before it.
    WebFontSource::Match match = faces()->matchWebFont("web", 0, 4);
    EXPECT_EQ(match.kind, WebFontSource::Match::Downloaded);
    EXPECT_TRUE(resource->hasFlag(Resource::Requested));
    // Downloaded names the kind of source, not a finished load: the face is still null here.
    EXPECT_FALSE(match.face);
}

TEST_F(WebFontsTest, TheEndOfADownloadIsLoggedAndCounted)
{
    collect("@font-face { font-family: Web; src: url(f.woff) }");
    FontResource* resource = faces()->resources()[0];
    ASSERT_EQ(resource->clients().size(), 1u);
    // The client is registered when the rule is collected, before any request, so the test can
    // call its callbacks without a transfer.
    ResourceClient* checker = resource->clients()[0];
    VexaTest::LogCapture log;
    checker->didLoadFailed(resource);
    EXPECT_EQ(faces()->loadCount(), 0u);
    EXPECT_EQ(log.linesContaining("WebFont Web is failed to load..").size(), 1u);
    // The failure left the count at 0; a finish on the same resource raises it to 1.
    checker->didLoadFinished(resource);
    EXPECT_EQ(faces()->loadCount(), 1u);
    EXPECT_EQ(log.linesContaining("WebFont Web is downloaded").size(), 1u);
}

TEST_F(WebFontsTest, BestRuleForStyleAndWeight)
{
    collect("@font-face { font-family: W; src: local(Plain) }"
            "@font-face { font-family: W; src: local(Bold); font-weight: bold }"
            "@font-face { font-family: W; src: local(Italic); font-style: italic }");
    // The name in a match is lower-cased, while the entry itself keeps the rule's spelling, as
    // local:Foo shows above.
    EXPECT_EQ(faces()->matchWebFont("w", 0, 4).localName, "plain");
    EXPECT_EQ(faces()->matchWebFont("w", 0, 7).localName, "bold");
    EXPECT_EQ(faces()->matchWebFont("w", 1, 4).localName, "italic");
}

// The selector's side, with a source standing in for the document.
class StubWebFonts final : public Collected, public WebFontSource {
public:
    // Style and weight are ignored. The test loads "Web", so the stub answers with a match only if
    // the selector lower-cases the name before asking.
    Match matchWebFont(const std::string& family, uint8_t, uint8_t) override
    {
        Match match;
        if (family != "web")
            return match;
        match.kind = Match::Downloaded;
        match.face = face;
        match.pending = pending;
        return match;
    }
    // Together with pending this gives three states: pending without a face is loading, a face is
    // arrived, and neither is failed.
    FontFace* face { nullptr };
    bool pending { false };
};

struct SelectorRoots {
    PlatformFontSelectorImplCairo* platform;
    PlatformFontCache* cache;
    StubWebFonts* source;
};

TEST_F(WebFontsTest, LoadedFaceComesFirstAndFailedOnesKeepTheFallback)
{
    // The collector scans this block but does not reclaim it, so the three objects stay alive
    // until GC_FREE at the end.
    auto* held = static_cast<SelectorRoots*>(GC_MALLOC_UNCOLLECTABLE(sizeof(SelectorRoots)));
    held->platform = new PlatformFontSelectorImplCairo("DejaVu Sans Mono");
    held->cache = new PlatformFontCache;
    held->source = new StubWebFonts;
    // The request is the same each time, so a different result can only come from the changed
    // source.
    auto load = [&](FontSelector* selector) {
        String* family = str("Web");
        return selector->loadFont(&family, 1, 0, 4, 0, 16, 0);
    };

    // Still loading: only the default face, and where the web font goes.
    held->source->pending = true;
    auto* selector = new FontSelector(held->platform, held->cache);
    selector->setWebFontSource(held->source);
    FontImplCairo* waiting = load(selector);
    ASSERT_EQ(waiting->faces->items.size(), 1u);
    // Index 0 says that the web font will go in front of the fallback.
    EXPECT_EQ(waiting->faces->firstPendingIndex, 0u);
    FontFace* fallback = waiting->faces->items[0];

    // Arrived: its face first, the default after it.
    held->source->pending = false;
    held->source->face = held->platform->loadFontFace("/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf");
    ASSERT_TRUE(held->source->face);
    // Purging drops what the selector holds for the family, so that the next load asks the source
    // again.
    selector->purgeFamily("web");
    FontImplCairo* loaded = load(selector);
    ASSERT_EQ(loaded->faces->items.size(), 2u);
    EXPECT_EQ(loaded->faces->items[0], held->source->face);
    EXPECT_EQ(loaded->faces->items[1], fallback);

    // Failed: no face, nothing pending; the fallback stays.
    held->source->face = nullptr;
    selector->purgeFamily("web");
    FontImplCairo* failed = load(selector);
    ASSERT_EQ(failed->faces->items.size(), 1u);
    EXPECT_EQ(failed->faces->items[0], fallback);
    // SIZE_MAX stands for no pending font, whereas 0 would be a real position in the list.
    EXPECT_EQ(failed->faces->firstPendingIndex, SIZE_MAX);
    GC_FREE(held);
}

} // namespace
