// A test pattern at a chosen size. The still ones are computed once and
// uploaded once; the moving bar is drawn on the GPU as the clock moves (a
// clear and one copy of a white bar), never uploaded again.
#pragma once

#include "sources/ImageSource.h"

class PatternSource : public ImageSource {
public:
    PatternSource(TestPattern pattern, int width, int height);
    ~PatternSource() override;
    void Update(ID3D11Device* device, ID3D11DeviceContext* context, double time) override;

private:
    bool Make(ID3D11Device* device);
    TestPattern pattern_;
    int width_, height_;
    bool tried_ = false;
    ID3D11RenderTargetView* target_ = nullptr;  // the moving bar's
    ID3D11Texture2D* bar_ = nullptr;
    int drawnBarX_ = -1;
};
