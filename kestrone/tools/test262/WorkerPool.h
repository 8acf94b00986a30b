// Runs numbered pieces of work in forked worker processes, so that work
// which aborts or never ends costs only its worker: a worker that dies
// reports its current piece as crashed (with the signal and the last line it
// wrote to standard error), one that takes longer than the time bound is
// killed and its piece reported as timed out, and a new worker takes over.
// Workers start from the parent's memory at fork time (the work list needs
// no copying) and end after a number of pieces, so every worker's heap
// stays small. Only the parent's thread may exist when the pool forks.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace KestroneTest262 {

struct WorkerPoolOptions {
    unsigned workers = 1;
    double timeoutSeconds = 10;
    size_t piecesPerWorker = 1000;
    // Address-space limit of a worker in MiB (0: none).
    size_t memoryLimitMiB = 0;
};

struct WorkResult {
    bool passed;
    std::string detail;
};

class WorkerPool {
public:
    // `start` runs once in every new worker before its first piece; `work`
    // runs a piece in a worker.
    WorkerPool(const WorkerPoolOptions& options, std::function<void()> start, std::function<WorkResult(size_t)> work);

    // Runs every piece and hands each result to `report` in the parent, in
    // the order they finish.
    void run(const std::vector<size_t>& pieces, const std::function<void(size_t, const WorkResult&)>& report);

private:
    struct Worker;

    bool spawn(Worker& worker, std::vector<Worker>& all);
    [[noreturn]] void workerMain(int commands, int results);

    WorkerPoolOptions m_options;
    std::function<void()> m_start;
    std::function<WorkResult(size_t)> m_work;
};

} // namespace KestroneTest262
