/*
 * Keeps one entry per image property and brings its source in line with its settings once a frame.
 * Callers change `settings` through For or Find; Apply compares them with `made`, remakes the
 * source where they differ, then updates it and its thumbnail. After ForgetDevice the next Apply
 * makes the sources again.
 */
#include "sources/ImageInputs.h"

#include "platform/SteadyClock.h"
#include "sources/ImageSourceKinds.h"

ImageInput& ImageInputs::For(const std::string& propertyId) {
    if (ImageInput* input = Find(propertyId)) return *input;
    // Each input has its own allocation, so references handed out earlier stay valid when the
    // vector grows.
    inputs_.emplace_back(new ImageInput());
    inputs_.back()->propertyId = propertyId;
    return *inputs_.back();
}

ImageInput* ImageInputs::Find(const std::string& propertyId) {
    for (const std::unique_ptr<ImageInput>& input : inputs_)
        if (input->propertyId == propertyId) return input.get();
    return nullptr;
}

const ImageInput* ImageInputs::Find(const std::string& propertyId) const {
    return const_cast<ImageInputs*>(this)->Find(propertyId);
}

void ImageInputs::Apply(ID3D11Device* device, ID3D11DeviceContext* context, double time, int outputWidth,
                        int outputHeight, double frameWaitSeconds, std::uint64_t frame) {
    const double now = SteadySeconds();
    for (const std::unique_ptr<ImageInput>& input : inputs_) {
        const ImageSourceSettings& s = input->settings;
        const bool followsOutput = KindEntry(s.kind).followsOutput(s);
        const bool sizeMoved = followsOutput && (outputWidth != input->madeWidth || outputHeight != input->madeHeight);
        // The last test catches a source dropped by ForgetDevice, whose `made` still equals its
        // settings. The test colour is left out because having no source is its normal state.
        if (s != input->made || sizeMoved || (!input->source && s.kind != ImageSourceKind::TestColour)) {
            input->source = MakeImageSource(s, outputWidth, outputHeight);
            input->made = s;
            input->madeWidth = outputWidth;
            input->madeHeight = outputHeight;
        }
        if (input->source && device) {
            // Both are set before Update, which may read them.
            input->source->frameWaitSeconds = frameWaitSeconds;
            input->source->frame = frame;
            input->source->Update(device, context, time);
            input->thumbnail.Update(device, context, *input->source, now);
        } else if (!input->source) {
            input->thumbnail.Release();
        }
    }
}

void ImageInputs::ForgetDevice() {
    for (const std::unique_ptr<ImageInput>& input : inputs_) {
        input->source.reset();
        input->thumbnail.Release();
    }
}
