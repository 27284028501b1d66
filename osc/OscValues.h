// An OSC message's arguments as a property's value, matched to its kind:
// one number for float and int properties (int32 or float; T and F are 1 and
// 0), as many numbers as it has values for float2/3/4, colours (3 or 4),
// posquat and camera parameters, a string for text, and an entry's name or
// index for lists and the layer. Numbers are kept inside the property's range
// as typed ones are; a list index inside its entries.
#pragma once

#include "osc/OscPacket.h"

class VornalExposedProperty;
class VornalExposedPropertyInt;

// Null when the value was set; otherwise why not (a static text), and the property is unchanged.
const char* ApplyOscValue(VornalExposedProperty& property, const OscMessage& message);
// Chooses a layer by its selector's entry name or index.
const char* ApplyOscLayer(VornalExposedPropertyInt& selector, const OscMessage& message);
