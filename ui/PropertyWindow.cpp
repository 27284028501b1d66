/*
 * Remembers one property by instance serial and property id instead of by pointer, and looks it up
 * again for each frame's window, so nothing dangles when an instance is reloaded or removed.
 */
#include "ui/PropertyWindow.h"

#include "block/BlockInstance.h"
#include "imgui.h"
#include "inputs/InstanceInputs.h"
#include "inputs/InstanceSerials.h"
#include "properties/ExposedProperty.h"
#include "ui/EditTracker.h"

void PropertyWindow::Open(BlockInstance& instance, int number, const VornalExposedProperty& property, const char* label) {
    if (!instance.inputs) return;
    open_ = true;
    serial_ = instance.inputs->serial;
    propertyId_ = property.id;
    title_ = "Instance " + std::to_string(number) + ": " + label;
    // Brings an already existing window to the front; before its first Begin this does nothing.
    ImGui::SetWindowFocus(name_);
}

VornalExposedProperty* PropertyWindow::Find(const std::vector<BlockInstance*>& all, BlockInstance** instance) {
    if (!open_) return nullptr;
    *instance = InstanceWithSerial(all, serial_);
    return *instance && (*instance)->inputs ? PropertyWithId(**instance, propertyId_) : nullptr;
}

VornalExposedProperty* PropertyWindow::BeginFor(VornalExposedProperty* property) {
    if (!open_) return nullptr;
    if (!property) {
        // Reached when the lookup failed or the property did not fit; the window then stays closed
        // until the next Open.
        open_ = false;
        return nullptr;
    }
    ImGui::SetNextWindowPos(ImVec2(ImGui::GetIO().DisplaySize.x * 0.5f, top_), ImGuiCond_FirstUseEver, ImVec2(0.5f, 0));
    if (!ImGui::Begin(name_, &open_, ImGuiWindowFlags_AlwaysAutoResize)) {
        // Dear ImGui needs End even when Begin returns false, and the caller, given null, will not
        // call it.
        ImGui::End();
        return nullptr;
    }
    ImGui::TextUnformatted(title_.c_str());
    return property;
}
