// Where a property sits in a DMX universe and the value its channels give it,
// as a desk expects: the instance's start address (1 to 512) plus the
// property's DMX offset is its first channel.
#pragma once

#include <cstdint>

#include "properties/ExposedProperty.h"

enum class DmxDrive {
    NotDriven,  // offset -1, or a kind DMX does not drive (texts, images, transform lists)
    Outside,    // its channels run past channel 512
    Driven,     // its value was set from the channels
};

// The channels a property takes (two a value with the 16-bit flag), 0 when it is not driven.
int DmxChannelCount(const VornalExposedProperty& property);
// Its first channel from this start address (1-based; past 512 for a careless offset).
long long DmxFirstChannel(const VornalExposedProperty& property, int startAddress);
bool DmxSixteenBit(const VornalExposedProperty& property);

// Sets the property's value from `channels` (512 bytes, channel 1 first):
// floats scaled from 0..255 (16-bit: 0..65535, coarse then fine) over the
// property's range (colours over 0..1), integers the channel value itself,
// lists clamped to their last entry.
DmxDrive DriveFromDmx(VornalExposedProperty& property, const std::uint8_t* channels, int startAddress);
