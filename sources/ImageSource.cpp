/*
 * Holds the texture and view a picture source hands out, and builds the concrete source for a
 * setting. A source creates a new pair and gives it to Replace, which takes over the references
 * and parks the previous pair until the next Replace or the destructor. Code that redraws the
 * current texture in place calls Touched itself to give it a new version.
 */
#include "sources/ImageSource.h"

#include <atomic>

#include "sources/FileSource.h"
#include "sources/InstanceOutputSource.h"
#include "sources/PatternSource.h"
#include "sources/SequenceSource.h"
#include "sources/VideoSource.h"

void ImageSource::Touched() {
    // The counter is shared by all sources, so two of them cannot hand out the same number.
    static std::atomic<std::uint64_t> pictures{0};
    version_ = ++pictures;
}

ImageSource::~ImageSource() {
    ReleaseRetired();
    if (view_) view_->Release();
    if (texture_) texture_->Release();
}

void ImageSource::ReleaseRetired() {
    if (retiredView_) retiredView_->Release();
    if (retiredTexture_) retiredTexture_->Release();
    retiredView_ = nullptr;
    retiredTexture_ = nullptr;
}

void ImageSource::Replace(ID3D11Texture2D* texture, ID3D11ShaderResourceView* view) {
    // Must come first, or the parked pointers would be overwritten unreleased: after A, B and C, C
    // is current, B parked and A released.
    ReleaseRetired();
    retiredTexture_ = texture_;
    retiredView_ = view_;
    texture_ = texture;
    view_ = view;
    Touched();
}

std::unique_ptr<ImageSource> MakeImageSource(const ImageSourceSettings& settings, int outputWidth, int outputHeight) {
    switch (settings.kind) {
        case ImageSourceKind::Pattern:
            // Each side falls back separately: 640 x 0 with a 1920 x 1080 output gives 640 x 1080.
            return std::unique_ptr<ImageSource>(new PatternSource(settings.pattern, settings.width > 0 ? settings.width : outputWidth,
                                                                  settings.height > 0 ? settings.height : outputHeight));
        case ImageSourceKind::File:
            return std::unique_ptr<ImageSource>(
                new FileSource(settings.path, settings.eightBit, settings.fit ? outputWidth : 0, settings.fit ? outputHeight : 0));
        case ImageSourceKind::Sequence:
            return std::unique_ptr<ImageSource>(
                new SequenceSource(settings.path, settings.rate, settings.offsetSeconds, settings.eightBit));
        case ImageSourceKind::Instance:
            return std::unique_ptr<ImageSource>(new InstanceOutputSource(settings.instanceSerial));
        case ImageSourceKind::Video:
            return std::unique_ptr<ImageSource>(new VideoSource(settings.path, settings.speed, settings.offsetSeconds,
                                                                settings.loop, settings.fit ? outputWidth : 0,
                                                                settings.fit ? outputHeight : 0));
        case ImageSourceKind::TestColour: break;
    }
    return nullptr;
}
