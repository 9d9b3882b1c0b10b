#pragma once
// What a device transfer needs of the polling job: pause it for the length of
// the transfer. The job itself sits above both device generations; the device
// layers see only this.

class Tjob {
public:
    virtual ~Tjob() = default;
    // Pauses; returns when no round runs and none will start. Nests.
    virtual void Stop() = 0;
    virtual void Continue() = 0;
};

// Pauses the polling job for its own lifetime, so that every way out of a
// transfer continues the job again. Does nothing without a job.
class TjobPause {
public:
    explicit TjobPause(Tjob* job) : job(job) {
        if (job) job->Stop();
    }
    ~TjobPause() {
        if (job) job->Continue();
    }
    TjobPause(const TjobPause&) = delete;
    TjobPause& operator=(const TjobPause&) = delete;

private:
    Tjob* job;
};
