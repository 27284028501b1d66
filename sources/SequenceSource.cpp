#include "sources/SequenceSource.h"

#include <chrono>
#include <cstdio>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "sources/ImageDecoding.h"
#include "sources/ImageSequence.h"
#include "sources/PictureTexture.h"
#include "sources/SourceWorkers.h"

namespace {
// Frames decoded ahead of the one on screen.
constexpr int kRingSlots = 4;
}  // namespace

struct SequenceJob {
    std::mutex lock;
    std::condition_variable wake;
    std::condition_variable decoded;  // a slot became ready, or the list is made
    bool alive = true;
    bool eightBit = false;
    std::string firstPath;
    // Filled once by the thread before `listed` is set.
    SequenceFiles files;
    bool listed = false;
    int wanted = 0;  // the frame the clock shows now; the thread decodes from there on
    struct Slot {
        int frame = -1;  // which frame it holds; -1 for none
        bool ready = false;
        DecodedImage image;  // its pixel buffer is reused frame after frame
    };
    Slot slots[kRingSlots];
    std::string fileBuffer;
};

namespace {
// The slot to decode into next and the frame for it, or false when the ring
// already holds the frames ahead of `wanted`.
bool NextWork(SequenceJob& job, int* slot, int* frame) {
    const int count = static_cast<int>(job.files.numbers.size());
    for (int ahead = 0; ahead < kRingSlots && ahead < count; ++ahead) {
        const int f = (job.wanted + ahead) % count;
        bool held = false;
        for (const SequenceJob::Slot& s : job.slots) held = held || s.frame == f;
        if (held) continue;
        // A slot holding none of the frames ahead is free to take.
        for (int s = 0; s < kRingSlots; ++s) {
            const int held_frame = job.slots[s].frame;
            bool needed = false;
            for (int a = 0; a < kRingSlots && a < count; ++a) needed = needed || held_frame == (job.wanted + a) % count;
            if (held_frame < 0 || !needed) {
                *slot = s;
                *frame = f;
                return true;
            }
        }
    }
    return false;
}

void Work(std::shared_ptr<SequenceJob> job) {
    SequenceFiles files = FindSequence(job->firstPath);
    std::unique_lock<std::mutex> guard(job->lock);
    job->files = files;
    job->listed = true;
    job->decoded.notify_all();
    while (job->alive) {
        int slot = 0, frame = 0;
        if (job->files.numbers.empty() || !NextWork(*job, &slot, &frame)) {
            job->wake.wait(guard);
            continue;
        }
        SequenceJob::Slot& s = job->slots[slot];
        s.frame = frame;
        s.ready = false;
        const std::string path = job->files.PathOf(job->files.numbers[static_cast<std::size_t>(frame)]);
        // Decoded without the lock, into the slot's own buffer; nobody reads
        // a slot that is not ready.
        guard.unlock();
        DecodeImageFileInto(path, job->eightBit, &job->fileBuffer, &s.image);
        guard.lock();
        if (s.frame == frame) s.ready = true;
        job->decoded.notify_all();
    }
}
}  // namespace

SequenceSource::SequenceSource(const std::string& anyFrame, double rate, double offsetSeconds, bool eightBit)
    : job_(std::make_shared<SequenceJob>()), rate_(rate), offset_(offsetSeconds) {
    job_->firstPath = anyFrame;
    job_->eightBit = eightBit;
    std::shared_ptr<SequenceJob> job = job_;
    worker_ = std::thread([job] { Work(job); });
}

SequenceSource::~SequenceSource() {
    {
        std::lock_guard<std::mutex> guard(job_->lock);
        job_->alive = false;
    }
    job_->wake.notify_one();
    RetireSourceWorker(std::move(worker_));
}

void SequenceSource::Upload(ID3D11Device* device, ID3D11DeviceContext* context, int slot) {
    const DecodedImage& image = job_->slots[slot].image;
    if (!image.ok()) return;
    if (!texture() || image.width != width_ || image.height != height_ || image.halfFloat != halfFloat_) {
        // The first frame sets the size; a frame of another size makes the texture anew.
        const D3D11_TEXTURE2D_DESC desc = PictureTextureDesc(image.width, image.height, image.halfFloat, false);
        ID3D11Texture2D* texture = nullptr;
        ID3D11ShaderResourceView* view = nullptr;
        if (FAILED(device->CreateTexture2D(&desc, nullptr, &texture)) ||
            FAILED(device->CreateShaderResourceView(texture, nullptr, &view))) {
            if (texture) texture->Release();
            return;
        }
        Replace(texture, view);
        width_ = image.width;
        height_ = image.height;
        halfFloat_ = image.halfFloat;
    }
    context->UpdateSubresource(texture(), 0, nullptr, image.pixels.data(),
                               static_cast<UINT>(image.width) * (image.halfFloat ? 8 : 4), 0);
    Touched();
}

void SequenceSource::Update(ID3D11Device* device, ID3D11DeviceContext* context, double time) {
    std::unique_lock<std::mutex> guard(job_->lock);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(frameWaitSeconds);
    if (frameWaitSeconds > 0.0)
        job_->decoded.wait_until(guard, deadline, [this] { return job_->listed; });
    if (!job_->listed) return;
    const int count = static_cast<int>(job_->files.numbers.size());
    if (count == 0) {
        if (problem().empty()) SetProblem(job_->firstPath + " is not part of a numbered sequence (name_0001.png)");
        return;
    }
    const int wanted = SequenceFrameAt(time, rate_, offset_, count);
    if (wanted != job_->wanted) {
        job_->wanted = wanted;
        job_->wake.notify_one();
    }
    if (wanted == shown_) return;
    // An offline render waits (within its limit) for exactly this frame.
    if (frameWaitSeconds > 0.0)
        job_->decoded.wait_until(guard, deadline, [this, wanted] {
            for (const SequenceJob::Slot& slot : job_->slots)
                if (slot.frame == wanted && slot.ready) return true;
            return false;
        });
    for (int s = 0; s < kRingSlots; ++s) {
        const SequenceJob::Slot& slot = job_->slots[s];
        if (slot.frame != wanted || !slot.ready) continue;
        if (slot.image.ok()) {
            Upload(device, context, s);
            shown_ = wanted;
            return;
        }
        break;  // a frame that cannot be read counts as missing
    }
    // Not there in time: the last good frame stays, and the wait is counted once.
    if (counted_ != wanted) {
        counted_ = wanted;
        ++late_;
    }
    if (late_ != saidLate_) {
        saidLate_ = late_;
        char text[160];
        CountLine(late_, 0, text, sizeof text);
        SetCountsText(text);
    }
}

bool SequenceSource::CountLine(int late, int, char* text, std::size_t size) const {
    std::snprintf(text, size, "%d %s late or missing; the last good one stayed", late, late == 1 ? "frame was" : "frames were");
    return true;
}
