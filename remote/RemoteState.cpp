/*
 * Copies the host's instances, properties, cues and transport into a RemoteState that another
 * thread can read without touching the host's objects. Fill first checks whether the kept shape
 * still matches the host and rebuilds it if not, then compares each value with the last one read
 * and stamps those that differ with the frame number. The shape assigns each property an offset
 * into a flat array for its form and a slot for its stamp, so the walk in Fill must keep the order
 * MakeShape used. The exchange then passes finished states across by swapping indices under a
 * lock, not by copying.
 */
#include "remote/RemoteState.h"

#include <cmath>
#include <cstring>

#include "block/BlockInstance.h"
#include "block/BlockModule.h"
#include "cues/Cue.h"
#include "inputs/InstanceSerials.h"
#include "properties/ExposedProperty.h"
#include "properties/PropertyValues.h"

namespace {
using Float = VornalExposedPropertyFloat;
using Int = VornalExposedPropertyInt;
using String = VornalExposedPropertyString;

// The readable flag is tested before the value kind, so a read-out is given as text even when its
// kind is a number.
RemotePropertyShape ShapeOf(const VornalExposedProperty& p) {
    RemotePropertyShape s;
    s.id = p.id;
    s.name = p.name;
    s.type = p.GetType();
    s.readOnly = WhyNotWritable(p) != nullptr;
    const std::int32_t kind = p.GetValueKind();
    if (p.readable != 0) {
        s.form = RemoteValueForm::Text;  // a read-out: the text the block gave
    } else if (kind == KindCode(ExposedValueKind::Float)) {
        const auto& f = static_cast<const Float&>(p);
        // A float property that can't be written and isn't a read-out keeps the form None and a
        // count of 0, so it takes up no floats.
        if (!s.readOnly) {
            s.form = RemoteValueForm::Floats;
            s.count = f.valueCount;
            if (f.type == TypeCode(ExposedPropertyType::Colour)) {
                s.ranged = true;
                s.min = 0.0f;
                s.max = 1.0f;
            } else if (f.type == TypeCode(ExposedPropertyType::Float) && std::isfinite(f.rangeMin) &&
                       std::isfinite(f.rangeMax) && f.rangeMin <= f.rangeMax) {
                s.ranged = true;
                s.min = f.rangeMin;
                s.max = f.rangeMax;
            }
        }
    } else if (kind == KindCode(ExposedValueKind::Int)) {
        s.form = IsListProperty(p) ? RemoteValueForm::List : RemoteValueForm::Int;
        s.entries = static_cast<const Int&>(p).enums;
    } else if (kind == KindCode(ExposedValueKind::String)) {
        s.form = RemoteValueForm::Text;
    }
    return s;
}

// Compares bits, not values: a NaN that stays the same isn't reported as changed in each frame,
// while 0.0 turning into -0.0 is.
bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }
}  // namespace

// A linear search; if two properties share an id, the first is found. The sign is tested before
// the cast, which would turn -1 into a huge index.
int RemoteShape::FindProperty(int instance, const std::string& id) const {
    if (instance < 0 || static_cast<std::size_t>(instance) >= instances.size()) return -1;
    const auto& properties = instances[static_cast<std::size_t>(instance)].properties;
    for (std::size_t i = 0; i < properties.size(); ++i)
        if (properties[i].id == id) return static_cast<int>(i);
    return -1;
}

// Compares addresses, layer counts and cue names, and never reads through the stored pointers,
// which may belong to objects already gone. What is edited in place behind the same pointers goes
// unnoticed here, hence Forget.
bool RemoteStateMaker::ShapeStands(const RemoteSource& source) const {
    if (!shape_) return false;
    const auto& instances = *source.instances;
    if (instances.size() != instances_.size()) return false;
    std::size_t at = 0;
    for (std::size_t i = 0; i < instances.size(); ++i) {
        const BlockInstance& instance = *instances[i];
        if (&instance != instances_[i] || instance.layers.size() != layerCounts_[i]) return false;
        for (const VornalExposedProperty* p : instance.properties) {
            if (p == instance.layerProperty) continue;
            if (at >= properties_.size() || properties_[at++] != p) return false;
        }
    }
    // The loop catches added or replaced properties; this catches ones removed from the end.
    if (at != properties_.size()) return false;
    const auto& cues = *source.cues;
    if (cues.size() != shape_->cues.size()) return false;
    for (std::size_t i = 0; i < cues.size(); ++i)
        if (cues[i].name != shape_->cues[i]) return false;
    return true;
}

void RemoteStateMaker::MakeShape(const RemoteSource& source, std::uint64_t frame) {
    // A new object, not an edit of the old one: published states share the old shape and the
    // server may still be reading it.
    auto shape = std::make_shared<RemoteShape>();
    instances_.clear();
    properties_.clear();
    layerCounts_.clear();
    for (const BlockInstance* instance : *source.instances) {
        RemoteInstanceShape is;
        is.serial = SerialOf(*instance);
        is.file = instance->owner ? instance->owner->path : std::string();
        for (const BlockLayer* layer : instance->layers) is.layers.push_back(layer->name);
        for (const VornalExposedProperty* p : instance->properties) {
            if (p == instance->layerProperty) continue;
            RemotePropertyShape ps = ShapeOf(*p);
            // Offsets count per form, slots across all of them. A property of three floats, then
            // an Int, then a single float get at 0, 0 and 3 and slots 0, 1 and 2, leaving floats
            // at 4 and ints at 1. A property without a value still takes a slot.
            ps.slot = shape->slots++;
            switch (ps.form) {
                case RemoteValueForm::Floats: ps.at = shape->floats; shape->floats += static_cast<std::size_t>(ps.count); break;
                case RemoteValueForm::Int:
                case RemoteValueForm::List: ps.at = shape->ints++; break;
                case RemoteValueForm::Text: ps.at = shape->texts++; break;
                case RemoteValueForm::None: break;
            }
            is.properties.push_back(std::move(ps));
            properties_.push_back(p);
        }
        shape->instances.push_back(std::move(is));
        instances_.push_back(instance);
        layerCounts_.push_back(instance->layers.size());
    }
    for (const Cue& cue : *source.cues) shape->cues.push_back(cue.name);
    // A new shape: every value counts as changed in this frame.
    floats_.assign(shape->floats, 0.0f);
    ints_.assign(shape->ints, 0);
    texts_.assign(shape->texts, std::string());
    changed_.assign(shape->slots, frame);
    shape_ = std::move(shape);
}

void RemoteStateMaker::Fill(const RemoteSource& source, std::uint64_t frame, RemoteState* into) {
    if (!ShapeStands(source)) MakeShape(source, frame);
    const RemoteShape& shape = *shape_;
    const auto& instances = *source.instances;
    // Runs across all instances without resetting, in step with properties_, which MakeShape
    // filled in this same order.
    std::size_t at = 0;
    for (std::size_t i = 0; i < instances.size(); ++i) {
        const auto& properties = shape.instances[i].properties;
        for (const RemotePropertyShape& ps : properties) {
            const VornalExposedProperty& p = *properties_[at++];
            bool changed = false;
            switch (ps.form) {
                case RemoteValueForm::Floats: {
                    const float* v = static_cast<const Float&>(p).Values();
                    float* last = &floats_[ps.at];
                    for (int k = 0; k < ps.count; ++k)
                        if (!SameBits(last[k], v[k])) {
                            last[k] = v[k];
                            changed = true;
                        }
                    break;
                }
                case RemoteValueForm::Int:
                case RemoteValueForm::List: {
                    const std::int32_t v = static_cast<const Int&>(p).value;
                    changed = ints_[ps.at] != v;
                    ints_[ps.at] = v;
                    break;
                }
                case RemoteValueForm::Text: {
                    std::string& last = texts_[ps.at];
                    // Text covers two sources, so the flag is tested again: only a property that
                    // isn't a read-out may be cast to String here.
                    if (p.readable != 0) {
                        changed = last != p.valueText;
                        if (changed) last = p.valueText;
                    } else {
                        const auto& s = static_cast<const String&>(p);
                        // Bounded by the buffer's size, so text that fills it without a terminator
                        // isn't read past its end.
                        const std::size_t n = strnlen(s.editBuffer, sizeof s.editBuffer);
                        changed = last.size() != n || std::memcmp(last.data(), s.editBuffer, n) != 0;
                        if (changed) last.assign(s.editBuffer, n);
                    }
                    break;
                }
                case RemoteValueForm::None: break;
            }
            if (changed) changed_[ps.slot] = frame;
        }
    }

    // The state handed in may be several publishes old, so everything is copied, not just what
    // changed in this frame.
    into->shape = shape_;
    into->frame = frame;
    into->floats = floats_;
    into->ints = ints_;
    into->texts.resize(texts_.size());
    // Strings that already match are left alone, and the others can reuse the memory they hold.
    for (std::size_t k = 0; k < texts_.size(); ++k)
        if (into->texts[k] != texts_[k]) into->texts[k] = texts_[k];
    into->changed = changed_;
    into->layers.resize(instances.size());
    for (std::size_t i = 0; i < instances.size(); ++i) {
        const BlockInstance& instance = *instances[i];
        // Stays -1 also when the current layer isn't among the instance's layers.
        int layer = -1;
        for (std::size_t k = 0; k < instance.layers.size(); ++k)
            if (instance.layers[k] == instance.currentLayer) layer = static_cast<int>(k);
        into->layers[i] = layer;
    }
    into->outputWidth = source.outputWidth;
    into->outputHeight = source.outputHeight;
    into->transport = source.transport;
    into->lastCue = source.lastCue;
}

// From back 0, ready 1, front 2, this gives back 1, ready 0. If the server takes nothing before
// the next publish, state 0 becomes the back again and is overwritten unread. Back() must be
// called anew after each publish, as its earlier reference now belongs to the ready state.
void RemoteStateExchange::Publish() {
    std::lock_guard<std::mutex> hold(lock_);
    std::swap(back_, ready_);
    fresh_ = true;
    any_ = true;
}

const RemoteState* RemoteStateExchange::TakeNewest() {
    std::lock_guard<std::mutex> hold(lock_);
    // Without this test, a second take with no publish between would swap the older state back to
    // the front. The returned pointer outlives the lock because Publish never touches front_.
    if (fresh_) {
        std::swap(front_, ready_);
        fresh_ = false;
    }
    return any_ ? &states_[front_] : nullptr;
}
