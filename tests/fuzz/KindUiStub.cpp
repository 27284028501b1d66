// The image source kinds' widgets and sources, which the session reader
// never calls: nothing, so it links without Dear ImGui or a device.
#include "sources/ImageSourceKindUi.h"

#define TAVRIN_NO_UI(Kind)                                                                  \
    void Draw##Kind##Settings(ImageSourceSettings&, const SourceChoices&) {}               \
    std::unique_ptr<ImageSource> Make##Kind##Source(const ImageSourceSettings&, int, int) { \
        return nullptr;                                                                     \
    }
TAVRIN_NO_UI(File)
TAVRIN_NO_UI(Pattern)
TAVRIN_NO_UI(Sequence)
TAVRIN_NO_UI(Instance)
TAVRIN_NO_UI(Video)
std::unique_ptr<ImageSource> MakeNoSource(const ImageSourceSettings&, int, int) { return nullptr; }
