// The host's side of the output windows: their list set, the output size
// that follows a monitor's, and each output kept on its instance when
// instances before it go (outputs name instances by their number in the tiles).
#include "app/HostApp.h"
#include "block/BlockInstance.h"
#include "inputs/InstanceSerials.h"

bool HostApp::SetOutputs(const std::vector<OutputSettings>& wanted, std::string* said) {
    if (!outputs.Set(wanted, said)) return false;
    FollowOutputMonitorSize();
    return true;
}

void HostApp::FollowOutputMonitorSize() {
    int width = 0, height = 0;
    if (!outputs.WantedOutputSize(&width, &height) || (width == outputWidth && height == outputHeight)) return;
    outputWidth = width;
    outputHeight = height;
    ApplyOutputSize();
}

void HostApp::FollowOutputInstances() {
    const std::vector<OutputSettings>& list = outputs.Settings();
    // Just set (by a command, a session): the serials its numbers name now.
    if (outputSerials_.size() != list.size() || outputsVersion_ != outputs.Version()) {
        outputSerials_.assign(list.size(), 0);
        for (std::size_t i = 0; i < list.size(); ++i)
            if (list[i].show == OutputTarget::Kind::Instance && list[i].instance >= 0 &&
                static_cast<std::size_t>(list[i].instance) < instances.size())
                outputSerials_[i] = SerialOf(*instances[static_cast<std::size_t>(list[i].instance)]);
        outputsVersion_ = outputs.Version();
        return;
    }
    // Each frame only looks: the list is copied once an instance has moved.
    const auto inPlace = [&](std::size_t i) {
        if (list[i].show != OutputTarget::Kind::Instance || outputSerials_[i] == 0) return true;
        const std::size_t at = static_cast<std::size_t>(list[i].instance);
        return at < instances.size() && SerialOf(*instances[at]) == outputSerials_[i];
    };
    std::size_t first = 0;
    while (first < list.size() && inPlace(first)) ++first;
    if (first == list.size()) return;
    std::vector<OutputSettings> followed = list;
    std::vector<std::string> gone;
    for (std::size_t i = first; i < list.size(); ++i) {
        if (inPlace(i)) continue;
        std::size_t k = 0;
        while (k < instances.size() && SerialOf(*instances[k]) != outputSerials_[i]) ++k;
        if (k < instances.size()) {
            followed[i].instance = static_cast<int>(k);
        } else {
            followed[i].show = OutputTarget::Kind::TestCard;
            gone.push_back("Output " + std::to_string(i + 1) + ": its instance was removed; it shows the test card.");
        }
    }
    std::string said;
    outputs.Set(followed, &said);
    for (const std::string& line : gone) outputs.Say(line);
    FollowOutputInstances();
}
