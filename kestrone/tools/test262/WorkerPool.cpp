/*
 * Spreads numbered pieces of work over forked child processes, so that a crash or a hang costs
 * only the piece in progress. In the parent, run() is a single-threaded loop that hands pieces to
 * idle workers, polls their result and error pipes, and kills those past the time limit. In the
 * child, workerMain reads piece numbers from a command pipe and answers each with one line that
 * starts with "P " or "F ". A worker holds at most one piece at a time, so an answer carries no
 * number: it belongs to the worker's `current`.
 */
#include "WorkerPool.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace KestroneTest262 {

namespace {

// A steady clock, so that a change of the system time cannot move a timeout.
typedef std::chrono::steady_clock Clock;

constexpr size_t noPiece = SIZE_MAX;
// What a worker keeps of its standard error for a crash report.
constexpr size_t errorTailLength = 400;

// write() may accept only part of the data or be interrupted by a signal, hence the loop. False
// means the other end can no longer be written to.
bool writeAll(int fd, const void* data, size_t length)
{
    const char* bytes = static_cast<const char*>(data);
    while (length) {
        ssize_t written = write(fd, bytes, length);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes += written;
        length -= static_cast<size_t>(written);
    }
    return true;
}

// End of file gives false as well, which is how a child learns that the parent has closed its
// command pipe.
bool readAll(int fd, void* data, size_t length)
{
    char* bytes = static_cast<char*>(data);
    while (length) {
        ssize_t got = read(fd, bytes, length);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        bytes += got;
        length -= static_cast<size_t>(got);
    }
    return true;
}

// One line of a result: no line breaks, at most 500 bytes.
std::string oneLine(const std::string& text)
{
    // A result ends at the first line break, so one inside the detail would cut it short and leave
    // the rest to be read as the answer to the next piece.
    std::string line = text.substr(0, 500);
    for (char& character : line) {
        if (character == '\n' || character == '\r')
            character = ' ';
    }
    return line;
}

// Resets the caller's variable, so a second call cannot close a number the system has since given
// to another file.
void closeIfOpen(int& fd)
{
    if (fd >= 0)
        close(fd);
    fd = -1;
}

} // namespace

// The parent's record of one child, holding the parent's ends of its three pipes. A pid of -1
// marks a slot without a process, which run() may fill again.
struct WorkerPool::Worker {
    pid_t pid = -1;
    int commands = -1;
    int results = -1;
    int errors = -1;
    std::string resultBuffer;
    std::string errorTail;
    size_t current = noPiece;
    Clock::time_point started;
    // Results received since the fork; run() retires the worker when this reaches the limit at
    // which the child's own loop ends.
    size_t completed = 0;

    bool isAlive() const { return pid > 0; }
    bool isBusy() const { return current != noPiece; }
};

WorkerPool::WorkerPool(const WorkerPoolOptions& options, std::function<void()> start, std::function<WorkResult(size_t)> work)
    : m_options(options)
    , m_start(std::move(start))
    , m_work(std::move(work))
{
    // With no workers run() would find nobody busy and end at once, and with no pieces per worker
    // a child would exit before reading a command.
    if (!m_options.workers)
        m_options.workers = 1;
    if (!m_options.piecesPerWorker)
        m_options.piecesPerWorker = 1;
}

// AddressSanitizer reserves terabytes of address space for its shadow memory
// at start-up and cannot run under an address-space limit.
#if defined(__SANITIZE_ADDRESS__)
static constexpr bool addressSpaceLimitWorks = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
static constexpr bool addressSpaceLimitWorks = false;
#else
static constexpr bool addressSpaceLimitWorks = true;
#endif
#else
static constexpr bool addressSpaceLimitWorks = true;
#endif

// Runs in the child and does not return, so spawn()'s parent half is never executed there.
void WorkerPool::workerMain(int commands, int results)
{
    if (m_options.memoryLimitMiB && addressSpaceLimitWorks) {
        rlimit limit;
        // Converts MiB to bytes: 512 << 20 is 536870912. Set before m_start() so that the limit
        // covers what the start-up allocates too.
        limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(m_options.memoryLimitMiB) << 20;
        setrlimit(RLIMIT_AS, &limit);
    }
    int devNull = open("/dev/null", O_WRONLY);
    // Results travel through their own pipe, so whatever a test prints to standard output can be
    // thrown away.
    if (devNull >= 0) {
        dup2(devNull, STDOUT_FILENO);
        close(devNull);
    }
    m_start();
    for (size_t done = 0; done < m_options.piecesPerWorker; done++) {
        uint64_t piece;
        if (!readAll(commands, &piece, sizeof(piece)))
            break;
        WorkResult result = m_work(static_cast<size_t>(piece));
        fflush(stdout);
        std::string line = (result.passed ? "P " : "F ") + oneLine(result.detail) + "\n";
        if (!writeAll(results, line.data(), line.size()))
            break;
    }
    // Leaves without running exit handlers or static destructors, which were copied from the
    // parent by the fork.
    _exit(0);
}

bool WorkerPool::spawn(Worker& worker, std::vector<Worker>& all)
{
    int commandPipe[2], resultPipe[2], errorPipe[2];
    if (pipe(commandPipe))
        return false;
    if (pipe(resultPipe)) {
        close(commandPipe[0]);
        close(commandPipe[1]);
        return false;
    }
    if (pipe(errorPipe)) {
        close(commandPipe[0]);
        close(commandPipe[1]);
        close(resultPipe[0]);
        close(resultPipe[1]);
        return false;
    }
    // Text still in the stdio buffers would be copied by the fork and could be written twice.
    fflush(stdout);
    fflush(stderr);
    pid_t pid = fork();
    if (pid < 0) {
        for (int fd : { commandPipe[0], commandPipe[1], resultPipe[0], resultPipe[1], errorPipe[0], errorPipe[1] })
            close(fd);
        return false;
    }
    if (!pid) {
        // The other workers' pipes stay with the parent alone.
        for (Worker& other : all) {
            // If this child kept a copy of another worker's command pipe, that worker would not
            // see end of file when the parent closes it.
            closeIfOpen(other.commands);
            closeIfOpen(other.results);
            closeIfOpen(other.errors);
        }
        close(commandPipe[1]);
        close(resultPipe[0]);
        close(errorPipe[0]);
        dup2(errorPipe[1], STDERR_FILENO);
        close(errorPipe[1]);
        workerMain(commandPipe[0], resultPipe[1]);
    }
    // The parent must give up the child's ends: while it held a write end itself, a dead worker
    // would never show as end of file.
    close(commandPipe[0]);
    close(resultPipe[1]);
    close(errorPipe[1]);
    // Clears the buffers and the count left by the slot's previous process.
    worker = Worker();
    worker.pid = pid;
    worker.commands = commandPipe[1];
    worker.results = resultPipe[0];
    worker.errors = errorPipe[0];
    return true;
}

void WorkerPool::run(const std::vector<size_t>& pieces, const std::function<void(size_t, const WorkResult&)>& report)
{
    // Writing to a dead worker then fails in writeAll instead of ending the parent by a signal.
    signal(SIGPIPE, SIG_IGN);
    std::deque<size_t> pending(pieces.begin(), pieces.end());
    // Pieces whose worker could not take them are given one more try.
    std::vector<size_t> retried;
    std::vector<Worker> workers(m_options.workers);
    auto timeout = std::chrono::duration<double>(m_options.timeoutSeconds);

    // Closes the pipes before waiting, so that a worker blocked on its next command reads end of
    // file and exits. Without `kill`, the caller must know that the child is idle or already
    // ending, or waitpid blocks. Answers the wait status.
    auto retire = [](Worker& worker, bool kill) -> int {
        closeIfOpen(worker.commands);
        closeIfOpen(worker.results);
        closeIfOpen(worker.errors);
        int status = 0;
        if (worker.pid > 0) {
            if (kill)
                ::kill(worker.pid, SIGKILL);
            while (waitpid(worker.pid, &status, 0) < 0 && errno == EINTR) { }
        }
        worker.pid = -1;
        worker.current = noPiece;
        return status;
    };
    auto lastErrorLine = [](const std::string& tail) {
        std::string text = tail;
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
            text.pop_back();
        size_t lineStart = text.rfind('\n');
        return lineStart == std::string::npos ? text : text.substr(lineStart + 1);
    };

    for (;;) {
        // Hand pending pieces to idle workers, starting workers as needed.
        for (Worker& worker : workers) {
            if (pending.empty())
                break;
            if (worker.isBusy())
                continue;
            if (!worker.isAlive() && !spawn(worker, workers)) {
                perror("kestrone-test262: cannot start a worker");
                exit(2);
            }
            size_t piece = pending.front();
            pending.pop_front();
            uint64_t word = piece;
            // Keeps a crash report from quoting what an earlier piece wrote.
            worker.errorTail.clear();
            if (!writeAll(worker.commands, &word, sizeof(word))) {
                retire(worker, true);
                if (std::find(retried.begin(), retried.end(), piece) == retried.end()) {
                    retried.push_back(piece);
                    pending.push_front(piece);
                } else {
                    report(piece, { false, "the worker could not take the test" });
                }
                continue;
            }
            worker.current = piece;
            worker.started = Clock::now();
        }

        bool anyBusy = false;
        Clock::time_point deadline = Clock::time_point::max();
        std::vector<pollfd> fds;
        // owners[i] describes fds[i]: the worker's index, and true for its result pipe or false
        // for its error pipe. Both vectors must grow together.
        std::vector<std::pair<size_t, bool>> owners;
        for (size_t index = 0; index < workers.size(); index++) {
            Worker& worker = workers[index];
            if (!worker.isBusy())
                continue;
            anyBusy = true;
            auto end = worker.started + std::chrono::duration_cast<Clock::duration>(timeout);
            if (end < deadline)
                deadline = end;
            fds.push_back({ worker.results, POLLIN, 0 });
            owners.emplace_back(index, true);
            // An error pipe that reached its end is left out, as its hang-up would wake every poll
            // at once.
            if (worker.errors >= 0) {
                fds.push_back({ worker.errors, POLLIN, 0 });
                owners.emplace_back(index, false);
            }
        }
        if (!anyBusy)
            break;
        auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        // The cast above rounds down, so 0.4 ms left would become 0 and poll would spin; hence the
        // added millisecond. A deadline 5 ms past gives 0, and no wait exceeds a second.
        int ready = poll(fds.data(), fds.size(), static_cast<int>(std::max<long long>(0, std::min<long long>(wait + 1, 1000))));
        if (ready < 0 && errno != EINTR) {
            perror("kestrone-test262: poll");
            exit(2);
        }
        for (size_t index = 0; ready > 0 && index < fds.size(); index++) {
            if (!fds[index].revents)
                continue;
            Worker& worker = workers[owners[index].first];
            char buffer[4096];
            if (!owners[index].second) {
                ssize_t got = read(worker.errors, buffer, sizeof(buffer));
                // Also taken when the worker's result entry, handled just before, retired it:
                // `errors` is then -1, the read fails and there is nothing left to close.
                if (got <= 0) {
                    closeIfOpen(worker.errors);
                    continue;
                }
                worker.errorTail.append(buffer, static_cast<size_t>(got));
                if (worker.errorTail.size() > errorTailLength)
                    worker.errorTail.erase(0, worker.errorTail.size() - errorTailLength);
                continue;
            }
            if (!worker.isBusy())
                continue;
            ssize_t got = read(worker.results, buffer, sizeof(buffer));
            if (got > 0) {
                worker.resultBuffer.append(buffer, static_cast<size_t>(got));
                size_t lineEnd = worker.resultBuffer.find('\n');
                // A read may bring only part of a line; the worker stays busy until the rest
                // arrives.
                if (lineEnd == std::string::npos)
                    continue;
                std::string line = worker.resultBuffer.substr(0, lineEnd);
                worker.resultBuffer.erase(0, lineEnd + 1);
                size_t piece = worker.current;
                worker.current = noPiece;
                if (++worker.completed >= m_options.piecesPerWorker)
                    retire(worker, false);
                // "F no match" becomes a failure with the detail "no match"; "P " has only its two
                // prefix characters and gives an empty detail.
                report(piece, { !line.empty() && line[0] == 'P', line.size() > 2 ? line.substr(2) : std::string() });
                continue;
            }
            // The worker died during its piece: drain what it said last.
            if (worker.errors >= 0) {
                ssize_t more;
                while ((more = read(worker.errors, buffer, sizeof(buffer))) > 0)
                    worker.errorTail.append(buffer, static_cast<size_t>(more));
            }
            // Copied before retire(), which resets `current`.
            size_t piece = worker.current;
            std::string said = lastErrorLine(worker.errorTail);
            // The result pipe is at its end, so the child is ending by itself; a kill here could
            // replace its own status with SIGKILL.
            int status = retire(worker, false);
            std::string detail = WIFSIGNALED(status) ? "crashed (signal " + std::to_string(WTERMSIG(status)) + ")"
                                                     : "worker exited (status " + std::to_string(WEXITSTATUS(status)) + ")";
            // For a test that calls abortForTest this gives "crashed (signal 6): abortForTest
            // called" on Linux.
            if (!said.empty())
                detail += ": " + said;
            report(piece, { false, detail });
        }
        // Timeouts are checked after the pipes, so a worker whose result was read in this pass is
        // idle by now and is not reported as late.
        Clock::time_point now = Clock::now();
        for (Worker& worker : workers) {
            if (worker.isBusy() && now - worker.started >= timeout) {
                size_t piece = worker.current;
                // A worker still inside its piece would not notice the closed pipe, so it has to
                // be killed before waiting.
                retire(worker, true);
                char seconds[32];
                snprintf(seconds, sizeof(seconds), "%g", m_options.timeoutSeconds);
                report(piece, { false, std::string("timed out after ") + seconds + " s" });
            }
        }
    }
    // These workers are idle and wait for a command; closing their pipes ends them, and waiting
    // for each leaves no zombie behind.
    for (Worker& worker : workers) {
        if (worker.isAlive())
            retire(worker, false);
    }
}

} // namespace KestroneTest262
