// ritc: compiles a text source into a resource-text (.RI) file.
//   ritc [-c] -o OUTPUT SOURCE      (-c: compressed with a code tree)
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tools/ritc/riwrite.h"

int main(int argc, char** argv) {
    bool compress = false;
    const char* output = nullptr;
    const char* input = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-c") == 0) {
            compress = true;
        } else if (std::strcmp(argv[i], "-o") == 0 && i + 1 < argc) {
            output = argv[++i];
        } else {
            input = argv[i];
        }
    }
    if (output == nullptr || input == nullptr) {
        std::fprintf(stderr, "usage: ritc [-c] -o OUTPUT SOURCE\n");
        return 2;
    }
    FILE* in = std::fopen(input, "rb");
    if (in == nullptr) {
        std::fprintf(stderr, "ritc: cannot open %s\n", input);
        return 1;
    }
    std::string source;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, in)) > 0) {
        source.append(buf, n);
    }
    std::fclose(in);
    std::vector<RiText> texts;
    std::string error;
    std::vector<uint8_t> image;
    if (!RiParseSource(source, texts, error) || !RiBuild(texts, compress, image, error)) {
        std::fprintf(stderr, "%s: %s\n", input, error.c_str());
        return 1;
    }
    FILE* out = std::fopen(output, "wb");
    if (out == nullptr || std::fwrite(image.data(), 1, image.size(), out) != image.size()) {
        std::fprintf(stderr, "ritc: cannot write %s\n", output);
        if (out) {
            std::fclose(out);
        }
        return 1;
    }
    return std::fclose(out) == 0 ? 0 : 1;
}
