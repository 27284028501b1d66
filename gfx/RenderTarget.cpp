/*
 * Releases a render target's views and texture, then deletes the record, which must therefore come
 * from new.
 */
#include "gfx/RenderTarget.h"

void RenderTarget::Release() {
    SafeRelease(rtv);
    SafeRelease(srv);
    SafeRelease(texture);
    delete this;
}
