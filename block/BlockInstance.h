// One document of a block library: its property mirror, its layers, and the
// only way the host renders it or reads and writes its values.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "properties/ExposedProperty.h"

class BlockModule;
struct InstanceInputs;
struct ID3D11Texture2D;
struct ID3D11RenderTargetView;

struct BlockLayer {
    std::string guid;
    std::string name;
    std::int32_t index = 0;
    std::vector<VornalExposedProperty*> properties;  // not owned
};

// The id by which a block marks its layer selector.
extern const char* const kLayerSelectorId;

class BlockInstance {
public:
    BlockLayer* currentLayer = nullptr;
    std::vector<BlockLayer*> layers;
    std::vector<VornalExposedProperty*> properties;
    VornalExposedPropertyInt* layerProperty = nullptr;
    std::int32_t documentHandle = 0;
    BlockModule* owner = nullptr;
    // What drives the instance besides its editors; made and ended by the
    // host with the instance, and null where nothing drives it (the checker).
    InstanceInputs* inputs = nullptr;
    // "Reloaded 12:03:04, 2 values not restored" after a reload, else empty.
    std::string reloadLine;
    // The document durations the panel shows, read with the instance's values.
    bool hasLayerDuration = false;
    bool hasBlockDuration = false;
    double layerDuration = 0.0;
    double blockDuration = 0.0;

    const std::vector<VornalExposedProperty*>& CurrentProperties() const;
    void MakeCurrent() const;
    bool SelectLayer(const char* guid);

    void ReadValueText(VornalExposedProperty& property);
    bool SetValueText(const VornalExposedProperty& property, const char* text);
    bool SetInt(const VornalExposedProperty& property, int value);
    bool SetFloat(const VornalExposedProperty& property, float value);
    bool SetFloats(const VornalExposedProperty& property, const float* values, int count);

    bool Render(ID3D11Texture2D* texture, ID3D11RenderTargetView* rtv);

    bool DiscoverProperties();
    bool BuildLayers();

    // Frees what the instance owns; makes no call into the library.
    void Destroy();

private:
    void DestroyProperties();
    void DestroyLayers();
    // The property discovery is making: a block call that faults jumps back
    // past it (no destructor runs in a guarded section), so it is held here,
    // where the next discovery or the instance's end frees it.
    VornalExposedProperty* unfinished_ = nullptr;
};
