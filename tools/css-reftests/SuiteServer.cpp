/*
 * Runs a small HTTP server in a forked child, which answers each connection on a thread of its own
 * and closes it after one response. start() listens before it forks, so the parent knows the port
 * and clients can connect even before the child accepts. In the child, serve() hands each
 * connection to answer(), which finds the file through filePathForRequest(). After the fork the
 * two processes share the listening socket but no variables, and stop() works from the parent.
 */
#include "SuiteServer.h"

#include "SVGRemoval.h"

#include <arpa/inet.h>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <netinet/in.h>
#include <sstream>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace CssReftests {

namespace {

bool sendAll(int fd, const char* data, size_t length)
{
    while (length) {
        // A send may take only part of the data, so the loop moves on by what went out.
        // MSG_NOSIGNAL turns a closed peer into an error return instead of a SIGPIPE.
        ssize_t sent = send(fd, data, length, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            return false;
        data += sent;
        length -= static_cast<size_t>(sent);
    }
    return true;
}

const char* contentType(const std::string& path)
{
    static const struct {
        const char* extension;
        const char* type;
    } types[] = {
        { ".html", "text/html" },
        { ".htm", "text/html" },
        { ".xht", "application/xhtml+xml" },
        { ".css", "text/css" },
        { ".js", "text/javascript" },
        { ".png", "image/png" },
        { ".gif", "image/gif" },
        { ".jpg", "image/jpeg" },
        { ".jpeg", "image/jpeg" },
        { ".webp", "image/webp" },
        { ".svg", "image/svg+xml" },
        { ".ttf", "font/ttf" },
        { ".woff", "font/woff" },
        { ".txt", "text/plain" },
    };
    // The suffix comparison minds letter case: "a.PNG" falls through to the generic type.
    for (const auto& entry : types) {
        size_t length = strlen(entry.extension);
        if (path.size() >= length && path.compare(path.size() - length, length, entry.extension) == 0)
            return entry.type;
    }
    return "application/octet-stream";
}

int hexValue(char character)
{
    if (character >= '0' && character <= '9')
        return character - '0';
    if (character >= 'a' && character <= 'f')
        return character - 'a' + 10;
    if (character >= 'A' && character <= 'F')
        return character - 'A' + 10;
    return -1;
}

void answer(int connection, const std::string& root, SuiteServer::Content content)
{
    // Requests are small: read up to the end of the header block.
    std::string request;
    char buffer[4096];
    // The size cap ends the loop for a header block that does not finish, and what has arrived is
    // then parsed as it is. A peer that closes early or runs into the receive timeout gets no
    // answer.
    while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
        ssize_t got = recv(connection, buffer, sizeof(buffer), 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return;
        request.append(buffer, static_cast<size_t>(got));
    }
    std::istringstream line(request.substr(0, request.find("\r\n")));
    std::string method, target;
    // A request line without a target leaves it empty, which names no file and so gives a 404.
    line >> method >> target;
    std::string status = "200 OK";
    std::string body;
    std::string type = "text/plain";
    if (method != "GET" && method != "HEAD") {
        status = "405 Method Not Allowed";
        body = "method not allowed\n";
    } else {
        std::string path = SuiteServer::filePathForRequest(root, target);
        struct stat info;
        std::ifstream file;
        bool removeSVG = content == SuiteServer::Content::WithoutSVG;
        // Only regular files are opened, so a folder gives a 404 too.
        if (!path.empty() && !stat(path.c_str(), &info) && S_ISREG(info.st_mode) && !(removeSVG && isSVGFile(path)))
            file.open(path, std::ios::binary);
        if (file.is_open()) {
            std::ostringstream text;
            text << file.rdbuf();
            body = text.str();
            type = contentType(path);
            bool isHTML = type == "text/html";
            if (removeSVG && (isHTML || type == "text/css"))
                body = withoutSVG(body, isHTML);
        } else {
            status = "404 Not Found";
            body = "not found\n";
        }
    }
    // Built after any SVG removal, which changes the body's length. HEAD reports the length that
    // GET would send.
    std::string header = "HTTP/1.1 " + status + "\r\nContent-Type: " + type + "\r\nContent-Length: "
        + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n";
    if (sendAll(connection, header.data(), header.size()) && method != "HEAD")
        sendAll(connection, body.data(), body.size());
}

} // namespace

std::string SuiteServer::filePathForRequest(const std::string& root, const std::string& requestPath)
{
    std::string target = requestPath.substr(0, requestPath.find_first_of("?#"));
    if (target.empty() || target[0] != '/')
        return std::string();
    std::string decoded;
    for (size_t index = 0; index < target.size(); ++index) {
        if (target[index] != '%') {
            decoded += target[index];
            continue;
        }
        // Both digits must lie inside the text: in "/%41" index is 1 and 3 < 4, which gives 4 * 16
        // + 1 = 65, an "A", while "/%4" names no file.
        int high = index + 2 < target.size() ? hexValue(target[index + 1]) : -1;
        int low = high >= 0 ? hexValue(target[index + 2]) : -1;
        if (low < 0)
            return std::string();
        decoded += static_cast<char>(high * 16 + low);
        index += 2;
    }
    // stat() would end the path at a NUL and look at a shorter one than was checked here.
    if (decoded.find('\0') != std::string::npos)
        return std::string();
    // No segment may climb out of the root.
    std::istringstream segments(decoded);
    std::string segment;
    // Works on the decoded text, so "%2e%2e" is caught as well. Only a whole segment counts:
    // "a..b" is allowed.
    while (std::getline(segments, segment, '/')) {
        if (segment == "..")
            return std::string();
    }
    return root + decoded;
}

bool SuiteServer::start(const std::string& root, std::string& error, Content content)
{
    m_socket = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel choose a free port, which getsockname() then reports.
    address.sin_port = 0;
    socklen_t length = sizeof(address);
    if (m_socket < 0 || bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof(address))
        || listen(m_socket, 128) || getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length)) {
        error = std::string("cannot listen on 127.0.0.1: ") + strerror(errno);
        return false;
    }
    m_port = ntohs(address.sin_port);
    // Set before the fork, so the child holds its parent's pid and stop() does nothing there;
    // after a failed fork the parent can still close the socket.
    m_owner = getpid();
    // Text still buffered would be copied into the child and could come out twice.
    fflush(stdout);
    fflush(stderr);
    m_process = fork();
    if (m_process < 0) {
        error = std::string("cannot start the server: ") + strerror(errno);
        return false;
    }
    // serve() does not return, so only the parent goes past this line.
    if (!m_process)
        serve(root, content);
    return true;
}

void SuiteServer::serve(const std::string& root, Content content)
{
    // The server ends with the runner, however the runner ends.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    signal(SIGPIPE, SIG_IGN);
    std::string base = root;
    while (base.size() > 1 && base.back() == '/')
        base.pop_back();
    for (;;) {
        int connection = accept4(m_socket, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0) {
            // These errors can pass, so the loop tries again. Any other ends the process through
            // _exit, which skips the exit handlers and destructors inherited from the runner.
            if (errno == EINTR || errno == ECONNABORTED || errno == EMFILE || errno == ENFILE)
                continue;
            _exit(1);
        }
        // A client that sends nothing holds only its own thread, and not
        // for long.
        timeval timeout { 10, 0 };
        setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
        // Captures by value, since the detached thread may outlive this turn of the loop. The
        // thread owns the connection and closes it.
        std::thread([connection, base, content] {
            answer(connection, base, content);
            close(connection);
        }).detach();
    }
}

void SuiteServer::stop()
{
    if (m_owner != getpid())
        return;
    if (m_process > 0) {
        kill(m_process, SIGKILL);
        // Reaps the killed child so that no zombie stays behind, waiting again when a signal
        // interrupts. With the fields reset, a second stop(), such as the destructor's, has
        // nothing left to do.
        while (waitpid(m_process, nullptr, 0) < 0 && errno == EINTR) { }
        m_process = -1;
    }
    if (m_socket >= 0) {
        close(m_socket);
        m_socket = -1;
    }
}

} // namespace CssReftests
