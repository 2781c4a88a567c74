#pragma once
// One background thread that runs queued jobs one at a time, so the UI never
// waits for slow work (decoding, copying, spectra). Jobs and their outputs
// travel through mutex-guarded queues that the UI polls once per frame; the
// thread is joined when the worker goes, never detached.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <stop_token>
#include <thread>
#include <utility>
#include <vector>

namespace velmora {

template <class Job, class Output>
class JobWorker {
public:
    // `run` works one job on the worker's thread; the stop token tells a long
    // job that the worker is going away.
    using Run = std::function<Output(Job&, std::stop_token)>;

    explicit JobWorker(Run run) : run_(std::move(run)), thread_([this](std::stop_token stop) { loop(stop); }) {}
    // The job under way finishes (told to stop), the waiting ones are
    // dropped, and the thread is joined before anything it uses goes away.
    ~JobWorker() = default;
    JobWorker(const JobWorker&) = delete;
    JobWorker& operator=(const JobWorker&) = delete;

    // Queues the job behind those already waiting; never blocks for long.
    void submit(Job job) {
        {
            std::lock_guard lock(mutex_);
            jobs_.push_back(std::move(job));
        }
        wake_.notify_one();
    }

    // The outputs finished so far, in the order their jobs were submitted;
    // never waits for one.
    std::vector<Output> take_results() {
        std::lock_guard lock(mutex_);
        return std::exchange(results_, {});
    }

private:
    void loop(std::stop_token stop) {
        for (;;) {
            Job job;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, stop, [&] { return !jobs_.empty(); });
                // A stop leaves the waiting jobs unstarted, even when there are some.
                if (stop.stop_requested()) return;
                job = std::move(jobs_.front());
                jobs_.pop_front();
            }
            // The job runs without the lock, so the UI's calls never wait for it.
            Output output = run_(job, stop);
            std::lock_guard lock(mutex_);
            results_.push_back(std::move(output));
        }
    }

    Run run_;
    std::mutex mutex_;
    std::condition_variable_any wake_;
    std::deque<Job> jobs_;
    std::vector<Output> results_;
    // Last, so it is joined (its destructor asks it to stop first) while the
    // queues above still exist.
    std::jthread thread_;
};

}  // namespace velmora
