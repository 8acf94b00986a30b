/*
 * Checks the text scanning that decides whether a page draws SVG, the rewriting that removes it,
 * and the path test for SVG files. Tables pair near misses with real matches, so loosening or
 * tightening a match breaks a row. The rewriting cases compare exact output.
 */
#include "SVGRemoval.h"

#include <gtest/gtest.h>

using namespace CssReftests;

namespace {

TEST(SVGRemoval, TellsPagesThatDrawSVG)
{
    struct Case {
        const char* page;
        bool draws;
    };
    const Case cases[] = {
        { "<p>text</p>", false },
        { "<svg width=10></svg>", true },
        { "<SVG>", true },
        { "<svg\n  viewBox='0 0 1 1'/>", true },
        { "<div><svg/></div>", true },
        { "<svgfoo>", false },
        { "<title>SVG transforms</title><meta name=flags content=svg>", false },
        { "<img src='support/a.svg'>", true },
        { "background: url(a.SVG)", true },
        { "filter: url(f.svg#blur)", true },
        { "<img src=b.svgz>", true },
        { "ends in .svg", true },
        { "<a href=file.svgx>", false },
        { "<a href=x.svg-notes.html>", false },
        { "<img src='data:image/svg+xml,<x/>'>", true },
    };
    for (const Case& c : cases)
        EXPECT_EQ(drawsSVG(c.page), c.draws) << c.page;
}

TEST(SVGRemoval, TakesTheSVGAwayFromServedTexts)
{
    std::string page = "<!DOCTYPE html><img src=\"DATA:image/SVG+xml,<svg/>\"><svg></svg>";
    std::string html = withoutSVG(page, true);
    // The 50 characters end just after "<svg/": the prefix matches despite its capitals and is
    // replaced in lower case, while the markup after the comma stays.
    EXPECT_EQ(html.compare(0, 50, "<!DOCTYPE html><img src=\"data:image/x-no-svg,<svg/"), 0) << html;
    EXPECT_NE(html.find("<style>svg, svg * { visibility: hidden !important }</style>"), std::string::npos) << html;
    // With false no style element is added, so the whole result can be compared.
    EXPECT_EQ(withoutSVG("a { background: url(data:image/svg+xml;base64,AA) } b {}", false),
        "a { background: url(data:image/x-no-svg;base64,AA) } b {}");
    EXPECT_EQ(withoutSVG("p {}", false), "p {}");

    // Case is ignored, and a query or fragment after the extension does not hide it.
    for (const char* path : { "/a/b.svg", "/b.SVG", "/c.svgz", "/d.svg?x=1", "/e.svg#frag" })
        EXPECT_TRUE(isSVGFile(path)) << path;
    for (const char* path : { "/a.html", "/svg/a.png", "/a.svg.css", "/svg" })
        EXPECT_FALSE(isSVGFile(path)) << path;
}

} // namespace
