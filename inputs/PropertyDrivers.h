// What drives a property every frame besides its editor, answered in one
// place for the editors (which name it), the cue list (which fades none of
// them) and the remote control. The inputs write at frame start in the
// order DMX, OSC, automation, sound, so where two drive one property the
// later one is named: it is the one whose value the block gets.
#pragma once

class BlockInstance;
class HostInputs;
class VornalExposedProperty;

enum class PropertyDriver { None, Dmx, Osc, Automation, Audio };

// "DMX", "OSC", "automation", "audio".
const char* PropertyDriverName(PropertyDriver driver);
// DMX: control on, its universe running, and channels of its own within the
// 512. OSC: a message set it in the last OscInput::kDrivesForSeconds.
// Automation: a wave that is on. Audio: a mapping that is on while a sound
// plays.
PropertyDriver DriverOf(const HostInputs& inputs, const BlockInstance& instance, const VornalExposedProperty& property);
// Whether the driver holds the property whatever an editor does (a wave, the
// sound): its row shows the value and takes no drags. DMX and OSC only set
// it when a frame or a message comes, and a person may set it between.
bool DriverHoldsValue(PropertyDriver driver);
