// The check groups: each runs alone in a child process and reports through
// its CheckReporter. A group only calls entry points the block has.
#pragma once

#include "checker/CheckGroups.h"
#include "checker/CheckReporter.h"

void CheckExports(const CheckOptions& o, CheckReporter& r);
void CheckOpen(const CheckOptions& o, CheckReporter& r);
void CheckDiscovery(const CheckOptions& o, CheckReporter& r);
void CheckBuffers(const CheckOptions& o, CheckReporter& r);
void CheckValues(const CheckOptions& o, CheckReporter& r);
void CheckRendering(const CheckOptions& o, CheckReporter& r);
void CheckResources(const CheckOptions& o, CheckReporter& r);
void CheckLog(const CheckOptions& o, CheckReporter& r);
void CheckFuzz(const CheckOptions& o, CheckReporter& r);
void CheckGolden(const CheckOptions& o, CheckReporter& r);
void CheckTime(const CheckOptions& o, CheckReporter& r);
