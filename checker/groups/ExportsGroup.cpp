/*
 * Loads the block's library and judges it by which entry points resolved, testing the pointers for
 * null without calling through them. The results go from strict to lenient: a missing required
 * export fails, a partial set of property getters warns, and a missing optional one is only noted
 * with its consequence.
 */
#include "checker/groups/Groups.h"

#include <string>
#include <vector>

#include "block/BlockModule.h"
#include "checker/CheckTexts.h"

void CheckExports(const CheckOptions& o, CheckReporter& r) {
    BlockModule module;
    // Without a loaded library there is no table to judge, so this one failure is the group's
    // whole report.
    if (!module.ResolveEntryPoints(o.block.c_str())) {
        r.Add(CheckStatus::Fail, "required exports", "the library does not load");
        return;
    }
    const BlockApiTable& a = module.api;
    std::vector<std::string> missing;
    if (!a.MorvaneCreate) missing.push_back("MorvaneCreate");
    if (!a.MorvaneLoadQVB) missing.push_back("MorvaneLoadQVB");
    if (!a.MorvaneInitRenderDeviceD3D11) missing.push_back("MorvaneInitRenderDeviceD3D11");
    r.Add(missing.empty() ? CheckStatus::Pass : CheckStatus::Fail, "required exports",
          missing.empty() ? "all three present" : "missing " + Join(missing) + ": the host cannot open the block");
    // These getters count as all or nothing. None missing passes, and so does all eight missing,
    // which is a block without properties; anything between warns, so a block lacking 3 gets a
    // warning that names those 3. The 8 in the tests below has to match the number of checks here,
    // or a block with no getters would be reported as incomplete.
    std::vector<std::string> discovery;
    if (!a.MorvaneGetNumProperties) discovery.push_back("MorvaneGetNumProperties");
    if (!a.MorvaneGetPropertyUniqueIdByIndex) discovery.push_back("MorvaneGetPropertyUniqueIdByIndex");
    if (!a.MorvaneGetPropertyNameById) discovery.push_back("MorvaneGetPropertyNameById");
    if (!a.MorvaneGetPropertyGroupNameById) discovery.push_back("MorvaneGetPropertyGroupNameById");
    if (!a.MorvaneGetPropertyTypeById) discovery.push_back("MorvaneGetPropertyTypeById");
    if (!a.MorvaneGetPropertyValueById) discovery.push_back("MorvaneGetPropertyValueById");
    if (!a.MorvaneGetPropertyEnumsById) discovery.push_back("MorvaneGetPropertyEnumsById");
    if (!a.MorvaneGetPropertyRangeById) discovery.push_back("MorvaneGetPropertyRangeById");
    r.Add(discovery.empty() || discovery.size() == 8 ? CheckStatus::Pass : CheckStatus::Warn, "property exports",
          discovery.empty() ? "all eight discovery getters present"
          : discovery.size() == 8 ? "none: the block exposes no properties"
                                  : "missing " + Join(discovery) + ": the host then lists no properties at all");
    // Pairs each optional entry point with what its absence means to the user. The present flag is
    // worked out as the table is built, so the loop below only has to filter.
    struct Assumption {
        const char* name;
        bool present;
        const char* meaning;
    } optional[] = {
        {"MorvaneSetCurrentDocumentHandle", a.MorvaneSetCurrentDocumentHandle != nullptr, "all instances share one document"},
        {"MorvaneRenderFrameToRenderTarget", a.MorvaneRenderFrameToRenderTarget != nullptr, "nothing is drawn"},
        {"MorvaneSetTime", a.MorvaneSetTime != nullptr, "the block never gets the clock"},
        {"MorvaneHasExposedPropertiesChanged", a.MorvaneHasExposedPropertiesChanged != nullptr, "properties are never rediscovered"},
        {"MorvaneSetPropertyValueById", a.MorvaneSetPropertyValueById != nullptr, "integers and texts cannot be set"},
        {"MorvaneSetPropertyDX11TextureSRVValueById", a.MorvaneSetPropertyDX11TextureSRVValueById != nullptr, "image inputs stay unfed"},
        {"MorvaneGetVRAMUsage", a.MorvaneGetVRAMUsage != nullptr, "its video memory shows as 0"},
        {"MorvaneRelease", a.MorvaneRelease != nullptr, "it is never told to release"},
    };
    // Absences collected here never change the status: the optional result is a pass however many
    // there are.
    std::vector<std::string> notes;
    for (const Assumption& x : optional)
        if (!x.present) notes.push_back(std::string(x.name) + " (" + x.meaning + ")");
    // The count is driven by the entry point list macro and not by the table above. Each name in
    // the list expands to a null test on a, so an entry point added to the list is counted here
    // without an edit, while its consequence text has to be added to the table by hand. The helper
    // macro is undefined straight after use.
    int present = 0;
#define TAVRIN_COUNT_SLOT(name) present += a.name ? 1 : 0;
    TAVRIN_BLOCK_ENTRY_POINTS(TAVRIN_COUNT_SLOT)
#undef TAVRIN_COUNT_SLOT
    r.Add(CheckStatus::Pass, "optional exports",
          std::to_string(present) + " of " + std::to_string(kBlockEntryPointCount) + " entry points present" +
              (notes.empty() ? "" : "; missing " + Join(notes, 8) + "; every other missing one is skipped by the host"));
}
