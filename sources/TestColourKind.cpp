// The test colour: the host's own animated colour, the same for every input.
#include "sources/ImageSourceKindUi.h"
#include "sources/ImageSourceKinds.h"

using namespace SourceKindParts;

extern const ImageSourceKindEntry kTestColourKind = {
    ImageSourceKind::TestColour, "test-colour", "Test colour", false, Nothing, WriteNothing, ReadNothing, DrawNothing,
    MakeNoSource,
};
