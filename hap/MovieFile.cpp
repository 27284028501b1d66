// The movie reader's file access: the one part of it that needs Windows.
#include <cstdio>

#include "hap/QuickTimeReader.h"
#include "platform/Utf8Files.h"

MovieFile::MovieFile(const std::string& path) : file_(OpenUtf8File(path, "rb")) {
    if (file_ && _fseeki64(file_, 0, SEEK_END) == 0) size_ = static_cast<std::uint64_t>(_ftelli64(file_));
}

MovieFile::~MovieFile() {
    if (file_) std::fclose(file_);
}

bool MovieFile::Read(std::uint64_t offset, void* out, std::size_t size) {
    if (!file_ || offset > size_ || size > size_ - offset) return false;
    return _fseeki64(file_, static_cast<long long>(offset), SEEK_SET) == 0 && std::fread(out, 1, size, file_) == size;
}
