// Compiles one HLSL entry point with the D3DCompile of the system it runs on
// and writes the bytecode as a C array, the way fxc's /Fh does on Windows:
// a block that creates its shaders from such an array needs no compiler at
// run time and runs the same bytecode wherever it is loaded.
//   shader_bytes SOURCE.hlsl ENTRY TARGET ARRAY_NAME OUT.h
#include <cstdio>
#include <string>
#include <vector>

#include <windows.h>
#include <d3dcompiler.h>

namespace {
bool ReadAll(const char* path, std::string* out) {
    std::FILE* file = std::fopen(path, "rb");
    if (!file) return false;
    char buffer[4096];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) out->append(buffer, got);
    const bool ok = !std::ferror(file);
    std::fclose(file);
    return ok;
}
}  // namespace

int main(int argc, char** argv) {
    if (argc != 6) {
        std::fprintf(stderr, "usage: shader_bytes SOURCE.hlsl ENTRY TARGET ARRAY_NAME OUT.h\n");
        return 2;
    }
    std::string source;
    if (!ReadAll(argv[1], &source)) {
        std::fprintf(stderr, "shader_bytes: cannot read %s\n", argv[1]);
        return 2;
    }
    ID3DBlob* code = nullptr;
    ID3DBlob* errors = nullptr;
    const HRESULT hr = D3DCompile(source.data(), source.size(), argv[1], nullptr, nullptr, argv[2], argv[3],
                                  D3DCOMPILE_OPTIMIZATION_LEVEL3, 0, &code, &errors);
    if (errors) {
        // The message is as long as the blob says; it need not end in a NUL.
        std::fprintf(stderr, "%.*s\n", static_cast<int>(errors->GetBufferSize()),
                     static_cast<const char*>(errors->GetBufferPointer()));
        errors->Release();
    }
    if (FAILED(hr) || !code) {
        std::fprintf(stderr, "shader_bytes: %s (%s, %s) did not compile: 0x%08lX\n", argv[1], argv[2], argv[3],
                     static_cast<unsigned long>(hr));
        return 1;
    }
    const auto* bytes = static_cast<const unsigned char*>(code->GetBufferPointer());
    const std::size_t size = code->GetBufferSize();
    std::string text = "// Made by shader_bytes from " + std::string(argv[1]) + " (" + argv[2] + ", " + argv[3] +
                       "); do not edit.\n#pragma once\nstatic const unsigned char " + argv[4] + "[] = {";
    char number[16];
    for (std::size_t i = 0; i < size; ++i) {
        std::snprintf(number, sizeof number, "%s%u,", i % 16 ? " " : "\n    ", bytes[i]);
        text += number;
    }
    text += "\n};\n";
    code->Release();
    // Written whole to a new name and then put in place: a build stopped halfway
    // leaves no half header for the next build to take.
    const std::string partial = std::string(argv[5]) + ".partial";
    std::FILE* out = std::fopen(partial.c_str(), "wb");
    if (!out || std::fwrite(text.data(), 1, text.size(), out) != text.size() || std::fclose(out) != 0) {
        std::fprintf(stderr, "shader_bytes: cannot write %s\n", partial.c_str());
        return 2;
    }
    if (!MoveFileExA(partial.c_str(), argv[5], MOVEFILE_REPLACE_EXISTING)) {
        std::fprintf(stderr, "shader_bytes: cannot put %s in place\n", argv[5]);
        return 2;
    }
    return 0;
}
