/*
 * Holds the current picture and the one before it, with one reference owned on each, and numbers
 * the pictures.
 */
#include "sources/ImageSource.h"

#include <atomic>

#include "sources/ImageSourceKinds.h"

const std::string& ImageSource::description() const {
    static const std::string none;
    return none;
}

void ImageSource::Touched() {
    // One atomic counter serves every source, so sources on different threads cannot get the same
    // number.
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

// Takes over the caller's references, so there is no AddRef here, unlike in Mirror.
void ImageSource::Replace(ID3D11Texture2D* texture, ID3D11ShaderResourceView* view) {
    ReleaseRetired();
    retiredTexture_ = texture_;
    retiredView_ = view_;
    texture_ = texture;
    view_ = view;
    Touched();
}

void ImageSource::Mirror(ID3D11Texture2D* texture, ID3D11ShaderResourceView* view, std::uint64_t version) {
    // References are added before anything is released, since the incoming texture may be the one
    // about to go.
    if (texture) texture->AddRef();
    if (view) view->AddRef();
    ReleaseRetired();
    retiredTexture_ = texture_;
    retiredView_ = view_;
    texture_ = texture;
    view_ = view;
    version_ = version;
}

bool ImageSource::CountLine(int, int, char*, std::size_t) const { return false; }

std::unique_ptr<ImageSource> MakeImageSource(const ImageSourceSettings& settings, int outputWidth, int outputHeight) {
    return KindEntry(settings.kind).make(settings, outputWidth, outputHeight);
}
