// Decides a reftest case from the renderings of its pages: it passes when
// the test matches one of its match references (when it has any) and
// differs from every mismatch reference. A pass where the test and every
// reference compared with it rendered as one flat colour each proves nothing
// (a page that paints nothing passes that way): it is a blank pass, which
// counts as a failure. A pass of a test that draws SVG where the test
// renders the same with its SVG taken away proves nothing about the SVG
// either: it is a vacuous pass, which counts as a failure too. A page that
// cannot be rendered makes the case an error.
#pragma once

#include "ReftestImage.h"

#include <functional>
#include <memory>
#include <string>

namespace CssReftests {

struct ReftestCase;

struct RenderedPage {
    bool rendered { false };
    std::string error; // why not, when not rendered
    ReftestImage image;
};

enum class Outcome { Pass, BlankPass, VacuousPass, Fail, Error };

struct CaseResult {
    Outcome outcome { Outcome::Error };
    std::string detail;
    // For a failure: the two renderings that show it.
    std::shared_ptr<const RenderedPage> testPage;
    std::shared_ptr<const RenderedPage> referencePage;
};

// Renders a page of the suite (a path under its root).
typedef std::function<std::shared_ptr<const RenderedPage>(const std::string& path)> PageSource;

// Renders a test page without its SVG (see SVGRemoval.h), afresh at each
// call; null when the test draws no SVG.
typedef PageSource TestWithoutSVGSource;

// `withoutSVG`, when given, is asked for the test of a pass that is not
// blank; a rendering of it that differs from the test's is made once more
// (one bad rendering must not turn a vacuous pass into a pass).
CaseResult judgeCase(const ReftestCase&, const PageSource&, const TestWithoutSVGSource& withoutSVG = TestWithoutSVGSource());

} // namespace CssReftests
