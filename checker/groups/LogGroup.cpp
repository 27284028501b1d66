#include "checker/groups/Groups.h"

#include "checker/CheckSession.h"

// Opening and discovery only: what a block logs while rendering is seen by
// the groups that render, and a crash there is theirs to report.
void CheckLog(const CheckOptions& o, CheckReporter& r) {
    CheckSession s(o.block);
    s.Instance();
    const int lines = r.Logged();
    r.Add(CheckStatus::Pass, "log messages",
          !s.module || !s.api().MorvaneSetLogCallbackC ? std::string("the block takes no log callback")
          : lines == 0 ? std::string("the block sent none while opening")
                       : std::to_string(lines) + (lines == 1 ? " message" : " messages") +
                             " collected while opening the block (listed below)");
}
