/*
 * Tests the file server of the suite, first its mapping from request target to file path, then its
 * answers over real loopback connections. The connection tests write a temporary folder, start a
 * server on it, talk to it through a raw socket helper, then stop the server and remove the
 * folder. Raw requests let the tests send things an ordinary client would not, such as a path with
 * dot segments or nothing at all.
 */
#include "SuiteServer.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

using CssReftests::SuiteServer;

namespace {

TEST(SuiteServer, RequestPathsStayUnderTheRoot)
{
    struct Case {
        const char* request;
        const char* file; // empty: refused
    };
    // Queries and fragments are cut off and percent escapes decoded. A ".." segment is refused
    // even where the result would stay inside: "/a/..%2fb" decodes to "/a/../b", which is still
    // under the root. Broken escapes, an encoded null byte and targets without a leading slash are
    // refused too.
    const Case cases[] = {
        { "/a/b.html", "/root/a/b.html" },
        { "/a/b.html?x=1#top", "/root/a/b.html" },
        { "/a%20b/c%2Ecss", "/root/a b/c.css" },
        { "/", "/root/" },
        { "/a/../../etc/passwd", "" },
        { "/..", "" },
        { "/a/%2e%2e/%2E%2E/x", "" },
        { "/a/..%2fb", "" }, // segments are checked after decoding
        { "/a%00.html", "" },
        { "/a%2", "" },
        { "/a%zz", "" },
        { "a/b.html", "" },
        { "http://elsewhere/a.html", "" },
        { "", "" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(SuiteServer::filePathForRequest("/root", c.request), c.file) << c.request;
}

// Sends one request and returns the whole answer, headers included. A failed connection gives the
// text "connect failed", which callers can compare against.
std::string fetch(unsigned short port, const std::string& request)
{
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address))) {
        close(fd);
        return "connect failed";
    }
    EXPECT_EQ(write(fd, request.data(), request.size()), static_cast<ssize_t>(request.size()));
    // Closing only the sending half tells the server that no more is coming, while the answer can
    // still be read. With an empty request this is all the server sees.
    shutdown(fd, SHUT_WR);
    std::string response;
    char buffer[4096];
    ssize_t got;
    // Reading goes on until the server closes the connection, so a server that kept it open would
    // hang the test here.
    while ((got = read(fd, buffer, sizeof(buffer))) > 0)
        response.append(buffer, static_cast<size_t>(got));
    close(fd);
    return response;
}

// A new folder holding the files (name, content); empty when it cannot be
// made.
std::string folderWith(const std::vector<std::pair<std::string, std::string>>& files)
{
    std::string folder = VexaTest::makeTemporaryFolder("suite-server-test");
    if (folder.empty())
        return folder;
    // Each stream is a temporary that closes at the end of its statement, so the contents are
    // written out before a server reads them.
    for (const auto& file : files)
        std::ofstream(folder + "/" + file.first) << file.second;
    return folder;
}

TEST(SuiteServer, ServesFilesOverLoopback)
{
    std::string root = folderWith({ { "page.html", "<p>hello</p>" }, { "style.css", "p{}" } });
    ASSERT_FALSE(root.empty());

    SuiteServer server;
    std::string error;
    ASSERT_TRUE(server.start(root, error)) << error;
    // No port is passed to start, so the tests have to ask for it afterwards.
    ASSERT_NE(server.port(), 0);

    std::string page = fetch(server.port(), "GET /page.html HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    EXPECT_EQ(page.compare(0, 15, "HTTP/1.1 200 OK"), 0) << page;
    EXPECT_NE(page.find("Content-Type: text/html\r\n"), std::string::npos) << page;
    // "<p>hello</p>" is 3 + 5 + 4 = 12 bytes, the length also used to cut the body off the end.
    EXPECT_NE(page.find("Content-Length: 12\r\n"), std::string::npos) << page;
    EXPECT_EQ(page.substr(page.size() - 12), "<p>hello</p>");

    std::string head = fetch(server.port(), "HEAD /style.css HTTP/1.1\r\n\r\n");
    EXPECT_NE(head.find("Content-Type: text/css\r\n"), std::string::npos) << head;
    EXPECT_EQ(head.substr(head.size() - 4), "\r\n\r\n") << "a HEAD answer has no body";

    // The root maps to a path but names a folder, so it gets the same 404 as a missing file or a
    // refused path.
    for (const char* missing : { "GET /none.html HTTP/1.1\r\n\r\n", "GET / HTTP/1.1\r\n\r\n",
             "GET /../page.html HTTP/1.1\r\n\r\n" })
        EXPECT_EQ(fetch(server.port(), missing).compare(0, 12, "HTTP/1.1 404"), 0) << missing;
    EXPECT_EQ(fetch(server.port(), "POST /page.html HTTP/1.1\r\n\r\n").compare(0, 12, "HTTP/1.1 405"), 0);
    // A client that closes without asking leaves the server serving.
    fetch(server.port(), "");
    EXPECT_EQ(fetch(server.port(), "GET /page.html HTTP/1.0\r\n\r\n").compare(0, 12, "HTTP/1.1 200"), 0);

    server.stop();
    // The text comes from the failed connect in fetch, so this shows that nothing is listening,
    // not just that the answer was empty.
    EXPECT_EQ(fetch(server.port(), "GET /page.html HTTP/1.1\r\n\r\n"), "connect failed");
    VexaTest::removeFolder(root);
}

// Without its SVG, the folder's SVG files are not found and its pages and
// style sheets come without their SVG; other files are served as they are.
TEST(SuiteServer, ServesTheFolderWithoutItsSVG)
{
    std::string root = folderWith({ { "page.html", "<svg></svg>" },
        { "style.css", "p { background: url(data:image/svg+xml,x) }" },
        { "image.svg", "<svg xmlns='http://www.w3.org/2000/svg'/>" }, { "notes.txt", "data:image/svg+xml" } });
    ASSERT_FALSE(root.empty());

    SuiteServer server;
    std::string error;
    ASSERT_TRUE(server.start(root, error, SuiteServer::Content::WithoutSVG)) << error;
    // An answer without a blank line is returned whole, so a failure shows up in the comparison.
    auto body = [&server](const char* path) {
        std::string response = fetch(server.port(), std::string("GET ") + path + " HTTP/1.1\r\n\r\n");
        size_t end = response.find("\r\n\r\n");
        return end == std::string::npos ? response : response.substr(end + 4);
    };
    // The 19 characters are the 11 of the page, a line break and "<style>": the markup is kept and
    // the hiding style follows it.
    EXPECT_EQ(body("/page.html").compare(0, 19, "<svg></svg>\n<style>"), 0) << body("/page.html");
    EXPECT_EQ(body("/style.css"), "p { background: url(data:image/x-no-svg,x) }");
    EXPECT_EQ(body("/notes.txt"), "data:image/svg+xml");
    EXPECT_EQ(fetch(server.port(), "GET /image.svg HTTP/1.1\r\n\r\n").compare(0, 12, "HTTP/1.1 404"), 0);
    server.stop();
    VexaTest::removeFolder(root);
}

} // namespace
