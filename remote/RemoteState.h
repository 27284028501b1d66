// What the remote control answers from: a copy of the host's state made once
// a frame on the frame thread and read on the server thread. The shape
// (instances, their properties with ranges and entries, the cues' names) is
// made again only when it changes; the values are copied into buffers sized
// with the shape, so a frame whose shape stands allocates nothing. Every value
// carries the frame it last changed in: a reader that skipped states still
// finds every change since the one it last read.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class BlockInstance;
class VornalExposedProperty;
struct Cue;

// How a property's value is held in the copy and given as text.
enum class RemoteValueForm : std::uint8_t {
    Floats,  // `count` floats, each as the shortest text that reads back the same
    Int,     // a whole number
    List,    // an index, given as its entry's name
    Text,    // a string property's text, or a read-out's text
    None,    // no value to give (an image, a generated list)
};

struct RemotePropertyShape {
    std::string id;
    std::string name;
    std::int32_t type = 0;  // ExposedPropertyType
    RemoteValueForm form = RemoteValueForm::None;
    int count = 0;          // floats in the value
    bool ranged = false;    // min and max bound the value (float and colour properties)
    float min = 0.0f, max = 1.0f;
    bool readOnly = false;
    std::vector<std::string> entries;  // a list's
    std::size_t at = 0;     // its first float, its int or its text
    std::size_t slot = 0;   // its place among every property of the state
};

struct RemoteInstanceShape {
    std::uint64_t serial = 0;
    std::string file;
    std::vector<std::string> layers;  // names, in the selector's order
    std::vector<RemotePropertyShape> properties;
};

struct RemoteShape {
    std::vector<RemoteInstanceShape> instances;
    std::vector<std::string> cues;  // names, in the list's order
    std::size_t floats = 0, ints = 0, texts = 0, slots = 0;
    // -1 when no instance has that number or it has no property with that id.
    int FindProperty(int instance, const std::string& id) const;
};

struct RemoteTransport {
    double time = 0.0;
    bool playing = false;
    double speed = 1.0;
    double fixedRate = 0.0;
    bool loop = false;
    double loopIn = 0.0, loopOut = 0.0;
    bool chasing = false;  // the clock follows timecode: play, pause and seek are refused
};

struct RemoteState {
    std::shared_ptr<const RemoteShape> shape;
    std::uint64_t frame = 0;  // 0: no frame has made it yet
    std::vector<float> floats;
    std::vector<std::int32_t> ints;
    std::vector<std::string> texts;
    std::vector<std::uint64_t> changed;  // per slot: the frame its value last changed in
    std::vector<int> layers;             // per instance: its layer's index, -1 without layers
    int outputWidth = 0, outputHeight = 0;
    RemoteTransport transport;
    int lastCue = -1;  // the last cue fired, from 0
};

// What the copy is made from: the host's own objects, read on the frame thread.
struct RemoteSource {
    const std::vector<BlockInstance*>* instances = nullptr;
    const std::vector<Cue>* cues = nullptr;
    int lastCue = -1;
    int outputWidth = 0, outputHeight = 0;
    RemoteTransport transport;
};

// The frame thread's side: reads the host into a state, noting what changed.
class RemoteStateMaker {
public:
    void Fill(const RemoteSource& source, std::uint64_t frame, RemoteState* into);
    // Made again on the next Fill even if nothing seems to have changed (a reload that kept every pointer).
    void Forget() { shape_.reset(); }

private:
    bool ShapeStands(const RemoteSource& source) const;
    void MakeShape(const RemoteSource& source, std::uint64_t frame);
    std::shared_ptr<const RemoteShape> shape_;
    // What the shape was made from, to tell when it no longer fits.
    std::vector<const BlockInstance*> instances_;
    std::vector<const VornalExposedProperty*> properties_;  // each instance's, in its order
    std::vector<std::size_t> layerCounts_;
    // The last values read, and when each changed.
    std::vector<float> floats_;
    std::vector<std::int32_t> ints_;
    std::vector<std::string> texts_;
    std::vector<std::uint64_t> changed_;
};

// Three states passed between the frame and the server with one short lock:
// the frame fills one, publishes it, and the server takes the newest.
class RemoteStateExchange {
public:
    RemoteState& Back() { return states_[back_]; }
    void Publish();
    // The newest published state, which stays the server's until it takes
    // again; null before the first publish.
    const RemoteState* TakeNewest();

private:
    std::mutex lock_;
    std::array<RemoteState, 3> states_;
    int back_ = 0, ready_ = 1, front_ = 2;
    bool fresh_ = false, any_ = false;
};
