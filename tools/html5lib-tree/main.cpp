// Runs the html5lib tree-construction tests through the engine's HTML parser.
//
//   html5lib-tree <suite folder> [--expectations FILE] [--verbose] [--write-expectations]
//
// The suite folder is html5lib-tests/tree-construction, read in place (its
// scripted/ folder waits for scripts and is not read). Every case's #data is
// parsed as a document, or as a fragment in its #document-fragment context,
// printed in the suite's "| <html>" form and compared with #document. The
// parser knows only scripting on: #script-off cases run too and are listed
// where they differ.
//
// The expectations file lists the cases known to fail, one per line:
// "<file>#<index><TAB><reason>", the index counting the file's cases from 0.
// The program exits with 1 on any failure not listed there and names every
// listed case that passes.
#include "core/dom/Document.h"
#include "core/dom/DocumentFragment.h"
#include "core/html/HTMLElementFactory.h"
#include "core/html/parser/HTMLParser.h"
#include "core/dom/Namespaces.h"
#include "core/svg/SVGElement.h"
#include "core/util/AtomicString.h"
#include "kestrone/Heap.h"
#include "platform/text/String.h"
#include "platform/url/ResourceURL.h"

#include "core/html/parser/HTMLTreeDump.h"

#include <gc.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "ConformanceRunner.h"

using namespace Quendril;

// Carries each test case from its text in a .dat file to a verdict. main collects and sorts the
// file names, readCases turns one file into TreeCase records, and runCase parses a record's data
// with a new document and returns the dumped tree as text. A case passes only if that text equals
// the expected tree exactly, so the trimming in readCases and the newlines of the dump have to
// agree. A case's position in the vector from readCases is part of its id, so dropping or
// reordering cases there would detach the entries of the expectations file.
std::string dumpTreeOf(const Node* node);

namespace {

struct TreeCase {
    std::string data;
    std::string fragmentContext;
    // Kept apart from fragmentContext because runCase chooses between document and fragment
    // parsing by this flag, not by whether the context text is empty.
    bool hasFragment { false };
    // Does not change how runCase parses; only reasonFor reads it.
    bool scriptOff { false };
    // The expected tree, its lines joined by newlines and ending in a single one after readCases
    // has trimmed it.
    std::string document;
};

// Reads line by line, with section naming the part that content lines belong to. Lines of sections
// with no branch below, such as errors, are dropped. A file that cannot be opened yields an empty
// vector, not an error.
std::vector<TreeCase> readCases(const std::string& path)
{
    std::ifstream file(path);
    std::vector<TreeCase> cases;
    std::string line;
    std::string section;
    TreeCase current;
    bool open = false;
    // Closes the case being built. It runs at each #data line and once more after the loop, since
    // nothing follows the last case to close it; the open flag makes the call before the first
    // case do nothing.
    auto finish = [&]() {
        if (!open)
            return;
        // The data section ends with the newline before #errors.
        if (!current.data.empty() && current.data.back() == '\n')
            current.data.pop_back();
        // Cuts a run of closing newlines down to one: "| <html>\n\n" becomes "| <html>\n". The
        // last case of a file may have no blank line after it and then stays as it is.
        while (!current.document.empty() && current.document.back() == '\n'
            && current.document.size() >= 2
            && current.document[current.document.size() - 2] == '\n')
            current.document.pop_back();
        cases.push_back(current);
        // Resets the flags and text too, so a fragment context or script-off mark does not leak
        // into the next case.
        current = TreeCase();
        open = false;
    };
    while (std::getline(file, line)) {
        if (line == "#data") {
            finish();
            open = true;
            section = "data";
            continue;
        }
        // Only the exact marker lines switch section. Another line starting with #, say "#abc"
        // inside the data, falls through and is kept as content.
        if (!line.empty() && line[0] == '#' && section != "data-raw") {
            if (line == "#errors" || line == "#new-errors" || line == "#document"
                || line == "#document-fragment" || line == "#script-off" || line == "#script-on") {
                section = line.substr(1);
                if (section == "document-fragment")
                    current.hasFragment = true;
                if (section == "script-off")
                    current.scriptOff = true;
                continue;
            }
        }
        // getline strips the newline, so it is put back here; finish removes the one surplus
        // newline at the end. Data lines "a" and "b" thus become "a\nb".
        if (section == "data")
            current.data += line + "\n";
        else if (section == "document-fragment")
            current.fragmentContext = line;
        else if (section == "document") {
            // Only blank lines ahead of the tree are skipped. Later ones stay, because a text node
            // in the expected tree can itself contain line breaks.
            if (line.empty() && current.document.empty())
                continue;
            current.document += line + "\n";
        }
    }
    finish();
    for (auto& c : cases) {
        // A blank line separates cases; it is not part of the tree.
        while (!c.document.empty() && c.document.size() >= 2
            && c.document.substr(c.document.size() - 2) == "\n\n")
            c.document.pop_back();
    }
    return cases;
}

Document* newDocument()
{
    return new HTMLDocument(nullptr, ResourceURL::create(String::fromASCII("about:blank")));
}

// Each call builds its own document, so nodes from one case cannot show up in the tree of another.
// In the fragment case the document serves to create the context element, and only the returned
// fragment is dumped.
std::string runCase(const TreeCase& test)
{
    String* markup = String::fromUTF8(test.data.data(), test.data.size());
    Document* document = newDocument();
    if (!test.hasFragment) {
        parseHTMLDocument(document, markup);
        return dumpTreeOf(document);
    }
    std::string context = test.fragmentContext;
    Element* element;
    // rfind with position 0 is a starts-with test. "svg path" gives an SVG element named "path"
    // and "math mi" a MathML element named "mi"; a context without such a prefix, such as "td",
    // becomes an HTML element.
    if (context.rfind("svg ", 0) == 0)
        element = document->createSVGElement(QualifiedName(nullptr, svgNamespaceURI(),
            AtomicString::createAtomicString(context.substr(4).c_str())));
    else if (context.rfind("math ", 0) == 0)
        element = new NamedElement(document,
            QualifiedName(nullptr,
                AtomicString::createAtomicString("http://www.w3.org/1998/Math/MathML"),
                AtomicString::createAtomicString(context.substr(5).c_str())));
    else
        element = createHTMLElement(document, context.c_str());
    DocumentFragment* fragment = parseHTMLFragment(document, markup, element);
    return dumpTreeOf(fragment);
}

// A first reason for a failing case, from what it exercises (written by
// --write-expectations; the file is then read over by hand).
bool contains(const std::string& text, const char* part)
{
    return text.find(part) != std::string::npos;
}

// Looks at each "&#" in turn and reads the number after it. "&#x80;" is read in base 16 as 128 and
// "&#150;" in base 10 as 150, both within 0x80 to 0x9F. With no digits strtol returns 0, and a
// number too large for long is clamped, so neither matches.
bool hasWindowsReference(const std::string& data)
{
    for (size_t at = data.find("&#"); at != std::string::npos; at = data.find("&#", at + 2)) {
        size_t i = at + 2;
        bool hex = i < data.size() && (data[i] == 'x' || data[i] == 'X');
        // Adding hex, a bool, steps over the x when there is one. strtol stops at the first
        // character that is not a digit of the base, so the reference needs no closing semicolon.
        long value = std::strtol(data.c_str() + i + hex, nullptr, hex ? 16 : 10);
        if (value >= 0x80 && value <= 0x9F)
            return true;
    }
    return false;
}

std::string reasonFor(const TreeCase& test)
{
    const std::string& d = test.data;
    const std::string& f = test.fragmentContext;
    if (test.scriptOff)
        return "scripting is always on: noscript is raw text";
    if (hasWindowsReference(d))
        return "numeric references 0x80-0x9F decode to their own code points (tokenizer)";
    if (contains(d, "<![CDATA["))
        return "a CDATA section ends only where exactly two ] precede > (tokenizer)";
    if (contains(d, "<svg") || contains(d, "<math") || f.rfind("svg", 0) == 0
        || f.rfind("math", 0) == 0)
        return "foreign content: no integration points, no element name case fix-ups, only seven "
               "SVG and the xlink attribute names adjusted";
    if (contains(d, "noscript"))
        return "noscript is always raw text";
    if (contains(d, "<select") || f == "select")
        return "in select only option, optgroup, select, input, keygen, textarea, script and "
               "template start tags count";
    if (contains(d, "<ruby"))
        return "rb and rtc are ordinary elements: only rp and rt look for a ruby";
    if (contains(d, "<search"))
        return "search is an ordinary element, not a block that closes a p";
    if (contains(d, "<command"))
        return "command is a void element of the head rules";
    if (contains(d, "<template") && contains(d, "<frame"))
        return "template opens in frameset mode and frame inside a template switches it to "
               "frameset mode";
    return "";
}

} // namespace

std::string dumpTreeOf(const Node* node) { return ::Quendril::dumpTree(node); }

int main(int argc, char** argv)
{
    VexaTool::RunnerOptions options;
    if (!VexaTool::parseRunnerOptions(argc, argv, "html5lib-tests/tree-construction", options))
        return 2;
    const std::string& suite = options.suite;
    bool verbose = options.verbose;
    bool writeExpectations = options.writeExpectations;
    // Comes before the first runCase, which allocates documents and elements.
    Kestrone::Heap::initialize();

    std::vector<std::string> files;
    if (DIR* directory = opendir(suite.c_str())) {
        while (dirent* entry = readdir(directory)) {
            std::string name = entry->d_name;
            // The size test keeps the substr offset from wrapping below zero for short names, and
            // leaves out a file called just ".dat".
            if (name.size() > 4 && name.substr(name.size() - 4) == ".dat")
                files.push_back(name);
        }
        closedir(directory);
    }
    // readdir promises no order; sorting makes the output comparable from run to run. The ids do
    // not depend on it, since indexes restart in each file.
    std::sort(files.begin(), files.end());
    // Also catches a folder that could not be opened. Status 2 tells a run that never started from
    // one with failures, which ends in 1.
    if (files.empty()) {
        fprintf(stderr, "no .dat files in %s\n", suite.c_str());
        return 2;
    }
    std::map<std::string, std::string> expectations
        = VexaTool::readExpectations(options.expectationsPath);

    size_t total = 0, passed = 0, expectedFailures = 0, unexpectedFailures = 0,
           unexpectedPasses = 0;
    for (const std::string& fileName : files) {
        std::vector<TreeCase> cases = readCases(suite + "/" + fileName);
        for (size_t index = 0; index < cases.size(); ++index) {
            const TreeCase& test = cases[index];
            std::string id = fileName + "#" + std::to_string(index);
            ++total;
            std::string got = runCase(test);
            bool pass = got == test.document;
            auto listed = expectations.find(id);
            if (pass) {
                ++passed;
                if (listed != expectations.end()) {
                    ++unexpectedPasses;
                    printf("note: %s passes but is listed as an expected failure\n", id.c_str());
                }
                continue;
            }
            // Comes before the lookup of listed failures, so in this mode known failures are
            // written out again with a newly derived reason, and neither failure counter moves.
            if (writeExpectations) {
                std::string reason = reasonFor(test);
                printf("%s\t%s\n", id.c_str(), reason.empty() ? "FIXME" : reason.c_str());
                continue;
            }
            if (listed != expectations.end()) {
                ++expectedFailures;
                // Known failures are counted silently unless verbose is set; unexpected ones reach
                // the printout below in either case.
                if (!verbose)
                    continue;
            } else {
                ++unexpectedFailures;
            }
            // No newline stands before "  got:" in the format, because the expected tree brings
            // its own.
            printf("%s %s\n  data: %s\n  context: %s\n  expected:\n%s  got:\n%s",
                listed != expectations.end() ? "expected failure" : "FAIL", id.c_str(),
                test.data.c_str(), test.fragmentContext.c_str(), test.document.c_str(),
                got.c_str());
        }
    }
    if (writeExpectations)
        return 0;
    printf("html5lib tree construction: %zu of %zu cases pass; %zu expected failures, %zu "
           "unexpected failures, %zu listed cases pass\n",
        passed, total, expectedFailures, unexpectedFailures, unexpectedPasses);
    // Listed cases that pass do not affect the status; they show up only in the notes and the
    // summary.
    return unexpectedFailures ? 1 : 0;
}
