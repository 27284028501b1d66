#include "sources/FileSource.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "sources/ImageDecoding.h"
#include "sources/PictureTexture.h"
#include "sources/SourceWorkers.h"

struct FileDecodeJob {
    std::string path;
    bool eightBit = false;
    int fitWidth = 0, fitHeight = 0;
    DecodedImage image;
    std::atomic<bool> done{false};
    // What an offline render waits on: it must show the picture, not the test colour.
    std::mutex lock;
    std::condition_variable decoded;
};

namespace {
// Nearest-neighbour scaling: the fit is for trying a block at its output
// size, and it keeps every value the file had.
void Scale(DecodedImage* image, int width, int height) {
    const std::size_t pixel = image->halfFloat ? 8 : 4;
    std::vector<std::uint8_t> scaled(static_cast<std::size_t>(width) * height * pixel);
    for (int y = 0; y < height; ++y) {
        // Rounds down, so the source row stays below the old height: stretching 2 rows to 4 reads
        // rows 0, 0, 1, 1.
        const int sy = static_cast<int>(static_cast<long long>(y) * image->height / height);
        for (int x = 0; x < width; ++x) {
            const int sx = static_cast<int>(static_cast<long long>(x) * image->width / width);
            std::memcpy(&scaled[(static_cast<std::size_t>(y) * width + x) * pixel],
                        &image->pixels[(static_cast<std::size_t>(sy) * image->width + sx) * pixel], pixel);
        }
    }
    image->pixels.swap(scaled);
    image->width = width;
    image->height = height;
}

void Decode(const std::shared_ptr<FileDecodeJob>& job) {
    job->image = DecodeImageFile(job->path, job->eightBit);
    if (job->image.ok() && job->fitWidth > 0 && job->fitHeight > 0 &&
        (job->fitWidth != job->image.width || job->fitHeight != job->image.height))
        Scale(&job->image, job->fitWidth, job->fitHeight);
    {
        std::lock_guard<std::mutex> hold(job->lock);
        job->done.store(true, std::memory_order_release);
    }
    job->decoded.notify_all();
}
}  // namespace

FileSource::FileSource(const std::string& path, bool eightBit, int fitWidth, int fitHeight)
    : job_(std::make_shared<FileDecodeJob>()) {
    job_->path = path;
    job_->eightBit = eightBit;
    job_->fitWidth = fitWidth;
    job_->fitHeight = fitHeight;
    SetProblem("");
    std::shared_ptr<FileDecodeJob> job = job_;
    worker_ = std::thread([job] { Decode(job); });
}

// A decode under way cannot be stopped; it ends on the joiner's watch.
FileSource::~FileSource() { RetireSourceWorker(std::move(worker_)); }

void FileSource::Update(ID3D11Device* device, ID3D11DeviceContext*, double) {
    if (taken_) return;
    // Live frames never wait; an offline render waits (within its limit) for the decoded picture.
    if (frameWaitSeconds > 0.0 && !job_->done.load(std::memory_order_acquire)) {
        std::unique_lock<std::mutex> hold(job_->lock);
        job_->decoded.wait_for(hold, std::chrono::duration<double>(frameWaitSeconds),
                               [this] { return job_->done.load(std::memory_order_acquire); });
    }
    if (!job_->done.load(std::memory_order_acquire)) return;
    taken_ = true;
    DecodedImage& image = job_->image;
    if (!image.ok()) {
        SetProblem(image.problem);
        return;
    }
    ID3D11Texture2D* texture = nullptr;
    ID3D11ShaderResourceView* view = nullptr;
    std::string problem;
    if (MakePictureTexture(device, image, &texture, &view, &problem))
        Replace(texture, view);
    else
        SetProblem(problem + " for " + job_->path);
    // The pixels live on in the texture alone.
    std::vector<std::uint8_t>().swap(image.pixels);
}
