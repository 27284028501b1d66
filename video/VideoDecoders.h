// The two decoders behind MakeVideoDecoder.
#pragma once

#include <memory>
#include <string>

#include "video/VideoDecoder.h"

std::unique_ptr<VideoDecoder> MakeHapMovieDecoder();
std::unique_ptr<VideoDecoder> MakeMediaFoundationDecoder();
// Whether the file is a QuickTime movie whose video track is HAP.
bool IsHapMovie(const std::string& path);
