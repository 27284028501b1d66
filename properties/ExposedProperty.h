// The host's typed mirror of a block's exposed properties.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The one table of property types; the codes are what GetType returns.
enum class ExposedPropertyType : std::int32_t {
    Float = 0,
    Colour = 1,
    Int = 2,
    String = 3,
    Image = 4,
    Resource = 5,
    Enum = 6,
    PosQuat = 7,
    CameraParams = 8,
    PosRotScale = 9,
    PosQuatScale = 10,
    Matrix4x4 = 11,
};

// Which subclass an object is.
enum class ExposedValueKind : std::int32_t { Float = 0, Int = 1, String = 2, Image = 3 };

constexpr std::int32_t TypeCode(ExposedPropertyType t) { return static_cast<std::int32_t>(t); }
constexpr std::int32_t KindCode(ExposedValueKind k) { return static_cast<std::int32_t>(k); }

constexpr int kInlineFloatCount = 16;

// The last value text the host sent a block for a property, with what it was
// made from: the panel sends every value on every frame, and a value that did
// not change is then not formatted again.
constexpr std::size_t kSentValueTextSize = 640;  // the longest float list a block is sent as text

struct SentValueText {
    int floatCount = -1;  // floats the text was made from; -1 when none
    bool fromInt = false;
    std::int32_t intValue = 0;
    float floats[kInlineFloatCount] = {};
    // Made with the property, never while sending; kept out of line so the
    // fields the pump reads every frame stay close together.
    std::unique_ptr<char[]> text{new char[kSentValueTextSize]()};
};

class VornalExposedProperty {
public:
    // The fields the panel reads on every frame come first, close together.
    std::uint32_t index = 0;
    std::int32_t readable = 0;
    mutable SentValueText sentText;  // a cache of the host's; not part of the block's state
    std::string id;
    std::string name;
    std::string group;
    std::string valueText;
    // The value as discovery found it, in the form a reload or a session
    // keeps values in: a value whose text differs is one the user changed.
    std::string discoveredText;

    VornalExposedProperty() = default;
    VornalExposedProperty(const VornalExposedProperty&) = delete;
    VornalExposedProperty& operator=(const VornalExposedProperty&) = delete;
    virtual ~VornalExposedProperty() = default;
    virtual std::int32_t GetType() const = 0;
    virtual std::int32_t GetValueKind() const = 0;
};

class VornalExposedPropertyFloat : public VornalExposedProperty {
public:
    std::int32_t type = TypeCode(ExposedPropertyType::Float);
    std::int32_t valueCount = 0;
    float rangeMin = 0.0f;
    float rangeMax = 1.0f;
    std::int32_t dmxOffset = 0;
    std::int32_t dmx16Bit = 0;
    std::int32_t arrayCount = 0;
    float inlineValues[kInlineFloatCount] = {};
    float* heapValues = nullptr;  // owned; exactly the total float count when set

    ~VornalExposedPropertyFloat() override { delete[] heapValues; }
    std::int32_t GetType() const override { return type; }
    std::int32_t GetValueKind() const override { return KindCode(ExposedValueKind::Float); }

    float* Values() { return heapValues ? heapValues : inlineValues; }
    const float* Values() const { return heapValues ? heapValues : inlineValues; }
};

class VornalExposedPropertyInt : public VornalExposedProperty {
public:
    std::int32_t type = TypeCode(ExposedPropertyType::Int);
    std::int32_t value = 0;
    std::vector<std::string> enums;
    // Where a desk drives it: discovery asks the block, as for floats (-1: not driven).
    std::int32_t dmxOffset = -1;
    std::int32_t dmx16Bit = 0;

    std::int32_t GetType() const override { return type; }
    std::int32_t GetValueKind() const override { return KindCode(ExposedValueKind::Int); }
};

constexpr int kStringEditBufferSize = 1024;

class VornalExposedPropertyString : public VornalExposedProperty {
public:
    std::string initialText;
    std::wstring unicodeText;
    char editBuffer[kStringEditBufferSize] = {};

    std::int32_t GetType() const override { return TypeCode(ExposedPropertyType::String); }
    std::int32_t GetValueKind() const override { return KindCode(ExposedValueKind::String); }
};

class VornalExposedPropertyImage : public VornalExposedProperty {
public:
    std::int32_t GetType() const override { return TypeCode(ExposedPropertyType::Image); }
    std::int32_t GetValueKind() const override { return KindCode(ExposedValueKind::Image); }
};
