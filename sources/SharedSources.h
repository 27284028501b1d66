// Inputs that show the same file with the same timing share one source: one
// decoder, one worker and one converted texture per frame time. Each input
// holds a view of it: the view hands out the shared picture (with its
// version, so the same pixels keep their number), or draws it at the
// input's fit size when it changes; it keeps its own late and dropped
// counts. A source whose settings change is made again, and so leaves the
// shared one and joins another that matches; the last view to go closes it.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "gfx/PictureDraw.h"
#include "sources/ImageSourceSettings.h"

class ImageSource;

// What a source of these settings decodes, as a key: inputs with one key
// share. The file goes by its identity (`fileIdentity`: its volume and file
// index, so two spellings of one path meet); then what sets which frame a
// time shows: a video's speed, offset and loop, a sequence's rate and
// offset; and the decoded format (8-bit). "" for a kind that is not shared
// (a pattern, another instance's output) or a file not chosen yet.
std::string SharedSourceKey(const ImageSourceSettings& settings, const std::string& fileIdentity);
// The identity of the file at `path` ("volume:index"), or its full path in
// lower case when it cannot be opened.
std::string FileIdentityText(const std::string& path);

// A view of the shared source for `key`, made by `make` when no input has
// one open. A fit size above 0 draws the shared picture at that size with `filter`.
std::unique_ptr<ImageSource> MakeSharedSource(const std::string& key, const std::function<std::unique_ptr<ImageSource>()>& make,
                                              int fitWidth, int fitHeight, PictureFilter filter);
// How many shared sources are open (for tests and benchmarks).
std::size_t OpenSharedSources();

// The one drawing of pictures the sources share on `device` (fit views,
// thumbnails); made at first use, let go with the device.
PictureDraw* SourcePictureDraw(ID3D11Device* device);
void ForgetSourcePictureDraw();
