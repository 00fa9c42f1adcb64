// Python's sqlite3 as the judge of query results: a table of the same
// records as the sheet, and each query's rows as sorted lines of fields
// joined by "|" (numbers as %.10g), each query's lines ended by "--".
#pragma once

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace dbtest {

inline bool HaveSqlite() { return std::system("python3 -c 'import sqlite3' >/dev/null 2>&1") == 0; }

// `setup` is Python that fills the connection `db`.
inline std::vector<std::vector<std::string>> SqliteAnswers(const std::string& setup,
                                                           const std::vector<std::string>& queries) {
    const char* home = std::getenv("CALCORA_HOME");
    const std::string script = std::string(home ? home : "/tmp") + "/sqlite_judge.py";
    {
        std::ofstream py(script);
        py << "import sqlite3\n"
              "db = sqlite3.connect(':memory:')\n"
           << setup
           << "def f(v):\n"
              "  return '%.10g' % v if isinstance(v, (int, float)) else ('' if v is None else str(v))\n"
              "for q in [\n";
        for (const std::string& q : queries) py << "  \"" << q << "\",\n";
        py << "]:\n"
              "  for l in sorted('|'.join(f(v) for v in r) for r in db.execute(q).fetchall()): print(l)\n"
              "  print('--')\n";
    }
    std::vector<std::vector<std::string>> out(1);
    FILE* p = popen(("python3 " + script).c_str(), "r");
    if (!p) return {};
    char line[512];
    while (std::fgets(line, sizeof line, p)) {
        std::string s = line;
        if (!s.empty() && s.back() == '\n') s.pop_back();
        if (s == "--") out.emplace_back();
        else out.back().push_back(s);
    }
    pclose(p);
    out.pop_back();
    std::remove(script.c_str());
    return out;
}

}  // namespace dbtest
