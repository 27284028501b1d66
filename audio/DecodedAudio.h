// Sound files other than WAV (MP3, AAC, FLAC, WMA, ... whatever Windows
// decodes) through Media Foundation's source reader, read whole as mono
// floats: every channel mixed to one.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// False with `error` when the file cannot be decoded, has no sound, or runs
// past `mostSamples` samples.
bool DecodeAudioFile(const std::string& path, std::size_t mostSamples, std::vector<float>* mono, int* sampleRate,
                     std::string* error);
