// Decides a reftest case from the renderings of its pages: it passes when
// the test matches one of its match references (when it has any) and
// differs from every mismatch reference. A pass where the test and every
// reference compared with it rendered as one flat colour each proves nothing
// (a page that paints nothing passes that way): it is a blank pass, which
// counts as a failure. A page that cannot be rendered makes the case an
// error.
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

enum class Outcome { Pass, BlankPass, Fail, Error };

struct CaseResult {
    Outcome outcome { Outcome::Error };
    std::string detail;
    // For a failure: the two renderings that show it.
    std::shared_ptr<const RenderedPage> testPage;
    std::shared_ptr<const RenderedPage> referencePage;
};

// Renders a page of the suite (a path under its root).
typedef std::function<std::shared_ptr<const RenderedPage>(const std::string& path)> PageSource;

CaseResult judgeCase(const ReftestCase&, const PageSource&);

} // namespace CssReftests
