// The test colour: the host's own animated colour, the same for every input.
#include "sources/ImageSource.h"
#include "sources/ImageSourceKinds.h"

using namespace SourceKindParts;

namespace {
std::unique_ptr<ImageSource> MakeNone(const ImageSourceSettings&, int, int) { return nullptr; }
}  // namespace

extern const ImageSourceKindEntry kTestColourKind = {
    ImageSourceKind::TestColour, "test-colour", "Test colour", false, Nothing, WriteNothing, ReadNothing, DrawNothing,
    MakeNone,
};
