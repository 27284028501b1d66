// The threads image sources decode on. A source that goes away tells its
// worker to stop and hands the thread here, where a joiner thread waits for
// it: the frame that replaced the source never waits for a decode to finish,
// and at the end Tavrin waits for every worker instead of ending under one.
#pragma once

#include <thread>

void RetireSourceWorker(std::thread worker);
// Waits up to `seconds` for every retired worker to end; false when some
// still run (a decoder that never returns is not waited on forever).
bool JoinSourceWorkers(double seconds);
// The workers retired and not yet joined.
int SourceWorkersLeft();
