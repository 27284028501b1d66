#include "checker/groups/Groups.h"

void CheckGolden(const CheckOptions&, CheckReporter& r) { r.Add(CheckStatus::Skip, "golden image", "not asked for"); }
