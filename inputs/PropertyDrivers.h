// What drives a property every frame besides its editor, answered in one
// place for the editors (which name it), the cue list (which fades none of
// them) and the remote control, from the drivers' table (inputs/InputDrivers):
// where two drive one property the later one is named, since it is the one
// whose value the block gets.
#pragma once

class BlockInstance;
class HostInputs;
class VornalExposedProperty;

enum class PropertyDriver { None, Dmx, Osc, Automation, Audio };

// "DMX", "OSC", "automation", "audio".
// The table holds these answers (inputs/InputDrivers.cpp).
const char* PropertyDriverName(PropertyDriver driver);
PropertyDriver DriverOf(const HostInputs& inputs, const BlockInstance& instance, const VornalExposedProperty& property);
// Whether the driver holds the property whatever an editor does (InputDriver::holdsValue).
bool DriverHoldsValue(PropertyDriver driver);
