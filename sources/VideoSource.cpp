#include "sources/VideoSource.h"

#include <chrono>
#include <cstdio>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "sources/SourceWorkers.h"
#include "video/VideoDecoder.h"

namespace {
// The wanted frame and up to three after it.
constexpr int kRingSlots = 4;
}  // namespace

// Held by a shared_ptr on both sides, so it lives until the later of the source and the worker is
// done. `path` and `loop` are set before the thread starts and not changed afterwards, so the
// worker can read `path` without the lock.
struct VideoJob {
    std::mutex lock;
    std::condition_variable wake;     // the frame thread wants another frame, or the source ends
    std::condition_variable decoded;  // a slot became ready, or the file was opened (or not)
    bool alive = true;
    std::string path;
    bool opened = false;
    std::string openProblem;
    VideoInfo info;
    // Starts at 0, so the worker fills the ring from the first frame before an Update has asked
    // for one.
    std::size_t wanted = 0;
    bool loop = true;
    struct Slot {
        // -1 equals no frame number, so an unused slot counts as free.
        long long frame = -1;
        bool ready = false;
        bool failed = false;
        std::string problem;
        VideoPicture picture;  // its buffers are reused frame after frame
    };
    Slot slots[kRingSlots];
};

namespace {
// The slot to decode into next and the frame for it, or false when the ring
// already holds the frames from `wanted` on.
bool NextWork(VideoJob& job, int* slot, long long* frame) {
    const long long count = static_cast<long long>(job.info.starts.size());
    // The frames the ring should hold, nearest first.
    long long needed[kRingSlots];
    int n = 0;
    // Stopping at `count` keeps a short looping video from listing a frame twice. With 10 frames
    // and `wanted` 8, looping gives 8, 9, 0, 1; without looping the list is 8, 9.
    for (int ahead = 0; ahead < kRingSlots && ahead < count; ++ahead) {
        long long f = static_cast<long long>(job.wanted) + ahead;
        if (f >= count) {
            if (!job.loop) break;
            f %= count;
        }
        needed[n++] = f;
    }
    auto holds = [&](int s) {
        for (int i = 0; i < n; ++i)
            if (job.slots[s].frame == needed[i]) return true;
        return false;
    };
    // The first missing frame wins, so the one due soonest is decoded first. A slot whose decode
    // failed still holds its frame number, so that frame is not tried again while it stays in the
    // ring.
    for (int i = 0; i < n; ++i) {
        bool held = false;
        for (int s = 0; s < kRingSlots; ++s) held |= job.slots[s].frame == needed[i];
        if (held) continue;
        for (int s = 0; s < kRingSlots; ++s)
            if (!holds(s)) {
                *slot = s;
                *frame = needed[i];
                return true;
            }
        return false;
    }
    return false;
}

void Work(std::shared_ptr<VideoJob> job) {
    std::unique_ptr<VideoDecoder> decoder = MakeVideoDecoder(job->path);
    VideoInfo info;
    std::string problem;
    // Opened before the lock is taken, so an Update in the meantime is not blocked by a slow file.
    const bool opened = decoder->Open(job->path, &info, &problem);
    std::unique_lock<std::mutex> guard(job->lock);
    job->info = info;
    job->opened = opened;
    // A failed open must leave some text here: Update tells a failure from a file still being
    // opened by this string alone.
    job->openProblem = opened ? std::string() : problem.empty() ? std::string("the file cannot be read") : problem;
    job->decoded.notify_all();
    if (!opened) return;
    while (job->alive) {
        int slot = 0;
        long long frame = 0;
        if (!NextWork(*job, &slot, &frame)) {
            // The lock is held from the checks above until the wait begins, and `wanted` and
            // `alive` change only under it, so no notification is missed. A wake without cause
            // just repeats the checks.
            job->wake.wait(guard);
            continue;
        }
        VideoJob::Slot& s = job->slots[slot];
        s.frame = frame;
        s.ready = false;
        // Decoded without the lock into the slot's own buffers; nobody reads a slot that is not ready.
        guard.unlock();
        std::string why;
        const bool ok = decoder->Decode(static_cast<std::size_t>(frame), &s.picture, &why);
        guard.lock();
        if (s.frame == frame) {
            // Set after a failure too, so a waiting Update stops waiting and reports the problem.
            s.ready = true;
            s.failed = !ok;
            s.problem = why;
        }
        job->decoded.notify_all();
    }
}
}  // namespace

VideoSource::VideoSource(const std::string& path, double speed, double offsetSeconds, bool loop, int fitWidth,
                         int fitHeight)
    : job_(std::make_shared<VideoJob>()), speed_(speed), offset_(offsetSeconds), loop_(loop), fitWidth_(fitWidth),
      fitHeight_(fitHeight) {
    job_->path = path;
    job_->loop = loop;
    // No file chosen yet: nothing to open, and nothing wrong to say.
    if (path.empty()) return;
    std::shared_ptr<VideoJob> job = job_;
    worker_ = std::thread([job] { Work(job); });
}

VideoSource::~VideoSource() {
    {
        std::lock_guard<std::mutex> guard(job_->lock);
        job_->alive = false;
    }
    job_->wake.notify_one();
    RetireSourceWorker(std::move(worker_));
}

bool VideoSource::Show(ID3D11Device* device, ID3D11DeviceContext* context, int slot) {
    const VideoPicture& picture = job_->slots[slot].picture;
    const unsigned w = fitWidth_ > 0 ? unsigned(fitWidth_) : picture.width;
    const unsigned h = fitHeight_ > 0 ? unsigned(fitHeight_) : picture.height;
    if (!targets_.Prepare(device, w, h, DXGI_FORMAT_R8G8B8A8_UNORM)) {
        SetProblem("the device would not make a " + std::to_string(w) + " x " + std::to_string(h) + " texture");
        return false;
    }
    std::string why;
    if (!converter_.Draw(device, context, picture, targets_.Next(), w, h, &why)) {
        SetProblem(why);
        return false;
    }
    ID3D11Texture2D* texture = nullptr;
    ID3D11ShaderResourceView* view = nullptr;
    targets_.Hand(&texture, &view);
    Replace(texture, view);
    return true;
}

bool VideoSource::CountLine(int late, int dropped, char* text, std::size_t size) const {
    std::snprintf(text, size, "%d late and %d dropped frames; a late frame leaves the last one on screen", late, dropped);
    return true;
}

void VideoSource::SayCounts() {
    if (late_ + dropped_ == 0 || late_ + dropped_ == said_) return;
    said_ = late_ + dropped_;
    char text[160];
    CountLine(late_, dropped_, text, sizeof text);
    SetCountsText(text);
}

void VideoSource::Update(ID3D11Device* device, ID3D11DeviceContext* context, double time) {
    if (job_->path.empty()) return;  // set once, before any worker: read without the lock
    std::unique_lock<std::mutex> guard(job_->lock);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(frameWaitSeconds);
    if (frameWaitSeconds > 0.0)
        job_->decoded.wait_until(guard, deadline, [this] { return job_->opened || !job_->openProblem.empty(); });
    if (!job_->openProblem.empty()) {
        if (problem() != job_->openProblem) SetProblem(job_->openProblem);
        return;
    }
    if (!job_->opened) return;
    if (description_.empty()) {
        const VideoInfo& info = job_->info;
        description_ = info.codec + ", " + std::to_string(info.width) + " x " + std::to_string(info.height) + ", " +
                       std::to_string(info.starts.size()) + " frames";
    }
    const std::size_t wanted = VideoFrameAt(job_->info, time, speed_, offset_, loop_);
    if (wanted != job_->wanted) {
        job_->wanted = wanted;
        job_->wake.notify_one();
    }
    if (static_cast<long long>(wanted) == shown_) return;
    auto readySlot = [this, wanted] {
        for (int s = 0; s < kRingSlots; ++s)
            if (job_->slots[s].frame == static_cast<long long>(wanted) && job_->slots[s].ready) return s;
        return -1;
    };
    // An offline render waits (within its limit) for exactly this frame.
    if (frameWaitSeconds > 0.0) job_->decoded.wait_until(guard, deadline, [&] { return readySlot() >= 0; });
    const int slot = readySlot();
    if (slot >= 0 && job_->slots[slot].failed) {
        SetProblem(job_->slots[slot].problem);
        shown_ = static_cast<long long>(wanted);  // said once; the next frame tries its own
        return;
    }
    if (slot >= 0) {
        // Frames passed over while playing forward at up to normal speed were dropped.
        if (shown_ >= 0 && static_cast<long long>(wanted) > shown_ + 1 && speed_ > 0 && speed_ <= 1.0 && frameWaitSeconds == 0.0)
            dropped_ += static_cast<int>(static_cast<long long>(wanted) - shown_ - 1);
        if (Show(device, context, slot)) shown_ = static_cast<long long>(wanted);
        SayCounts();
        return;
    }
    // Before the first frame is there nothing is late yet.
    if (shown_ >= 0 && counted_ != static_cast<long long>(wanted)) {
        counted_ = static_cast<long long>(wanted);
        ++late_;
    }
    SayCounts();
}
