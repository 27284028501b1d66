// One picture source for one image input (a pattern, a file, a sequence,
// another instance, a video; ImageSourceKinds lists them), behind one face. A source gives the texture
// for a clock time at the start of each frame, may work ahead on a thread of
// its own but never makes the frame wait, and says what went wrong.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include <d3d11.h>

#include "sources/ImageSourceSettings.h"

class ImageSource {
public:
    virtual ~ImageSource();
    ImageSource() = default;
    ImageSource(const ImageSource&) = delete;
    ImageSource& operator=(const ImageSource&) = delete;

    // On the frame thread, before any instance renders: brings the texture
    // up to `time`. Allocates nothing once the source is made.
    virtual void Update(ID3D11Device* device, ID3D11DeviceContext* context, double time) = 0;
    // For a source that follows another instance: whether it follows the
    // one with this serial, and that instance's frame just after it rendered.
    virtual bool Follows(std::uint64_t) const { return false; }
    virtual void TakeOutput(ID3D11DeviceContext*, ID3D11Texture2D*) {}
    // How long Update may wait for the frame its time asks for: 0 live (the
    // frame loop never waits; a late frame is counted), seconds in an
    // offline render, which must show exactly that frame.
    double frameWaitSeconds = 0.0;
    // The host's frame this update belongs to (0: not known): inputs that
    // share a source bring it up to a frame's time once.
    std::uint64_t frame = 0;

    // Null until there is a picture (or when there is none: then `problem` says why).
    ID3D11Texture2D* texture() const { return texture_; }
    ID3D11ShaderResourceView* view() const { return view_; }
    const std::string& problem() const { return problem_; }
    // What the source reads, for the line under its thumbnail (a video's
    // codec, size and frames); empty when there is nothing more to say.
    virtual const std::string& description() const;
    // Changes with the pixels, and is never the same for two pictures of any
    // sources (0 before the first): the same number means the same pixels.
    std::uint64_t version() const { return version_; }
    // Frames the clock asked for that were not there in time (late), and
    // frames it passed over (dropped), since the source was made.
    virtual int lateFrames() const { return 0; }
    virtual int droppedFrames() const { return 0; }
    // The line that tells such counts, into `text`; false for a source that counts none.
    virtual bool CountLine(int late, int dropped, char* text, std::size_t size) const;
    // Whether problem() is that line rather than something wrong.
    bool ProblemIsCounts() const { return problemIsCounts_; }

protected:
    // Takes over a new texture and its view. The one handed out before stays
    // alive one more frame: a block keeps it until it is given the next.
    void Replace(ID3D11Texture2D* texture, ID3D11ShaderResourceView* view);
    void SetProblem(const std::string& problem) {
        problem_ = problem;
        problemIsCounts_ = false;
    }
    // The count line, without a temporary: the frame loop rewrites it into
    // room kept from the first time.
    void SetCountsText(const char* text) {
        problem_.reserve(160);
        problem_.assign(text);
        problemIsCounts_ = true;
    }
    void Touched();
    // Another source's picture, with its version: the same pixels keep their number.
    void Mirror(ID3D11Texture2D* texture, ID3D11ShaderResourceView* view, std::uint64_t version);

private:
    void ReleaseRetired();
    ID3D11Texture2D* texture_ = nullptr;
    ID3D11ShaderResourceView* view_ = nullptr;
    ID3D11Texture2D* retiredTexture_ = nullptr;
    ID3D11ShaderResourceView* retiredView_ = nullptr;
    std::string problem_;
    std::uint64_t version_ = 0;
    bool problemIsCounts_ = false;
};

// The source a setting asks for, at the instance's output size where the
// setting leaves the size to it; null for the test colour, which the host
// draws for every input alike.
std::unique_ptr<ImageSource> MakeImageSource(const ImageSourceSettings& settings, int outputWidth, int outputHeight);
