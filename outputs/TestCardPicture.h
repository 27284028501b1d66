// An output's test card on the GPU: the still card made once per size and
// name, and each frame copied whole onto the back buffer with the marker and
// the frame counter copied over it (copies only: nothing is drawn or
// allocated per frame).
#pragma once

#include <cstdint>
#include <string>

#include <d3d11.h>

class TestCardPicture {
public:
    TestCardPicture() = default;
    TestCardPicture(const TestCardPicture&) = delete;
    TestCardPicture& operator=(const TestCardPicture&) = delete;
    ~TestCardPicture() { Release(); }

    // Made again only when the size or the name is new.
    bool Prepare(ID3D11Device* device, int width, int height, const std::string& name);
    void Release();
    // Onto a target of the card's size.
    void Draw(ID3D11DeviceContext* context, ID3D11Texture2D* target, std::uint64_t frame);

private:
    ID3D11Texture2D* still_ = nullptr;
    ID3D11Texture2D* marker_ = nullptr;
    ID3D11Texture2D* digits_ = nullptr;
    int width_ = 0, height_ = 0;
    std::string name_;
};
