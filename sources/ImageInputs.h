// An instance's image inputs: which source feeds each image property. A
// property without an entry, or with the test colour, gets the host's test
// colour as it always has.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "sources/ImageSource.h"
#include "sources/Thumbnail.h"

struct ImageInput {
    std::string propertyId;
    ImageSourceSettings settings;
    // Made from `made` at `madeWidth` x `madeHeight`; remade when either changes.
    std::unique_ptr<ImageSource> source;
    ImageSourceSettings made;
    int madeWidth = 0;
    int madeHeight = 0;
    // What the instance window draws of the picture.
    Thumbnail thumbnail;
};

class ImageInputs {
public:
    // The input of a property, made (on the test colour) when it has none.
    ImageInput& For(const std::string& propertyId);
    const ImageInput* Find(const std::string& propertyId) const;
    ImageInput* Find(const std::string& propertyId);
    const std::vector<std::unique_ptr<ImageInput>>& All() const { return inputs_; }

    // At frame start: remakes the sources whose settings (or whose output
    // size, where it sets theirs) changed, and brings every source to `time`.
    // `frame` is the host's frame number (0: unknown, each source updates alone).
    void Apply(ID3D11Device* device, ID3D11DeviceContext* context, double time, int outputWidth, int outputHeight,
               double frameWaitSeconds = 0.0, std::uint64_t frame = 0);
    // The device is gone: every source goes with what it made, and is made
    // anew on the next device.
    void ForgetDevice();

private:
    std::vector<std::unique_ptr<ImageInput>> inputs_;
};
