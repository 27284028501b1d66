/*
 * Opens a block on a Direct3D device tied to a hidden window, runs single frames of its instance
 * and feeds its image inputs one shared picture. The constructor makes window, renderer and module
 * in that order, and the destructor takes them down in reverse. UsePicture has to come before the
 * first RenderFrame that should show the picture, since the hooks read the session's pointers at
 * each call.
 */
#include "checker/CheckSession.h"

#include "sources/VideoSource.h"
#include "video/VideoDecoder.h"

#include "checker/CheckReporter.h"
#include "checker/CheckTexts.h"
#include "block/ValuePump.h"
#include "sources/PictureTexture.h"

namespace {
LRESULT CALLBACK PlainWindowProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcA(w, m, wp, lp); }
}  // namespace

CheckSession::CheckSession(const std::string& path, bool open) {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = PlainWindowProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "TavrinCheckWindow";
    // A second session in the same process fails here because the class name is taken, and its
    // window then uses the class already registered.
    RegisterClassA(&wc);
    window = CreateWindowExA(0, wc.lpszClassName, "tavrin-check", WS_POPUP, 0, 0, 64, 64, nullptr, nullptr,
                             wc.hInstance, nullptr);
    if (!renderer.Create(64, 64, window)) {
        // Without a device nothing of the block can be checked, and that is not the block's doing.
        ChildCannotRun("no Direct3D 11 device (feature level 11_0) could be made");
    }
    // With `open` false, `module` stays null: Instance() returns null, and api() must not be
    // called.
    if (!open) return;
    module = new BlockModule();
    opened = module->Open(path.c_str(), renderer.device, renderer.context);
}

CheckSession::~CheckSession() {
    if (module) {
        module->EndInstances();
        module->Destroy();
    }
    if (pictureView) pictureView->Release();
    if (picture) picture->Release();
    renderer.Release();
    if (window) DestroyWindow(window);
}

// Call at most once per session: the destructor releases one texture and one view. An empty path
// leaves both null.
void CheckSession::UsePicture(const std::string& path) {
    if (path.empty()) return;
    if (IsVideoPath(path)) {
        // A video's first frame, as its input would show it at time 0.
        VideoSource video(path, 1.0, 0.0, true, 0, 0);
        video.frameWaitSeconds = 20.0;
        video.Update(renderer.device, renderer.context, 0.0);
        if (!video.texture() || !video.view())
            ChildCannotRun("the video for --image cannot be used: " +
                           (video.problem().empty() ? std::string("its first frame did not come") : video.problem()));
        picture = video.texture();
        pictureView = video.view();
        // `video` ends with this block, so the session takes its own references for the destructor
        // to release.
        picture->AddRef();
        pictureView->AddRef();
        return;
    }
    const DecodedImage image = DecodeImageFile(path, false);
    std::string problem = image.problem;
    // A failed decode short-circuits, so `problem` still holds the decoder's text.
    if (!image.ok() || !MakePictureTexture(renderer.device, image, &picture, &pictureView, &problem))
        ChildCannotRun("the picture for --image cannot be used: " + problem);
}

bool PictureHooks::PictureFor(BlockInstance&, const VornalExposedProperty&, ImagePicture* picture) {
    picture->texture = s.picture;
    picture->view = s.pictureView;
    picture->note.texture = s.picture;
    return s.picture != nullptr;
}

// A caller's `hooks` replace the picture hooks rather than adding to them.
bool CheckSession::RenderFrame(BlockInstance& instance, ID3D11Texture2D* target, ID3D11RenderTargetView* rtv,
                               double time, double delta, const float clear[4], InstanceFrameHooks* hooks) {
    InstanceFrame frame;
    frame.context = renderer.context;
    frame.target = target;
    frame.rtv = rtv;
    for (int c = 0; c < 4; ++c) frame.clear[c] = clear[c];
    frame.time = time;
    frame.delta = delta;
    PictureHooks pictures(*this);
    return RunInstanceFrame(instance, frame, hooks ? *hooks : pictures);
}

BlockInstance* CheckSession::Instance() {
    if (!opened) return nullptr;
    // If creation leaves the list empty, the result is null and the next call tries again.
    if (module->instances.empty()) module->CreateInstance();
    return module->instances.empty() ? nullptr : module->instances.front();
}

void SendEditableValues(BlockInstance& instance, GeneratedArrayValues& generated) {
    for (VornalExposedProperty* p : instance.CurrentProperties())
        if (IsEditable(*p)) SendPropertyValue(instance, *p, generated);
}
