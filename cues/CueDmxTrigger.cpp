#include "cues/CueDmxTrigger.h"

#include <string>

#include "commands/CommandQueue.h"
#include "dmx/DmxInput.h"
#include "dmx/DmxReceiver.h"

void CueDmxTrigger::Set(const CueTriggerSettings& settings) {
    settings_ = settings;
    frameNumber_ = 0;
    last_ = -1;
}

void CueDmxTrigger::Check(DmxInput& dmx, CommandQueue& commands) {
    if (!settings_.on || !dmx.Receiver()) return;
    const int index = dmx.Receiver()->IndexOf(settings_.universe);
    if (index < 0 || !dmx.Receiver()->TakeNewest(index, values_, &frameNumber_)) return;
    const int value = values_[settings_.channel - 1];
    // The first frame only says where the channel stands: a desk left at 3 does not fire cue 3 on start.
    if (last_ >= 0 && value != last_ && value > 0) {
        commands.Post(Cmd::FireCue{std::to_string(value)}, CommandSender::Dmx);
    }
    last_ = value;
}
