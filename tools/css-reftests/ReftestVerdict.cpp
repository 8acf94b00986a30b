/*
 * Turns one case into a result by rendering the test, then its references, and stopping at the
 * first finding that settles it. Mismatch references come first, then match references until one
 * fits, then the two checks that turn an apparent pass into a blank or vacuous one. The result
 * starts out as an error, so an early return that sets only the detail reports an error.
 */
#include "ReftestVerdict.h"

#include "ReftestManifest.h"

namespace CssReftests {

namespace {

std::string describe(const ImageDifference& difference)
{
    if (difference.sizesDiffer)
        return "the renderings differ in size";
    return std::to_string(difference.differingPixels) + " pixels differ, by up to " + std::to_string(difference.maxDifference);
}

} // namespace

CaseResult judgeCase(const ReftestCase& reftest, const PageSource& render, const TestWithoutSVGSource& withoutSVG)
{
    CaseResult result;
    if (!reftest.manifestError.empty()) {
        result.detail = reftest.manifestError;
        return result;
    }
    // With nothing to compare, the case would otherwise run through to the end and could count as
    // a pass.
    if (reftest.matches.empty() && reftest.mismatches.empty()) {
        result.detail = "no reference";
        return result;
    }
    std::shared_ptr<const RenderedPage> test = render(reftest.test);
    if (!test->rendered) {
        result.detail = reftest.test + ": " + test->error;
        return result;
    }
    // Follows the test and the references that decide the case; a match reference that was tried
    // and differed has no say in it.
    bool allFlat = test->image.isFlat();
    // Leaves the error text in the result when the reference did not render, so the loops below
    // only have to return.
    auto renderReference = [&](const ReftestReference& reference) {
        std::shared_ptr<const RenderedPage> page = render(reference.path);
        if (!page->rendered)
            result.detail = reference.path + ": " + page->error;
        return page;
    };
    auto fail = [&](const std::string& detail, const std::shared_ptr<const RenderedPage>& reference) {
        result.outcome = Outcome::Fail;
        result.detail = detail;
        result.testPage = test;
        result.referencePage = reference;
    };

    for (const ReftestReference& reference : reftest.mismatches) {
        std::shared_ptr<const RenderedPage> page = renderReference(reference);
        if (!page->rendered)
            return result;
        if (withinTolerance(compareImages(test->image, page->image), reference.tolerance)) {
            fail("renders like its mismatch reference " + reference.path, page);
            return result;
        }
        allFlat = allFlat && page->image.isFlat();
    }

    if (!reftest.matches.empty()) {
        bool matched = false;
        std::string failures;
        std::shared_ptr<const RenderedPage> firstFailing;
        // One fitting reference is enough and later ones are not rendered. One that cannot be
        // rendered before a fit is found ends the case as an error, even if a later one would fit.
        for (const ReftestReference& reference : reftest.matches) {
            std::shared_ptr<const RenderedPage> page = renderReference(reference);
            if (!page->rendered)
                return result;
            ImageDifference difference = compareImages(test->image, page->image);
            if (withinTolerance(difference, reference.tolerance)) {
                matched = true;
                allFlat = allFlat && page->image.isFlat();
                break;
            }
            failures += std::string(failures.empty() ? "" : "; ") + "differs from " + reference.path + ": " + describe(difference);
            // The detail lists every reference that differed, but only the first is handed out as
            // the failure's rendering.
            if (!firstFailing)
                firstFailing = page;
        }
        if (!matched) {
            fail(failures, firstFailing);
            return result;
        }
    }
    if (allFlat) {
        result.outcome = Outcome::BlankPass;
        result.detail = "the test and its references each rendered as one flat colour";
        return result;
    }
    if (withoutSVG) {
        // One identical rendering in two attempts makes the pass vacuous; a pass needs both to
        // differ.
        for (int attempt = 0; attempt < 2; ++attempt) {
            std::shared_ptr<const RenderedPage> page = withoutSVG(reftest.test);
            if (!page)
                break;
            if (!page->rendered) {
                result.detail = reftest.test + " without its SVG: " + page->error;
                return result;
            }
            if (compareImages(test->image, page->image).identical()) {
                result.outcome = Outcome::VacuousPass;
                result.detail = "the test rendered the same with its SVG taken away";
                return result;
            }
        }
    }
    result.outcome = Outcome::Pass;
    return result;
}

} // namespace CssReftests
