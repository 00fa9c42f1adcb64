// Directory listings for list boxes and combo boxes (LB_DIR, CB_DIR): the
// files matching a path pattern, then the sub-directories as "[NAME]" and
// the drives as "[-c-]", as DOS sees them.
#include <string>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/user/internal.h"

namespace user {

std::vector<std::string> DirListEntries(const char* spec, UINT attributes) {
    std::vector<std::string> out;
    std::string pattern = spec != nullptr && *spec != 0 ? spec : "*.*";
    const uint8_t fileBits = static_cast<uint8_t>(attributes & (DOS_ATTR_READONLY | DOS_ATTR_HIDDEN | DOS_ATTR_SYSTEM |
                                                                DOS_ATTR_ARCHIVE));
    const bool exclusive = (attributes & DDL_EXCLUSIVE) != 0;
    DosFindData find;
    // Plain files are listed unless the list is exclusive to other kinds.
    if (!exclusive || fileBits != 0) {
        for (DosErr e = DosFindFirst(pattern.c_str(), fileBits, &find); e == DOSERR_OK; e = DosFindNext(&find)) {
            if ((find.attributes & DOS_ATTR_DIRECTORY) != 0) {
                continue;
            }
            if (exclusive && (find.attributes & fileBits) == 0) {
                continue;
            }
            out.push_back(find.name);
        }
        DosFindClose(&find);
    }
    if ((attributes & DDL_DIRECTORY) != 0) {
        // The directories of the pattern's directory, whatever its
        // name pattern.
        size_t sep = pattern.find_last_of("\\/");
        std::string dir = sep != std::string::npos ? pattern.substr(0, sep + 1)
                          : pattern.size() >= 2 && pattern[1] == ':' ? pattern.substr(0, 2)
                                                                     : std::string();
        std::string all = dir + "*.*";
        for (DosErr e = DosFindFirst(all.c_str(), DOS_ATTR_DIRECTORY, &find); e == DOSERR_OK; e = DosFindNext(&find)) {
            if ((find.attributes & DOS_ATTR_DIRECTORY) != 0 && std::string(find.name) != ".") {
                out.push_back(std::string("[") + find.name + "]");
            }
        }
        DosFindClose(&find);
    }
    if ((attributes & DDL_DRIVES) != 0) {
        for (int d = 0; d < 26; ++d) {
            if (!DosDriveFolder(d).empty()) {
                out.push_back(std::string("[-") + static_cast<char>('a' + d) + "-]");
            }
        }
    }
    return out;
}

LRESULT DirListFill(HWND list, UINT addMessage, UINT attributes, const char* spec, LRESULT error) {
    LRESULT last = error;
    for (const std::string& entry : DirListEntries(spec, attributes)) {
        last = SendMessage(list, addMessage, 0, reinterpret_cast<LPARAM>(entry.c_str()));
        if (last == error) {
            break;
        }
    }
    return last;
}

}  // namespace user
