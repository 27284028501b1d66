// The one place tinyexr is compiled, with zlib for ZIP-compressed files;
// tinyexr's own warnings are its authors'.
#define TINYEXR_IMPLEMENTATION
#define TINYEXR_USE_MINIZ 0
#define TINYEXR_USE_THREAD 0
#define TINYEXR_USE_OPENMP 0
#include <zlib.h>
#include "tinyexr.h"
