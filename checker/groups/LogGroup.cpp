#include "checker/groups/Groups.h"

#include "checker/CheckSession.h"

// Opening and discovery only: what a block logs while rendering is seen by
// the groups that render, and a crash there is theirs to report.
void CheckLog(const CheckOptions& o, CheckReporter& r) {
    CheckSession s(o.block);
    s.Instance();
    r.Add(CheckStatus::Pass, "log messages",
          s.module && s.api().MorvaneSetLogCallbackC ? "collected while opening the block (listed below)"
                                                     : "the block takes no log callback");
}
