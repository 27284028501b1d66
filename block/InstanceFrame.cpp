/*
 * Runs one frame of one instance: clears the target, feeds the image inputs, then sets the time
 * and renders. The block calls lie in two guarded sections, and the hooks let the caller supply
 * pictures and act around the render.
 */
#include "block/InstanceFrame.h"

#include "block/BlockApi.h"
#include "block/BlockInstance.h"
#include "block/BlockModule.h"

namespace {
void FeedImageProperties(BlockInstance& instance, InstanceFrameHooks& hooks) {
    const BlockApiTable& api = instance.owner->api;
    for (VornalExposedProperty* property : instance.CurrentProperties()) {
        if (property->GetType() != TypeCode(ExposedPropertyType::Image)) continue;
        // Made current even when the block cannot take textures: the block
        // sees the same sequence of documents either way.
        instance.MakeCurrent();
        // Made anew for each property, so nothing of the last picture carries over.
        ImagePicture picture;
        if (!hooks.PictureFor(instance, *property, &picture)) continue;
        if (instance.owner->proxy) instance.owner->proxy->NoteImageFeed(picture.note);
        // A block is never handed a texture that is not there.
        if (api.MorvaneSetPropertyDX11TextureSRVValueById && picture.texture && picture.view)
            BLOCK_CALL(api, MorvaneSetPropertyDX11TextureSRVValueById)(picture.texture, picture.view, property->id.c_str());
    }
}
}  // namespace

bool RunInstanceFrame(BlockInstance& instance, const InstanceFrame& frame, InstanceFrameHooks& hooks) {
    BlockModule& module = *instance.owner;
    if (frame.rtv) frame.context->ClearRenderTargetView(frame.rtv, frame.clear);
    auto feed = [&] { FeedImageProperties(instance, hooks); };
    // The result can be dropped: a fault here marks the module, and the second section then
    // returns false without running.
    module.Guarded(feed);

    hooks.BeforeRender(instance);
    bool rendered = false;
    auto render = [&] {
        instance.MakeCurrent();
        hooks.BeforeTime(instance);
        const BlockApiTable& api = module.api;
        if (api.MorvaneSetTime) BLOCK_CALL(api, MorvaneSetTime)(frame.time, frame.delta);
        rendered = instance.Render(frame.target, frame.rtv);
    };
    const bool survived = module.Guarded(render);
    // Runs after a fault too, to match BeforeRender; BeforeTime is inside the section and may be
    // skipped.
    hooks.AfterRender(instance);
    // Both are tested because a proxy can report a failure after Render has returned true.
    return survived && rendered;
}
