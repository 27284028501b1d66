// A still picture from a file, decoded on a thread of its own: the frame
// loop never waits for a file. Until the picture is there, or when it cannot
// be read, the input shows the test colour and `problem` says why.
#pragma once

#include <memory>
#include <thread>
#include <string>

#include "sources/ImageSource.h"

struct FileDecodeJob;

class FileSource : public ImageSource {
public:
    // With a fit size, the picture is scaled to it; else it keeps its own.
    FileSource(const std::string& path, bool eightBit, int fitWidth, int fitHeight);
    ~FileSource() override;
    void Update(ID3D11Device* device, ID3D11DeviceContext* context, double time) override;

private:
    // Shared with the decoding thread, which may outlive the source.
    std::shared_ptr<FileDecodeJob> job_;
    std::thread worker_;  // handed to the joiner when the source goes
    bool taken_ = false;
};
