// Resource compiler: reads a resource script and writes C++ source that
// holds the module's resource directory (see platform/kernel/resource.h for
// the byte formats of each resource type).
//
//   calcora_rc [-I dir]... [-D NAME[=value]]... -o out.cpp [-d out.d] script.rc
//
// The stages and what each keeps are described in tools/rc/rc.h.
#include "tools/rc/rc.h"

#include <cstdio>
#include <string>
#include <vector>

namespace rc {

bool g_failed = false;

void Fail(const std::string& where, const std::string& msg) {
    if (!g_failed) {
        std::fprintf(stderr, "%s: error: %s\n", where.c_str(), msg.c_str());
    }
    g_failed = true;
}

}  // namespace rc

int main(int argc, char** argv) {
    std::vector<std::string> includes;
    rc::Defines defs;
    std::string out;
    std::string dep;
    std::string script;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&](std::string* v) {
            if (a.size() > 2) {
                *v = a.substr(2);
                return true;
            }
            if (i + 1 < argc) {
                *v = argv[++i];
                return true;
            }
            return false;
        };
        std::string v;
        if (a.rfind("-I", 0) == 0 && value(&v)) {
            includes.push_back(v);
        } else if (a.rfind("-D", 0) == 0 && value(&v)) {
            size_t eq = v.find('=');
            defs.map[v.substr(0, eq)] = eq == std::string::npos ? "1" : v.substr(eq + 1);
        } else if (a.rfind("-o", 0) == 0 && value(&v)) {
            out = v;
        } else if (a.rfind("-d", 0) == 0 && value(&v)) {
            dep = v;
        } else if (!a.empty() && a[0] != '-' && script.empty()) {
            script = a;
        } else {
            std::fprintf(stderr, "usage: calcora_rc [-I dir] [-D name=value] -o out.cpp [-d out.d] script.rc\n");
            return 2;
        }
    }
    if (out.empty() || script.empty()) {
        std::fprintf(stderr, "usage: calcora_rc [-I dir] [-D name=value] -o out.cpp [-d out.d] script.rc\n");
        return 2;
    }
    rc::Preprocessor pp(includes, &defs);
    std::vector<rc::Token> toks;
    if (!pp.Run(script, &toks)) {
        return 1;
    }
    size_t cut = script.find_last_of('/');
    rc::Compiler c(std::move(toks), &defs, &pp, cut == std::string::npos ? "." : script.substr(0, cut));
    if (!c.Run() || rc::g_failed) {
        return 1;
    }
    if (!rc::WriteSource(out, c.resources())) {
        std::fprintf(stderr, "%s: error: cannot write\n", out.c_str());
        return 1;
    }
    if (!dep.empty()) {
        rc::WriteDepends(dep, out, pp.files());
    }
    return 0;
}
