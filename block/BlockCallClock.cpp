/*
 * Holds the one flag and tick total that callers of Timed share.
 */
#include "block/BlockCallClock.h"

namespace BlockCallClock {
bool running = false;
std::int64_t ticks = 0;
}  // namespace BlockCallClock
