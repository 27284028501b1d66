// A block library's PE headers: what Tavrin reads to say why a file does not
// load, and whether its data directories may reach Windows' loader.
#include <cstdlib>
#include <vector>

#include "loading/PeImage.h"
#include "tests/fuzz/FuzzTouch.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<unsigned char> bytes(data, data + size);
    const PeImage image = ReadPeImage(bytes);
    (void)image;
    IsWholePeImage(bytes);
    PeDirectoryProblem(bytes);
    return 0;
}
