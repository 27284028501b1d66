// Each image source kind's part that needs Dear ImGui or a device: its
// settings in the instance window and the source it makes. Apart from the
// kinds' session fields (the kind files), so reading a session needs neither.
#pragma once

#include <memory>

#include "sources/ImageSourceKinds.h"

class ImageSource;

void DrawFileSettings(ImageSourceSettings& settings, const SourceChoices& choices);
std::unique_ptr<ImageSource> MakeFileSource(const ImageSourceSettings& settings, int outputWidth, int outputHeight);
void DrawPatternSettings(ImageSourceSettings& settings, const SourceChoices& choices);
std::unique_ptr<ImageSource> MakePatternSource(const ImageSourceSettings& settings, int outputWidth, int outputHeight);
void DrawSequenceSettings(ImageSourceSettings& settings, const SourceChoices& choices);
std::unique_ptr<ImageSource> MakeSequenceSource(const ImageSourceSettings& settings, int outputWidth, int outputHeight);
void DrawInstanceSettings(ImageSourceSettings& settings, const SourceChoices& choices);
std::unique_ptr<ImageSource> MakeInstanceSource(const ImageSourceSettings& settings, int outputWidth, int outputHeight);
void DrawVideoSettings(ImageSourceSettings& settings, const SourceChoices& choices);
std::unique_ptr<ImageSource> MakeVideoSource(const ImageSourceSettings& settings, int outputWidth, int outputHeight);
// The test colour has no source of its own: the host draws it for every input alike.
std::unique_ptr<ImageSource> MakeNoSource(const ImageSourceSettings& settings, int outputWidth, int outputHeight);

namespace SourceKindParts {
// "Choose.." and the path beside it.
void DrawFileChoice(ImageSourceSettings& settings, const char* filter, const char* title);
extern const char kPictureFilter[];
}  // namespace SourceKindParts
