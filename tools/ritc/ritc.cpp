// ritc: compiles text sources into one resource-text (.RI) file.
//   ritc [-c] -o OUTPUT SOURCE...   (-c: compressed with a code tree)
// Several sources are read as one text, in the order given, so a number
// used in two of them is refused like a number used twice in one.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tools/ritc/riwrite.h"

int main(int argc, char** argv) {
    bool compress = false;
    const char* output = nullptr;
    std::vector<const char*> inputs;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-c") == 0) {
            compress = true;
        } else if (std::strcmp(argv[i], "-o") == 0 && i + 1 < argc) {
            output = argv[++i];
        } else {
            inputs.push_back(argv[i]);
        }
    }
    if (output == nullptr || inputs.empty()) {
        std::fprintf(stderr, "usage: ritc [-c] -o OUTPUT SOURCE...\n");
        return 2;
    }
    std::vector<RiText> texts;
    std::string error;
    std::vector<bool> seen(65536, false);
    for (const char* input : inputs) {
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
        if (!source.empty() && source.back() != '\n') {
            source.push_back('\n');
        }
        std::vector<RiText> more;
        if (!RiParseSource(source, more, error)) {
            std::fprintf(stderr, "%s: %s\n", input, error.c_str());
            return 1;
        }
        for (const RiText& t : more) {
            if (seen[t.id]) {
                std::fprintf(stderr, "%s: text %u is given in an earlier source too\n", input, t.id);
                return 1;
            }
            seen[t.id] = true;
        }
        texts.insert(texts.end(), more.begin(), more.end());
    }
    std::vector<uint8_t> image;
    if (!RiBuild(texts, compress, image, error)) {
        std::fprintf(stderr, "%s: %s\n", output, error.c_str());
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
