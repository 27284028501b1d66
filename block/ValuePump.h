// The value pump: every frame, each instance's layer selector and every
// editable value of its current layer are sent to its block, and every
// read-out is read, in row order. Whatever edits a property (an editor, DMX,
// a session) only changes the property object; this is what the block sees.
#pragma once

class BlockInstance;
class GeneratedArrayValues;
class VornalExposedProperty;

// The layer the selector chose, then every value sent and every read-out read.
void PumpInstanceValues(BlockInstance& instance, GeneratedArrayValues& generated);

// The document durations, then the values: all of one instance's block
// traffic of a frame besides its render, as one guarded section.
void PumpInstance(BlockInstance& instance, GeneratedArrayValues& generated);

// Values just given back to an instance (a reload, a session) sent at once,
// the layer first, as the pump sends them: the instance's first render
// already shows them. One guarded section.
void SendRestoredValues(BlockInstance& instance, GeneratedArrayValues& generated);

// What is sent for one property (nothing for read-outs, images and shapes
// no editor edits; transform lists get the generated test values).
void SendPropertyValue(BlockInstance& instance, VornalExposedProperty& property, GeneratedArrayValues& generated);
