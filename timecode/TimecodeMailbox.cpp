/*
 * Keeps the newest reading with its run, direction and rate, all under one lock. Post compares
 * each reading with the one before it, and Latest copies the whole out, so a reader sees fields
 * that belong together.
 */
#include "timecode/TimecodeMailbox.h"

#include <cmath>

void TimecodeMailbox::Post(const TimecodeReading& r) {
    std::lock_guard<std::mutex> hold(lock_);
    TimecodeLatest& l = latest_;
    int step = 0;
    if (l.number > 0 && l.reading.rate == r.rate &&
        std::fabs(r.at - l.reading.at) <= kRunGapFrames * FrameSeconds(r.rate)) {
        const std::int64_t day = FramesPerDay(r.rate);
        // At 25 a second, 23:59:59:24 to 00:00:00:00 gives -2159999; adding the day of 2160000
        // makes it 1.
        std::int64_t d = (FrameCount(r.label, r.rate) - FrameCount(l.reading.label, l.reading.rate)) % day;
        if (d > day / 2) d -= day;  // across midnight
        if (d < -day / 2) d += day;
        if (d == 1 || d == -1) step = static_cast<int>(d);
    }
    if (step != 0) {
        // A turn leaves two readings in the new direction: labels 5, 6, 7, 6 give runs 1, 2, 3, 2.
        l.run = step == l.direction || l.run <= 1 ? l.run + 1 : 2;
        l.direction = step;
    } else {
        l.run = 1;
        l.direction = 1;
    }
    l.reading = r;
    ++l.number;
    if (r.at - rateSince_ >= 1.0) {
        // The first window only sets the starting point, as there is no earlier time to measure
        // from.
        if (rateSince_ > 0.0) l.perSecond = static_cast<double>(l.number - rateFrom_) / (r.at - rateSince_);
        rateSince_ = r.at;
        rateFrom_ = l.number;
    }
}

void TimecodeMailbox::Drop(const char* reason) {
    std::lock_guard<std::mutex> hold(lock_);
    ++latest_.dropped;
    latest_.lastDropped = reason;
}

TimecodeLatest TimecodeMailbox::Latest() {
    std::lock_guard<std::mutex> hold(lock_);
    return latest_;
}

void TimecodeMailbox::Clear() {
    std::lock_guard<std::mutex> hold(lock_);
    latest_ = TimecodeLatest();
    rateSince_ = 0.0;
    rateFrom_ = 0;
}
