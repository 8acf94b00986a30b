// css-reftests: renders the CSS reftests of a suite folder through the engine
// and compares each test's rendering with its references', pixel by pixel.
//
//   css-reftests --suite DIR [--expectations FILE] [--write-expectations FILE]
//       [--diff DIR] [--jobs N] [--timeout MS] [--verbose] [PATH...]
//
// DIR holds manifest.tsv (see ReftestManifest.h) and the pages it names, and
// may hold a fonts.conf that makes the suite's fonts available (it becomes
// FONTCONFIG_FILE). The folder is served over HTTP on 127.0.0.1, so that
// root-relative paths resolve, and every page is loaded from there into an
// 800x600 view at device pixel ratio 1. PATH arguments keep the tests whose
// paths start with one of them.
//
// Tests run in forked worker processes (--jobs, default the processors this
// process may use), each of which loads page after page into one view and
// keeps the last references it rendered. --timeout bounds each page (its
// load, the engine's answer and its paint together; default 10000 ms): a page
// that does not load in time fails its test, and an engine that stops
// answering fails the test and ends its worker, as does a crash; a new worker
// takes over. A worker that stays inside one call into the engine is killed
// once its test has had the time of all its pages and 5 s more.
//
// DIR is either suite: the CSS 2.1 one or the one of the later modules.
//
// Output: per folder and in total "N of M pass (B blank); V vacuous, F fail,
// E errors", where a blank pass (the test and its references each one flat
// colour) and a vacuous pass (a test that draws SVG and renders the same
// with its SVG taken away, see SVGRemoval.h) count apart and never as
// passes. A test's folder is the first segment of its path, the first two
// under css21/ (the chapters of CSS 2.1, and its tables). --verbose lists
// every test that does not pass, with the reason.
// --diff DIR writes, for each failing test, the test's rendering, the
// reference's and a difference image (DIR/<test path>-test.png,
// -reference.png, -difference.png).
//
// The expectations file lists the tests expected to pass, one path per line
// ('#' starts a comment). A listed test that does not pass (a blank pass
// included) is a regression and makes the exit status 1; new passes are
// reported with the command that refreshes the file. --write-expectations
// FILE writes the passing tests (those outside the run's PATHs kept from
// --expectations, the comment lines at its top kept): running one folder
// with both options adds that folder's passes and leaves the other lines. A missing suite is
// reported as "conformance suite not found" with exit status 0.
#include "PageRenderer.h"
#include "ReadFile.h"
#include "ReftestManifest.h"
#include "ReftestVerdict.h"
#include "SVGRemoval.h"
#include "SuiteServer.h"
#include "WorkerPool.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <ftw.h>
#include <list>
#include <map>
#include <sched.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

using namespace CssReftests;

namespace {

constexpr unsigned kViewWidth = 800;
constexpr unsigned kViewHeight = 600;
// Rendered pages a worker keeps, most recent first (references are shared
// by many tests).
constexpr size_t kKeptPages = 24;

struct Options {
    std::string suite;
    std::string expectationsPath;
    std::string writeExpectationsPath;
    std::string diffDirectory;
    unsigned jobs = 0;
    unsigned timeoutMS = 10000;
    bool verbose = false;
    std::vector<std::string> paths;
};

bool parseOptions(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i) {
        std::string argument = argv[i];
        bool hasValue = i + 1 < argc;
        if (argument == "--suite" && hasValue)
            options.suite = argv[++i];
        else if (argument == "--expectations" && hasValue)
            options.expectationsPath = argv[++i];
        else if (argument == "--write-expectations" && hasValue)
            options.writeExpectationsPath = argv[++i];
        else if (argument == "--diff" && hasValue)
            options.diffDirectory = argv[++i];
        else if (argument == "--jobs" && hasValue)
            options.jobs = static_cast<unsigned>(strtoul(argv[++i], nullptr, 10));
        else if (argument == "--timeout" && hasValue) {
            long timeout = strtol(argv[++i], nullptr, 10);
            if (timeout < 1 || timeout > 600000)
                return false;
            options.timeoutMS = static_cast<unsigned>(timeout);
        } else if (argument == "--verbose")
            options.verbose = true;
        else if (!argument.empty() && argument[0] != '-')
            options.paths.push_back(argument);
        else
            return false;
    }
    return !options.suite.empty();
}

unsigned usableProcessors()
{
    cpu_set_t set;
    if (!sched_getaffinity(0, sizeof(set), &set) && CPU_COUNT(&set) > 0)
        return static_cast<unsigned>(CPU_COUNT(&set));
    long count = sysconf(_SC_NPROCESSORS_ONLN);
    return count > 0 ? static_cast<unsigned>(count) : 1;
}

bool isFile(const std::string& path)
{
    struct stat info;
    return !stat(path.c_str(), &info) && S_ISREG(info.st_mode);
}

bool makeDirectories(const std::string& path)
{
    for (size_t slash = path.find('/', 1); ; slash = path.find('/', slash + 1)) {
        std::string prefix = path.substr(0, slash);
        if (mkdir(prefix.c_str(), 0777) && errno != EEXIST)
            return false;
        if (slash == std::string::npos)
            return true;
    }
}

std::string shellQuote(const std::string& text)
{
    if (text.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_./=:,+") == std::string::npos)
        return text;
    std::string quoted = "'";
    for (char character : text)
        quoted += character == '\'' ? std::string("'\\''") : std::string(1, character);
    return quoted + "'";
}

std::vector<std::string> readList(const std::string& path)
{
    std::vector<std::string> list;
    std::ifstream file(path);
    std::string line;
    while (std::getline(file, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty() && line[0] != '#')
            list.push_back(line);
    }
    return list;
}

std::string folderOf(const std::string& path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

// The folder a test is counted in: its path's first segment, or its first
// two under css21/.
std::string reportFolder(const std::string& path)
{
    size_t slash = path.find('/');
    if (slash == std::string::npos)
        return ".";
    if (path.compare(0, slash, "css21") == 0) {
        size_t second = path.find('/', slash + 1);
        if (second != std::string::npos)
            return path.substr(0, second);
    }
    return path.substr(0, slash);
}

bool inRun(const std::string& test, const std::vector<std::string>& paths)
{
    if (paths.empty())
        return true;
    return std::any_of(paths.begin(), paths.end(),
        [&test](const std::string& prefix) { return test.compare(0, prefix.size(), prefix) == 0; });
}

int removeEntry(const char* path, const struct stat*, int, struct FTW*)
{
    remove(path);
    return 0;
}

// What a worker needs, set up before the workers fork.
struct WorkerContext {
    const Options* options;
    const std::vector<ReftestCase>* cases;
    std::string root; // the suite folder, with a trailing '/'
    std::string baseURL;
    // The suite without its SVG, from a server of its own: another origin,
    // so that nothing the engine keeps of a page or its resources is shared.
    std::string withoutSVGBaseURL;
    std::string dataRoot;
    int listeningSockets[2];
};

WorkerContext context;
PageRenderer* renderer;
std::list<std::pair<std::string, std::shared_ptr<const RenderedPage>>> keptPages;

void startWorker()
{
    for (int socket : context.listeningSockets)
        close(socket);
    std::string dataDirectory = context.dataRoot + "/worker-" + std::to_string(getpid());
    mkdir(dataDirectory.c_str(), 0700);
    renderer = new PageRenderer;
    std::string error;
    if (!renderer->start(dataDirectory, kViewWidth, kViewHeight, error)) {
        fprintf(stderr, "css-reftests: %s\n", error.c_str());
        _exit(2);
    }
}

// Renders a page of the suite at `baseURL`, ending the worker when the
// engine is lost.
std::shared_ptr<RenderedPage> renderFresh(const std::string& baseURL, const std::string& path)
{
    auto page = std::make_shared<RenderedPage>();
    *page = renderer->render(baseURL + path, context.options->timeoutMS);
    if (renderer->engineStuck()) {
        // The engine's thread is lost: this worker ends, and its test fails
        // with the reason.
        fprintf(stderr, "css-reftests: %s: %s\n", path.c_str(), page->error.c_str());
        _exit(3);
    }
    return page;
}

std::shared_ptr<const RenderedPage> renderPage(const std::string& path)
{
    for (auto kept = keptPages.begin(); kept != keptPages.end(); ++kept) {
        if (kept->first == path) {
            keptPages.splice(keptPages.begin(), keptPages, kept);
            return kept->second;
        }
    }
    if (!isFile(context.root + path)) {
        auto page = std::make_shared<RenderedPage>();
        page->error = "no such file";
        return page;
    }
    std::shared_ptr<RenderedPage> page = renderFresh(context.baseURL, path);
    if (page->rendered) {
        keptPages.emplace_front(path, page);
        if (keptPages.size() > kKeptPages)
            keptPages.pop_back();
    }
    return page;
}

std::shared_ptr<const RenderedPage> renderWithoutSVG(const std::string& path)
{
    std::string text;
    if (!KestroneTools::readFile(context.root + path, text) || !drawsSVG(text))
        return nullptr;
    return renderFresh(context.withoutSVGBaseURL, path);
}

void writeFailureImages(const std::string& test, const CaseResult& result)
{
    std::string base = context.options->diffDirectory + "/" + test;
    size_t dot = base.rfind('.');
    if (dot != std::string::npos && dot > base.rfind('/'))
        base.erase(dot);
    std::string error;
    if (!makeDirectories(folderOf(base))) {
        fprintf(stderr, "css-reftests: cannot make %s: %s\n", folderOf(base).c_str(), strerror(errno));
        return;
    }
    const ReftestImage& testImage = result.testPage->image;
    bool written = writePNG(base + "-test.png", testImage, error);
    if (written && result.referencePage) {
        const ReftestImage& referenceImage = result.referencePage->image;
        written = writePNG(base + "-reference.png", referenceImage, error)
            && writePNG(base + "-difference.png", differenceImage(testImage, referenceImage), error);
    }
    if (!written)
        fprintf(stderr, "css-reftests: cannot write the images of %s: %s\n", test.c_str(), error.c_str());
}

KestroneTest262::WorkResult runCase(size_t index)
{
    const ReftestCase& reftest = (*context.cases)[index];
    CaseResult result = judgeCase(reftest, renderPage, renderWithoutSVG);
    if (result.outcome == Outcome::Fail) {
        // A failure is judged once more from fresh renderings: under heavy
        // load the engine now and then hands over a page whose root
        // background stops at the content's bottom, the canvas below it left
        // as the previous page painted it, and one such rendering must not
        // read as a regression. A real failure fails both times.
        keptPages.clear();
        result = judgeCase(reftest, renderPage, renderWithoutSVG);
    }
    switch (result.outcome) {
    case Outcome::Pass:
        return { true, "pass" };
    case Outcome::BlankPass:
        return { false, "blank " + result.detail };
    case Outcome::VacuousPass:
        return { false, "vacuous " + result.detail };
    case Outcome::Fail:
        if (!context.options->diffDirectory.empty() && result.testPage)
            writeFailureImages(reftest.test, result);
        return { false, "fail " + result.detail };
    case Outcome::Error:
        break;
    }
    return { false, "error " + result.detail };
}

struct Tally {
    size_t total = 0;
    size_t passed = 0;
    size_t blank = 0;
    size_t vacuous = 0;
    size_t failed = 0;
    size_t errors = 0;
};

} // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!parseOptions(argc, argv, options)) {
        fprintf(stderr,
            "usage: %s --suite DIR [--expectations FILE] [--write-expectations FILE] [--diff DIR]\n"
            "       [--jobs N] [--timeout MS] [--verbose] [PATH...]\n",
            argv[0]);
        return 2;
    }
    auto startTime = std::chrono::steady_clock::now();
    std::string root = options.suite;
    while (root.size() > 1 && root.back() == '/')
        root.pop_back();
    if (!isFile(root + "/manifest.tsv")) {
        printf("conformance suite not found: %s\n", root.c_str());
        return 0;
    }
    char* absolute = realpath(root.c_str(), nullptr);
    if (absolute) {
        root = absolute;
        free(absolute);
    }

    std::vector<std::string> problems;
    std::string manifest;
    if (!KestroneTools::readFile(root + "/manifest.tsv", manifest)) {
        fprintf(stderr, "css-reftests: cannot read %s/manifest.tsv\n", root.c_str());
        return 2;
    }
    std::vector<ReftestCase> allCases = parseManifest(manifest, problems);
    for (const std::string& problem : problems)
        fprintf(stderr, "css-reftests: %s\n", problem.c_str());
    std::vector<ReftestCase> cases;
    for (ReftestCase& reftest : allCases) {
        if (inRun(reftest.test, options.paths))
            cases.push_back(std::move(reftest));
    }
    std::sort(cases.begin(), cases.end(), [](const ReftestCase& a, const ReftestCase& b) { return a.test < b.test; });

    if (isFile(root + "/fonts.conf"))
        setenv("FONTCONFIG_FILE", (root + "/fonts.conf").c_str(), 1);
    char pattern[] = "/tmp/css-reftests-XXXXXX";
    if (!mkdtemp(pattern)) {
        perror("css-reftests: mkdtemp");
        return 2;
    }
    SuiteServer server;
    SuiteServer withoutSVGServer;
    std::string error;
    if (!server.start(root, error) || !withoutSVGServer.start(root, error, SuiteServer::Content::WithoutSVG)) {
        fprintf(stderr, "css-reftests: %s\n", error.c_str());
        return 2;
    }
    auto urlOf = [](const SuiteServer& suiteServer) {
        return "http://127.0.0.1:" + std::to_string(suiteServer.port()) + "/";
    };
    context = { &options, &cases, root + "/", urlOf(server), urlOf(withoutSVGServer), pattern,
        { server.listeningSocket(), withoutSVGServer.listeningSocket() } };

    // Tests that share a reference go to the workers one after the other,
    // so that a worker often has the reference at hand.
    std::vector<size_t> order(cases.size());
    size_t largestCase = 1;
    for (size_t index = 0; index < cases.size(); ++index) {
        order[index] = index;
        largestCase = std::max(largestCase, 1 + cases[index].matches.size() + cases[index].mismatches.size());
    }
    auto firstReference = [&cases](size_t index) {
        const ReftestCase& reftest = cases[index];
        return !reftest.matches.empty() ? reftest.matches.front().path
                                        : reftest.mismatches.empty() ? std::string() : reftest.mismatches.front().path;
    };
    std::stable_sort(order.begin(), order.end(),
        [&](size_t a, size_t b) { return firstReference(a) < firstReference(b); });

    KestroneTest262::WorkerPoolOptions poolOptions;
    poolOptions.workers = options.jobs ? options.jobs : usableProcessors();
    poolOptions.piecesPerWorker = 500;
    // Every page of a test may take the page time limit; the pool's bound
    // catches a worker that the limit cannot (one blocked inside a call).
    poolOptions.timeoutSeconds = options.timeoutMS / 1000.0 * static_cast<double>(largestCase) + 5;
    std::vector<KestroneTest262::WorkResult> results(cases.size());
    KestroneTest262::WorkerPool pool(poolOptions, startWorker, runCase);
    pool.run(order, [&results](size_t index, const KestroneTest262::WorkResult& result) { results[index] = result; });
    server.stop();
    withoutSVGServer.stop();
    nftw(pattern, removeEntry, 16, FTW_DEPTH | FTW_PHYS);

    // The tally, per folder and in total, and the tests that do not pass.
    std::map<std::string, Tally> folders;
    Tally total;
    std::set<std::string> passing;
    for (size_t index = 0; index < cases.size(); ++index) {
        const std::string& test = cases[index].test;
        const KestroneTest262::WorkResult& result = results[index];
        Tally& folder = folders[reportFolder(test)];
        const char* label = "FAIL";
        std::string detail = result.detail;
        for (Tally* tally : { &folder, &total }) {
            tally->total++;
            if (result.passed)
                tally->passed++;
            else if (detail.compare(0, 6, "blank ") == 0)
                tally->blank++;
            else if (detail.compare(0, 8, "vacuous ") == 0)
                tally->vacuous++;
            else if (detail.compare(0, 6, "error ") == 0)
                tally->errors++;
            else
                tally->failed++;
        }
        if (result.passed) {
            passing.insert(test);
            continue;
        }
        if (detail.compare(0, 6, "blank ") == 0) {
            label = "BLANK";
            detail.erase(0, 6);
        } else if (detail.compare(0, 8, "vacuous ") == 0) {
            label = "VACUOUS";
            detail.erase(0, 8);
        } else if (detail.compare(0, 6, "error ") == 0) {
            label = "ERROR";
            detail.erase(0, 6);
        } else if (detail.compare(0, 5, "fail ") == 0)
            detail.erase(0, 5);
        if (options.verbose)
            printf("%s %s: %s\n", label, test.c_str(), detail.c_str());
    }
    auto printTally = [](const std::string& name, const Tally& tally) {
        printf("%s: %zu of %zu pass (%zu blank); %zu vacuous, %zu fail, %zu errors\n", name.c_str(), tally.passed,
            tally.total, tally.blank, tally.vacuous, tally.failed, tally.errors);
    };
    for (const auto& folder : folders)
        printTally(folder.first, folder.second);

    int status = 0;
    std::set<std::string> expected;
    if (!options.expectationsPath.empty()) {
        std::vector<std::string> listed = readList(options.expectationsPath);
        expected.insert(listed.begin(), listed.end());
        std::map<std::string, size_t> byTest;
        for (size_t index = 0; index < cases.size(); ++index)
            byTest[cases[index].test] = index;
        size_t regressions = 0;
        for (const std::string& test : expected) {
            if (!inRun(test, options.paths) || passing.count(test))
                continue;
            auto found = byTest.find(test);
            if (found == byTest.end()) {
                // The suite no longer has it: a stale line, which a refresh drops.
                printf("listed but not in the manifest: %s\n", test.c_str());
                continue;
            }
            printf("REGRESSION %s: %s\n", test.c_str(), results[found->second].detail.c_str());
            regressions++;
        }
        std::vector<std::string> newlyPassing;
        for (const std::string& test : passing) {
            if (!expected.count(test))
                newlyPassing.push_back(test);
        }
        size_t shown = options.verbose ? newlyPassing.size() : std::min<size_t>(newlyPassing.size(), 20);
        for (size_t index = 0; index < shown; ++index)
            printf("now passes: %s\n", newlyPassing[index].c_str());
        if (shown < newlyPassing.size())
            printf("... and %zu more now pass\n", newlyPassing.size() - shown);
        if (options.writeExpectationsPath.empty() && (regressions || !newlyPassing.empty())) {
            std::string command;
            for (int i = 0; i < argc; ++i)
                command += (i ? " " : "") + shellQuote(argv[i]);
            printf("to refresh the expectations: %s --write-expectations %s\n", command.c_str(),
                shellQuote(options.expectationsPath).c_str());
        }
        if (regressions) {
            printf("%zu expected passes failed\n", regressions);
            status = 1;
        }
    }
    if (!options.writeExpectationsPath.empty()) {
        std::set<std::string> kept;
        for (const std::string& test : expected) {
            if (!inRun(test, options.paths))
                kept.insert(test);
        }
        kept.insert(passing.begin(), passing.end());
        std::string header;
        {
            std::ifstream file(options.writeExpectationsPath);
            std::string line;
            while (std::getline(file, line) && !line.empty() && line[0] == '#')
                header += line + "\n";
        }
        if (header.empty())
            header = "# CSS reftests that pass (tools/css-reftests). Refresh with the command the runner prints.\n";
        std::ofstream file(options.writeExpectationsPath, std::ios::trunc);
        file << header;
        for (const std::string& test : kept)
            file << test << "\n";
        if (!file.flush()) {
            fprintf(stderr, "css-reftests: cannot write %s\n", options.writeExpectationsPath.c_str());
            status = 2;
        } else
            printf("wrote %zu expected passes to %s\n", kept.size(), options.writeExpectationsPath.c_str());
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - startTime).count();
    printf("run time %.1f s with %u workers\n", seconds, poolOptions.workers);
    printTally("css reftests", total);
    return status;
}
