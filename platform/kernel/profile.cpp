// Profile files, read and written whole; a write keeps every other line.
#include "platform/kernel/profile.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/kernel/system.h"

namespace {

// Reads and writes INI files straight from disk, with nothing kept in memory between calls. A
// lookup resolves the file name, reads the whole file, splits it into lines and scans one section.
// A write does the same scan under a lock file shared between processes, edits the line list and
// hands it to WriteAll, which replaces the file by a rename. Readers take no lock, because the
// rename shows them either the old file or the new one. The WIN.INI calls at the end pass that
// name to the private-file functions.
struct Line {
    std::string text;   // without its end
    std::string end;    // "\r\n", "\n" or "" (last line without an end)
};

// The carriage return is dropped at the right end too: a last line "x=1\r" without a newline keeps
// it in its text, and it must not end up in the value.
std::string Trim(const std::string& s) {
    size_t b = 0;
    size_t e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t')) {
        ++b;
    }
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r')) {
        --e;
    }
    return s.substr(b, e - b);
}

// A null or empty name fails here, which makes reads fall back to the default and writes answer
// FALSE. A slash, backslash or colon marks a path, which is resolved without the Windows
// directory.
bool HostPath(LPCSTR file, std::string* out) {
    if (file == nullptr || *file == '\0') {
        return false;
    }
    if (std::strpbrk(file, "/\\:") == nullptr) {
        return KrnPathToHost(file, KrnWindowsDirHost().c_str(), out);
    }
    return KrnPathToHost(file, nullptr, out);
}

bool ReadAll(const std::string& path, std::string* data) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) {
        return false;
    }
    char buf[8192];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
        data->append(buf, n);
    }
    std::fclose(f);
    return true;
}

// Joining text and end of the lines in order gives back the data exactly; WriteAll relies on this
// to keep untouched lines as they were. "a\r\nb" gives {"a", "\r\n"} and {"b", ""}.
std::vector<Line> Split(const std::string& data) {
    std::vector<Line> lines;
    size_t pos = 0;
    while (pos < data.size()) {
        size_t nl = data.find('\n', pos);
        Line l;
        if (nl == std::string::npos) {
            l.text = data.substr(pos);
            pos = data.size();
        } else {
            size_t end = nl;
            if (end > pos && data[end - 1] == '\r') {
                --end;
                l.end = "\r\n";
            } else {
                l.end = "\n";
            }
            l.text = data.substr(pos, end - pos);
            pos = nl + 1;
        }
        lines.push_back(std::move(l));
    }
    return lines;
}

// The name of a section header line, or false.
bool SectionName(const std::string& text, std::string* name) {
    std::string t = Trim(text);
    if (t.size() < 2 || t[0] != '[') {
        return false;
    }
    size_t close = t.find(']');
    if (close == std::string::npos) {
        return false;
    }
    *name = Trim(t.substr(1, close - 1));
    return true;
}

// The key and value of a key line, or false (comments and lines without '=').
bool KeyValue(const std::string& text, std::string* key, std::string* value) {
    std::string t = Trim(text);
    if (t.empty() || t[0] == ';' || t[0] == '[') {
        return false;
    }
    // The first '=' splits the line, so "a=b=c" has the key "a" and the value "b=c".
    size_t eq = t.find('=');
    if (eq == std::string::npos) {
        return false;
    }
    *key = Trim(t.substr(0, eq));
    if (value != nullptr) {
        *value = Trim(t.substr(eq + 1));
    }
    return !key->empty();
}

bool Same(const std::string& a, LPCSTR b) {
    return KrnCompareNoCase(a.c_str(), b) == 0;
}

// Index range [first, end) of the lines of a section (after its header), or
// first == -1 when missing; header gets the header's index.
void FindSection(const std::vector<Line>& lines, LPCSTR section, int* header, int* end) {
    *header = -1;
    *end = -1;
    // The section runs up to the next header of whatever name, so blank lines and comments before
    // that header belong to it. With the lines "[A]", "x=1", "", "[B]", section A has header 0 and
    // end 3. Of two sections with the same name the first is used.
    std::string name;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (!SectionName(lines[i].text, &name)) {
            continue;
        }
        if (*header >= 0) {
            *end = static_cast<int>(i);
            return;
        }
        if (Same(name, section)) {
            *header = static_cast<int>(i);
        }
    }
    if (*header >= 0) {
        *end = static_cast<int>(lines.size());
    }
}

int CopyList(const std::vector<std::string>& items, LPSTR buffer, int size) {
    if (buffer == nullptr || size <= 0) {
        return 0;
    }
    if (size == 1) {
        buffer[0] = '\0';
        return 0;
    }
    // One byte is held back for the final NUL. For "ab" and "cde" with size 6, "ab" takes 3 bytes
    // with its NUL; "cde" needs 4 and 2 are left, so 'c' alone is copied, two NULs follow and the
    // answer is 4.
    int pos = 0;
    for (const std::string& it : items) {
        int need = static_cast<int>(it.size()) + 1;
        if (pos + need > size - 1) {
            // Cut short: keep what fits, end with two NULs.
            int room = size - 2 - pos;
            if (room > 0) {
                std::memcpy(buffer + pos, it.data(), static_cast<size_t>(room));
                pos += room;
            }
            buffer[size - 2] = '\0';
            buffer[size - 1] = '\0';
            return size - 2;
        }
        std::memcpy(buffer + pos, it.c_str(), static_cast<size_t>(need));
        pos += need;
    }
    buffer[pos] = '\0';
    // An empty list must still end in two NULs, for a caller that walks the items until it meets
    // an empty one.
    if (pos == 0 && size > 1) {
        buffer[1] = '\0';
    }
    return pos;
}

int CopyValue(std::string v, LPSTR buffer, int size) {
    if (buffer == nullptr || size <= 0) {
        return 0;
    }
    // A lone quote stays as it is. The default of GetPrivateProfileString passes through here as
    // well and loses its quotes in the same way.
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) {
        v = v.substr(1, v.size() - 2);
    }
    int n = static_cast<int>(v.size());
    if (n > size - 1) {
        n = size - 1;
    }
    std::memcpy(buffer, v.data(), static_cast<size_t>(n));
    buffer[n] = '\0';
    return n;
}

bool Lookup(LPCSTR section, LPCSTR key, LPCSTR file, std::string* value) {
    std::string path;
    std::string data;
    if (!HostPath(file, &path) || !ReadAll(path, &data)) {
        return false;
    }
    std::vector<Line> lines = Split(data);
    int header;
    int end;
    FindSection(lines, section, &header, &end);
    std::string k;
    // KeyValue fills value for each key line it passes, so after a failed search value may hold
    // the text of another key. Callers must use it only when the answer is true. The first
    // matching key wins.
    for (int i = header + 1; header >= 0 && i < end; ++i) {
        if (KeyValue(lines[i].text, &k, value) && Same(k, key)) {
            return true;
        }
    }
    return false;
}

bool WriteAll(const std::string& path, const std::vector<Line>& lines) {
    std::string data;
    for (const Line& l : lines) {
        data += l.text;
        data += l.end;
    }
    // The temporary file lies beside the target, so the rename stays on one file system and swaps
    // the file in one step. The process id keeps two processes from using the same name.
    std::string tmp = path + ".tmp" + std::to_string(getpid());
    struct stat st{};
    mode_t mode = stat(path.c_str(), &st) == 0 ? (st.st_mode & 0777) : 0644;
    int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, mode);
    if (fd < 0) {
        return false;
    }
    size_t done = 0;
    while (done < data.size()) {
        ssize_t n = write(fd, data.data() + done, data.size() - done);
        if (n <= 0) {
            close(fd);
            unlink(tmp.c_str());
            return false;
        }
        done += static_cast<size_t>(n);
    }
    if (fsync(fd) != 0 || close(fd) != 0 || rename(tmp.c_str(), path.c_str()) != 0) {
        unlink(tmp.c_str());
        return false;
    }
    return true;
}

}  // namespace

int GetPrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR def, LPSTR buffer, int size, LPCSTR file) {
    // A null section wins over a null key. A file that cannot be read gives an empty list; def is
    // not used for lists.
    if (section == nullptr || key == nullptr) {
        std::vector<std::string> items;
        std::string path;
        std::string data;
        if (HostPath(file, &path) && ReadAll(path, &data)) {
            std::vector<Line> lines = Split(data);
            std::string name;
            if (section == nullptr) {
                for (const Line& l : lines) {
                    if (SectionName(l.text, &name)) {
                        items.push_back(name);
                    }
                }
            } else {
                int header;
                int end;
                FindSection(lines, section, &header, &end);
                for (int i = header + 1; header >= 0 && i < end; ++i) {
                    if (KeyValue(lines[i].text, &name, nullptr)) {
                        items.push_back(name);
                    }
                }
            }
        }
        return CopyList(items, buffer, size);
    }
    std::string value;
    if (!Lookup(section, key, file, &value)) {
        value = def != nullptr ? def : "";
    }
    return CopyValue(value, buffer, size);
}

int GetPrivateProfileInt(LPCSTR section, LPCSTR key, int def, LPCSTR file) {
    std::string value;
    if (section == nullptr || key == nullptr || !Lookup(section, key, file, &value)) {
        return def;
    }
    const char* p = value.c_str();
    bool neg = false;
    if (*p == '-' || *p == '+') {
        neg = *p == '-';
        ++p;
    }
    if (*p < '0' || *p > '9') {
        return def;
    }
    long v = 0;
    // Reading stops once v has reached 1000000, so it stays below ten million and cannot overflow.
    // Text after the number is ignored: "12 pt" gives 12.
    while (*p >= '0' && *p <= '9' && v < 1000000) {
        v = v * 10 + (*p - '0');
        ++p;
    }
    if (neg) {
        v = -v;
    }
    // Values that fit a signed or an unsigned 16-bit number pass unchanged; others keep their low
    // 16 bits, read as signed. 65535 stays 65535, 70000 becomes 4464 and 100000 becomes -31072.
    if (v < -32768 || v > 65535) {
        v = static_cast<int16_t>(static_cast<uint16_t>(v & 0xFFFF));
    }
    return static_cast<int>(v);
}

BOOL WritePrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR file) {
    std::string path;
    if (!HostPath(file, &path)) {
        return FALSE;
    }
    if (section == nullptr) {
        return TRUE;  // nothing is cached: nothing to flush
    }
    // Profile writers in all processes take turns through one lock file.
    const char* runtime = KrnRuntimeDir();
    int lockFd = runtime == nullptr ? -1 : open((std::string(runtime) + "/profile.lck").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lockFd >= 0) {
        flock(lockFd, LOCK_EX);
    }
    // Reading has to come after taking the lock, or a change stored by another writer in between
    // would be overwritten. A missing file reads as no lines, and the write then creates it.
    std::string data;
    ReadAll(path, &data);
    std::vector<Line> lines = Split(data);
    std::string eol = "\r\n";
    if (!lines.empty() && !lines[0].end.empty()) {
        eol = lines[0].end;
    }
    int header;
    int end;
    FindSection(lines, section, &header, &end);
    bool changed = false;
    if (key == nullptr) {
        if (header >= 0) {
            lines.erase(lines.begin() + header, lines.begin() + end);
            changed = true;
        }
    } else if (header < 0) {
        if (value != nullptr) {
            // Without an end on the old last line, the new header would be joined onto it.
            if (!lines.empty() && lines.back().end.empty()) {
                lines.back().end = eol;
            }
            if (!lines.empty() && !Trim(lines.back().text).empty()) {
                lines.push_back(Line{"", eol});
            }
            lines.push_back(Line{"[" + std::string(section) + "]", eol});
            lines.push_back(Line{std::string(key) + "=" + value, eol});
            changed = true;
        }
    } else {
        std::string k;
        int found = -1;
        // Starting at the header lets a section without keys take its first key directly below it.
        // Otherwise a new key goes after the last key line, ahead of the blank lines that part the
        // section from the next.
        int lastKey = header;
        for (int i = header + 1; i < end; ++i) {
            if (KeyValue(lines[i].text, &k, nullptr)) {
                lastKey = i;
                if (found < 0 && Same(k, key)) {
                    found = i;
                }
            }
        }
        if (found >= 0) {
            if (value == nullptr) {
                lines.erase(lines.begin() + found);
            } else {
                lines[found].text = std::string(key) + "=" + value;
            }
            changed = true;
        } else if (value != nullptr) {
            if (lines[lastKey].end.empty()) {
                lines[lastKey].end = eol;
            }
            lines.insert(lines.begin() + lastKey + 1, Line{std::string(key) + "=" + value, eol});
            changed = true;
        }
    }
    // Deleting a key or section that is not there leaves the file unwritten and still answers
    // TRUE.
    bool ok = !changed || WriteAll(path, lines);
    if (lockFd >= 0) {
        flock(lockFd, LOCK_UN);
        close(lockFd);
    }
    return ok ? TRUE : FALSE;
}

int GetProfileString(LPCSTR section, LPCSTR key, LPCSTR def, LPSTR buffer, int size) {
    return GetPrivateProfileString(section, key, def, buffer, size, "WIN.INI");
}

int GetProfileInt(LPCSTR section, LPCSTR key, int def) {
    return GetPrivateProfileInt(section, key, def, "WIN.INI");
}

BOOL WriteProfileString(LPCSTR section, LPCSTR key, LPCSTR value) {
    return WritePrivateProfileString(section, key, value, "WIN.INI");
}
