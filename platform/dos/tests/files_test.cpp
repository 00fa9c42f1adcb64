/*
 * Checks opening, reading, writing, seeking, sharing and region locks of the Dos calls against
 * real files in the fixture's D: folder. Tests act through DOS paths and then read the folder
 * directly to see what reached the disk. Rules between processes use a Peer, whose lambda opens or
 * locks in another process: its result is checked first, so that the hold is known to exist, then
 * this process makes its own attempts, and Stop ends the hold. Handles and locks last until
 * closed, so the order of closes decides which later calls succeed.
 */
#include "platform/dos/testapi.h"
#include "testsupport/dos_fixture.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

namespace {

using FileTest = DosDriveTest;

// Walks a table of opens that must fail, each with its own error code, then tries handles that no
// open has returned.
TEST_F(FileTest, OpenErrors) {
    MakeFile("EXISTS.TXT", "abc");
    MakeFile("RO.TXT", "abc");
    std::filesystem::create_directories(root / "DIR");
    // The attribute is set only after MakeFile has written the content, since a read-only file
    // could refuse that write.
    ASSERT_EQ(DosSetAttributes("D:\\RO.TXT", DOS_ATTR_READONLY), 0);
    // Each row breaks one rule. Access 3 and sharing bits 0x50 lie just past the defined codes, as
    // deny none is 0x40. Action 3 is no defined choice for an existing file, and action 0 asks for
    // failure in both cases, so neither can be carried out.
    struct Case {
        const char* path;
        uint16_t mode;
        uint16_t action;
        DosErr err;
    } cases[] = {
        {"D:\\MISSING.TXT", DOS_ACCESS_READ, DOS_EXISTS_OPEN, DOSERR_FILE_NOT_FOUND},
        {"D:\\NODIR\\X.TXT", DOS_ACCESS_READ, DOS_EXISTS_OPEN | DOS_ABSENT_CREATE, DOSERR_PATH_NOT_FOUND},
        {"D:\\EXISTS.TXT", DOS_ACCESS_READWRITE, DOS_EXISTS_FAIL | DOS_ABSENT_CREATE, DOSERR_FILE_EXISTS},
        {"D:\\DIR", DOS_ACCESS_READ, DOS_EXISTS_OPEN, DOSERR_ACCESS_DENIED},
        {"D:\\", DOS_ACCESS_READ, DOS_EXISTS_OPEN, DOSERR_ACCESS_DENIED},
        {"D:\\RO.TXT", DOS_ACCESS_WRITE, DOS_EXISTS_OPEN, DOSERR_ACCESS_DENIED},
        {"D:\\RO.TXT", DOS_ACCESS_READ, DOS_EXISTS_REPLACE, DOSERR_ACCESS_DENIED},
        {"D:\\EXISTS.TXT", 3, DOS_EXISTS_OPEN, DOSERR_INVALID_ACCESS},
        {"D:\\EXISTS.TXT", 0x50, DOS_EXISTS_OPEN, DOSERR_INVALID_ACCESS},
        {"D:\\EXISTS.TXT", DOS_ACCESS_READ, 3, DOSERR_INVALID_FUNCTION},
        {"D:\\EXISTS.TXT", DOS_ACCESS_READ, 0, DOSERR_INVALID_FUNCTION},
        {"Q:\\EXISTS.TXT", DOS_ACCESS_READ, DOS_EXISTS_OPEN, DOSERR_INVALID_DRIVE},
        {"D:\\EX?STS.TXT", DOS_ACCESS_READ, DOS_EXISTS_OPEN, DOSERR_INVALID_NAME},
    };
    for (const Case& c : cases) {
        // Starts at a value other than DOS_NO_HANDLE, so the check below proves that a failed open
        // overwrites the caller's handle.
        DosHandle h = 1;
        EXPECT_EQ(DosExtOpen(c.path, c.mode, 0, c.action, &h), c.err) << c.path << " " << c.mode;
        EXPECT_EQ(h, DOS_NO_HANDLE);
    }
    // The refused DOS_EXISTS_REPLACE must be turned down before the file is cut, or the content
    // would be gone despite the error.
    EXPECT_EQ(ReadFile("RO.TXT"), "abc");
    uint32_t n;
    char buf[4];
    // Handles are given out from 5 up, and this test has none open, so low, high and no-handle
    // values must all be refused alike.
    for (DosHandle bad : {DosHandle{0}, DosHandle{4}, DosHandle{200}, DOS_NO_HANDLE}) {
        EXPECT_EQ(DosRead(bad, buf, 1, &n), DOSERR_INVALID_HANDLE);
        EXPECT_EQ(DosClose(bad), DOSERR_INVALID_HANDLE);
    }
}

// Opens one file by three routes and checks the reported action each time, then uses up the handle
// table.
TEST_F(FileTest, ActionsTakenAndHandleLimit) {
    DosHandle h;
    uint16_t took = 0;
    const uint16_t rw = DOS_ACCESS_READWRITE | DOS_SHARE_DENY_NONE;
    // The action joins two choices, one for an existing file and one for an absent file; took
    // tells which of them applied.
    ASSERT_EQ(DosExtOpen("D:\\A.TXT", rw, 0, DOS_EXISTS_OPEN | DOS_ABSENT_CREATE, &h, &took), 0);
    EXPECT_EQ(took, DOS_TOOK_CREATED);
    uint32_t n;
    ASSERT_EQ(DosWrite(h, "hello", 5, &n), 0);
    ASSERT_EQ(DosClose(h), 0);
    // The lower-case name must find A.TXT. Were case not folded, the call would create a second
    // file and report DOS_TOOK_CREATED.
    ASSERT_EQ(DosExtOpen("D:\\a.txt", rw, 0, DOS_EXISTS_OPEN | DOS_ABSENT_CREATE, &h, &took), 0);
    EXPECT_EQ(took, DOS_TOOK_OPENED);
    ASSERT_EQ(DosClose(h), 0);
    EXPECT_EQ(ReadFile("A.TXT"), "hello");
    ASSERT_EQ(DosExtOpen("D:\\a.txt", rw, 0, DOS_EXISTS_REPLACE | DOS_ABSENT_CREATE, &h, &took), 0);
    EXPECT_EQ(took, DOS_TOOK_REPLACED);
    // Replacing empties the file at open time, before anything is written through the new handle.
    EXPECT_EQ(ReadFile("A.TXT"), "");
    ASSERT_EQ(DosClose(h), 0);
    EXPECT_EQ(DosClose(h), DOSERR_INVALID_HANDLE);

    // Read-only applies to later opens. Checking it against the creating handle would make it
    // impossible to fill a new read-only file.
    ASSERT_EQ(DosCreateNew("D:\\RO.NEW", DOS_ATTR_READONLY, &h), 0);
    EXPECT_EQ(DosWrite(h, "x", 1, &n), 0);  // the creating handle may still write
    ASSERT_EQ(DosClose(h), 0);
    uint8_t attr;
    ASSERT_EQ(DosGetAttributes("D:\\RO.NEW", &attr), 0);
    EXPECT_TRUE(attr & DOS_ATTR_READONLY);

    std::vector<DosHandle> handles;
    DosErr err = 0;
    while (err == 0) {
        // A sharing mode of deny none lets the same file be opened again and again, so only the
        // handle limit can end the loop.
        err = DosOpen("D:\\A.TXT", DOS_ACCESS_READ | DOS_SHARE_DENY_NONE, &h);
        if (err == 0) handles.push_back(h);
    }
    EXPECT_EQ(err, DOSERR_TOO_MANY_OPEN);
    // Numbers 0 to 4 are not handed out, so a limit of 20, say, would allow 15 opens, numbered 5
    // to 19.
    EXPECT_EQ(handles.size(), static_cast<size_t>(DOS_MAX_HANDLES - 5));
    EXPECT_EQ(handles.front(), 5);
    for (DosHandle x : handles) EXPECT_EQ(DosClose(x), 0);
}

// Follows one handle through a chain of steps in which each starts from the position and size the
// last one left, so the order matters.
TEST_F(FileTest, ReadWriteSeekTruncate) {
    DosHandle h;
    ASSERT_EQ(DosCreate("D:\\DATA.BIN", 0, &h), 0);
    uint32_t n = 0, pos = 0;
    ASSERT_EQ(DosWrite(h, "0123456789", 10, &n), 0);
    EXPECT_EQ(n, 10u);
    ASSERT_EQ(DosSeek(h, 4, DOS_SEEK_SET, &pos), 0);
    EXPECT_EQ(pos, 4u);
    ASSERT_EQ(DosWrite(h, "", 0, &n), 0);  // a write of nothing cuts the file here
    EXPECT_EQ(ReadFile("DATA.BIN"), "0123");
    ASSERT_EQ(DosSeek(h, 0, DOS_SEEK_END, &pos), 0);
    EXPECT_EQ(pos, 4u);
    ASSERT_EQ(DosSeek(h, 2, DOS_SEEK_END, &pos), 0);  // past the end; the gap reads as zeros
    // The file is 4 bytes long and the position is 4 + 2 = 6, so Z becomes byte 6, bytes 4 and 5
    // are zero and the size is 7.
    ASSERT_EQ(DosWrite(h, "Z", 1, &n), 0);
    EXPECT_EQ(ReadFile("DATA.BIN"), std::string("0123\0\0Z", 7));
    // The write left the position at 7, and 7 - 3 = 4 is where the truncate then cuts.
    ASSERT_EQ(DosSeek(h, -3, DOS_SEEK_CUR, &pos), 0);
    EXPECT_EQ(pos, 4u);
    ASSERT_EQ(DosTruncate(h), 0);
    EXPECT_EQ(ReadFile("DATA.BIN"), "0123");
    // From a size of 4 this would land on -1. The position stays usable and only the call fails.
    EXPECT_EQ(DosSeek(h, -5, DOS_SEEK_END, &pos), DOSERR_SEEK);
    EXPECT_EQ(DosSeek(h, 0, 3, &pos), DOSERR_INVALID_FUNCTION);
    ASSERT_EQ(DosSeek(h, static_cast<int32_t>(0xFFFFFFF0u), DOS_SEEK_SET, &pos), 0);  // unsigned from the start
    // As a signed offset the value is -16; counted from the start it must be read as unsigned, not
    // refused as negative.
    EXPECT_EQ(pos, 0xFFFFFFF0u);
    // 0xFFFFFFF0 + 0x20 is 0x100000010, which no longer fits in 32 bits. It must be an error, not
    // a wrap to 0x10.
    EXPECT_EQ(DosSeek(h, 0x20, DOS_SEEK_CUR, &pos), DOSERR_SEEK);
    ASSERT_EQ(DosSeek(h, 1, DOS_SEEK_SET, &pos), 0);
    char buf[16] = {};
    ASSERT_EQ(DosRead(h, buf, sizeof buf, &n), 0);  // a short read is no error
    // The position was 1 in a 4-byte file, so 3 of the 16 requested bytes exist. The next read, at
    // the end, gives 0 bytes and still no error.
    EXPECT_EQ(n, 3u);
    EXPECT_EQ(std::string(buf, n), "123");
    ASSERT_EQ(DosRead(h, buf, 4, &n), 0);
    EXPECT_EQ(n, 0u);
    ASSERT_EQ(DosCommit(h), 0);
    uint32_t size = 0;
    ASSERT_EQ(DosFileSize(h, &size), 0);
    EXPECT_EQ(size, 4u);

    // DOS times have two-second steps; 14 is even and so comes back unchanged.
    uint16_t date = DosPackDate(1994, 3, 7), time = DosPackTime(8, 30, 14), d2, t2;
    ASSERT_EQ(DosSetFileTime(h, date, time), 0);
    ASSERT_EQ(DosGetFileTime(h, &d2, &t2), 0);
    EXPECT_EQ(d2, date);
    EXPECT_EQ(t2, time);
    // Month 0 can be packed into the bits but is no date, so it has to be caught when the time is
    // set.
    EXPECT_EQ(DosSetFileTime(h, DosPackDate(1994, 0, 7), time), DOSERR_INVALID_PARAMETER);
    ASSERT_EQ(DosClose(h), 0);

    // Access is checked per handle.
    ASSERT_EQ(DosOpen("D:\\DATA.BIN", DOS_ACCESS_READ, &h), 0);
    EXPECT_EQ(DosWrite(h, "x", 1, &n), DOSERR_ACCESS_DENIED);
    // An empty write would change the file's length, so it needs write access just as a write of
    // data does.
    EXPECT_EQ(DosWrite(h, "", 0, &n), DOSERR_ACCESS_DENIED);
    ASSERT_EQ(DosClose(h), 0);
    ASSERT_EQ(DosOpen("D:\\DATA.BIN", DOS_ACCESS_WRITE, &h), 0);
    EXPECT_EQ(DosRead(h, buf, 1, &n), DOSERR_ACCESS_DENIED);
    ASSERT_EQ(DosClose(h), 0);
    EXPECT_EQ(ReadFile("DATA.BIN"), "0123");
}

using testsupport::Peer;

// The DOS sharing rules: a sharing mode denies what later opens may do, and
// an open is refused when what it does is denied or what it denies is done.
bool Allowed(uint16_t first, uint16_t second) {
    // Read-write counts as both reading and writing, so each test excludes only the one opposite
    // access.
    auto reads = [](uint16_t m) { return (m & DOS_ACCESS_MASK) != DOS_ACCESS_WRITE; };
    auto writes = [](uint16_t m) { return (m & DOS_ACCESS_MASK) != DOS_ACCESS_READ; };
    auto deniesRead = [](uint16_t m) {
        return (m & DOS_SHARE_MASK) == DOS_SHARE_DENY_ALL || (m & DOS_SHARE_MASK) == DOS_SHARE_DENY_READ;
    };
    auto deniesWrite = [](uint16_t m) {
        return (m & DOS_SHARE_MASK) == DOS_SHARE_DENY_ALL || (m & DOS_SHARE_MASK) == DOS_SHARE_DENY_WRITE;
    };
    bool compat1 = (first & DOS_SHARE_MASK) == DOS_SHARE_COMPAT, compat2 = (second & DOS_SHARE_MASK) == DOS_SHARE_COMPAT;
    // Compatibility mode tolerates other compatibility opens of the same process only. The pairs
    // judged here come from two processes, so one such side is enough to refuse.
    if (compat1 || compat2) return false;  // different processes
    // The check runs both ways. With a first open of read-write, deny write, a second of read,
    // deny none passes; read, deny write fails, because the first open already writes.
    return !(reads(second) && deniesRead(first)) && !(writes(second) && deniesWrite(first)) &&
           !(reads(first) && deniesRead(second)) && !(writes(first) && deniesWrite(second));
}

// Tries all 15 x 15 pairs of access and sharing mode, with the first open in the peer and the
// second here, and compares each with Allowed.
TEST_F(FileTest, SharingModesAcrossTwoProcesses) {
    MakeFile("SHARED.CW4", "data");
    const uint16_t accesses[] = {DOS_ACCESS_READ, DOS_ACCESS_WRITE, DOS_ACCESS_READWRITE};
    const uint16_t shares[] = {DOS_SHARE_COMPAT, DOS_SHARE_DENY_ALL, DOS_SHARE_DENY_WRITE, DOS_SHARE_DENY_READ,
                               DOS_SHARE_DENY_NONE};
    std::vector<uint16_t> modes;
    for (uint16_t s : shares) {
        // The two added flags lie outside the access and sharing masks, so Allowed gives the same
        // answer with or without them.
        for (uint16_t a : accesses) modes.push_back(static_cast<uint16_t>(a | s | DOS_OPEN_NO_CRITERR | DOS_OPEN_NO_INHERIT));
    }
    int allowedSeen = 0;
    for (uint16_t first : modes) {
        Peer peer([first] {
            DosHandle h;
            // The handle is deliberately left open: the peer's hold on the file is what the second
            // open is tested against.
            return DosOpen("D:\\shared.cw4", first, &h);
        });
        ASSERT_EQ(peer.result(), 0) << std::hex << first;
        for (uint16_t second : modes) {
            DosHandle h = DOS_NO_HANDLE;
            DosErr err = DosOpen("D:\\SHARED.CW4", second, &h);
            bool allowed = Allowed(first, second);
            EXPECT_EQ(err, allowed ? 0 : DOSERR_SHARING_VIOLATION) << std::hex << "first " << first << " second " << second;
            if (err == 0) {
                ++allowedSeen;
                // Each successful open is closed at once, or it would count against the next
                // second mode as well.
                EXPECT_EQ(DosClose(h), 0);
            }
        }
        peer.Stop();
        // Once the other process is gone, every mode opens again.
        DosHandle h;
        // Read-write with deny all conflicts with any other open, so its success shows that
        // nothing of the peer's hold remains.
        ASSERT_EQ(DosOpen("D:\\SHARED.CW4", DOS_ACCESS_READWRITE | DOS_SHARE_DENY_ALL, &h), 0);
        DosClose(h);
    }
    // Deny write leaves the other side one access (read), deny read one (write), deny none three,
    // deny all zero. Summed over both sides that is (1 + 1 + 3) x (1 + 1 + 3) = 25. Pairs with
    // compatibility mode add none.
    EXPECT_EQ(allowedSeen, 25);  // of the 144 pairs of sharing modes, 25 may be open together
    EXPECT_EQ(ReadFile("SHARED.CW4"), "data");
}

// Sharing modes also bind opens within one process; only compatibility opens may be combined
// freely there.
TEST_F(FileTest, SharingInOneProcessAndReplace) {
    MakeFile("ONE.CW4", "keep me");
    DosHandle held, other;
    // The layer's "held" open: read-write, deny write.
    ASSERT_EQ(DosExtOpen("D:\\ONE.CW4", 0x20A2, 0, DOS_EXISTS_OPEN, &held), 0);
    EXPECT_EQ(DosOpen("D:\\ONE.CW4", 0x20C0, &other), 0);  // read, deny none: allowed
    DosClose(other);
    // The replace asks for read-write access while held denies writing. The sharing check has to
    // come before the file is emptied, as the content check below shows.
    EXPECT_EQ(DosExtOpen("D:\\ONE.CW4", 0x2092, 0, DOS_EXISTS_REPLACE | DOS_ABSENT_CREATE, &other),
              DOSERR_SHARING_VIOLATION);
    EXPECT_EQ(ReadFile("ONE.CW4"), "keep me");  // a refused replace does not cut the file
    EXPECT_EQ(DosCreate("D:\\ONE.CW4", 0, &other), DOSERR_SHARING_VIOLATION);
    // Compatibility mode is shared within one process, never with a sharing mode.
    DosClose(held);
    DosHandle c1, c2;
    // A mode without sharing bits is compatibility mode, which c1 and c2 may share as both belong
    // to this process.
    ASSERT_EQ(DosOpen("D:\\ONE.CW4", DOS_ACCESS_READWRITE, &c1), 0);
    ASSERT_EQ(DosOpen("D:\\ONE.CW4", DOS_ACCESS_READ, &c2), 0);
    EXPECT_EQ(DosOpen("D:\\ONE.CW4", DOS_ACCESS_READ | DOS_SHARE_DENY_NONE, &other), DOSERR_SHARING_VIOLATION);
    DosClose(c1);
    DosClose(c2);
    // The same open failed a moment ago; it passes now that both compatibility handles are closed.
    ASSERT_EQ(DosOpen("D:\\ONE.CW4", DOS_ACCESS_READ | DOS_SHARE_DENY_NONE, &other), 0);
    DosClose(other);
}

// Counts the entries in the runtime folder's share directory to see that a record lives as long as
// some handle on its file.
TEST_F(FileTest, ShareRecordsGoWithTheLastHandle) {
    MakeFile("REC.CW4", "x");
    const std::filesystem::path records = std::filesystem::path(std::getenv("CALCORA_RUNTIME_DIR")) / "share";
    auto count = [&] {
        std::error_code ec;
        auto it = std::filesystem::directory_iterator(records, ec);
        // A directory that cannot be read, for instance because it does not exist yet, counts as
        // empty.
        return ec ? 0 : static_cast<int>(std::distance(it, std::filesystem::directory_iterator()));
    };
    // Later counts are compared with this one, so records already present do not disturb the test.
    const int before = count();
    DosHandle a, b;
    ASSERT_EQ(DosOpen("D:\\REC.CW4", DOS_ACCESS_READ | DOS_SHARE_DENY_WRITE, &a), 0);
    ASSERT_EQ(DosOpen("D:\\REC.CW4", DOS_ACCESS_READ | DOS_SHARE_DENY_WRITE, &b), 0);
    // Two opens of one file add a single entry, not one each.
    EXPECT_EQ(count(), before + 1);
    ASSERT_EQ(DosClose(a), 0);
    EXPECT_EQ(count(), before + 1);  // b still needs it
    EXPECT_EQ(DosOpen("D:\\REC.CW4", DOS_ACCESS_WRITE | DOS_SHARE_DENY_NONE, &a), DOSERR_SHARING_VIOLATION);
    ASSERT_EQ(DosClose(b), 0);
    EXPECT_EQ(count(), before);
    // The very open that b's deny write refused now succeeds, so the rule went away together with
    // the record.
    ASSERT_EQ(DosOpen("D:\\REC.CW4", DOS_ACCESS_WRITE | DOS_SHARE_DENY_NONE, &a), 0);
    DosClose(a);
}

// A file held open may be deleted or renamed only while no open denies
// writing to it; the rule holds whichever name the file is reached by.
TEST_F(FileTest, DeleteAndRenameRespectOpensThatDenyWriting) {
    // Deny all and deny write block everyone, this process included. Compatibility mode blocks
    // other processes only, and deny read or deny none blocks nobody, even when the holder itself
    // writes.
    struct Case {
        uint16_t mode;
        bool peerBlocks;  // held by another process
        bool ownBlocks;   // held by this process
    } cases[] = {
        {DOS_ACCESS_READ | DOS_SHARE_COMPAT, true, false},
        {DOS_ACCESS_READWRITE | DOS_SHARE_COMPAT, true, false},
        {DOS_ACCESS_READ | DOS_SHARE_DENY_ALL, true, true},
        {DOS_ACCESS_READ | DOS_SHARE_DENY_WRITE, true, true},
        {DOS_ACCESS_READWRITE | DOS_SHARE_DENY_WRITE, true, true},
        {DOS_ACCESS_READ | DOS_SHARE_DENY_READ, false, false},
        {DOS_ACCESS_READWRITE | DOS_SHARE_DENY_NONE, false, false},
    };
    const std::string alias = DosShortName("Held open file.cw4");
    for (const Case& c : cases) {
        for (bool byPeer : {true, false}) {
            // Each round ends with the file deleted, so it is made anew.
            MakeFile("Held open file.cw4", "held");
            const bool blocks = byPeer ? c.peerBlocks : c.ownBlocks;
            const DosErr want = blocks ? DOSERR_SHARING_VIOLATION : DOSERR_OK;
            const uint16_t mode = c.mode;
            // In the own rounds the peer opens nothing and reports success, which keeps the hold
            // in this process the only one.
            Peer peer([byPeer, mode] {
                DosHandle h;
                return byPeer ? DosOpen("D:\\held open file.cw4", mode, &h) : DOSERR_OK;
            });
            ASSERT_EQ(peer.result(), 0);
            DosHandle own = DOS_NO_HANDLE;
            if (!byPeer) {
                ASSERT_EQ(DosOpen("D:\\Held open file.cw4", c.mode, &own), 0);
            }
            SCOPED_TRACE(testing::Message() << std::hex << "mode " << c.mode << (byPeer ? " peer" : " own"));

            EXPECT_EQ(DosRename(("D:\\" + alias).c_str(), "D:\\MOVED.CW4"), want);
            // If the first rename went through, the old name no longer exists, hence file not
            // found. If it was blocked, the long name must be refused just as the alias was.
            EXPECT_EQ(DosRename("D:\\Held open file.cw4", "D:\\MOVED2.CW4"), blocks ? want : DOSERR_FILE_NOT_FOUND);
            const char* now = blocks ? "Held open file.cw4" : "MOVED.CW4";
            EXPECT_EQ(ReadFile(now), "held");
            // A blocked delete goes through the alias, so that a check made on the spelling alone
            // would be caught.
            EXPECT_EQ(DosDelete(blocks ? ("D:\\" + alias).c_str() : "D:\\MOVED.CW4"), want);
            EXPECT_EQ(std::filesystem::exists(root / now), blocks);

            if (own != DOS_NO_HANDLE) DosClose(own);
            peer.Stop();
            // Once the handle is gone the file goes too.
            if (blocks) {
                EXPECT_EQ(DosDelete("D:\\HELD OPEN FILE.CW4"), 0);
            }
        }
    }
}

// Locks are tried against a peer first and then within this process, where each handle owns its
// own regions.
TEST_F(FileTest, RegionLocksAcrossProcesses) {
    MakeFile("LOCK.CW4", std::string(200, 'a'));
    DosHandle h;
    ASSERT_EQ(DosOpen("D:\\LOCK.CW4", DOS_ACCESS_READWRITE | DOS_SHARE_DENY_NONE, &h), 0);
    {
        Peer peer([] {
            DosHandle p;
            DosErr err = DosOpen("D:\\LOCK.CW4", DOS_ACCESS_READWRITE | DOS_SHARE_DENY_NONE, &p);
            return err ? err : DosLock(p, 100, 10);
        });
        ASSERT_EQ(peer.result(), 0);
        uint32_t n;
        char buf[8];
        // The peer holds bytes 100 to 109. 90 + 11 reaches byte 100 and collides, while 110 starts
        // just behind the region and 0 to 99 ends just before it. The last two succeed and stay
        // locked for the steps below.
        struct Case {
            uint32_t offset, length;
            DosErr err;
        } locks[] = {{105, 1, DOSERR_LOCK_VIOLATION}, {90, 11, DOSERR_LOCK_VIOLATION}, {0, 0xFFFFFFFF, DOSERR_LOCK_VIOLATION},
                     {110, 5, 0}, {0, 100, 0}};
        for (const Case& c : locks) EXPECT_EQ(DosLock(h, c.offset, c.length), c.err) << c.offset;
        // Reading or writing the other process's region is refused too.
        ASSERT_EQ(DosSeek(h, 98, DOS_SEEK_SET, nullptr), 0);
        // Four bytes from 98 cover 98 to 101; touching the region with a part of the transfer is
        // enough for refusal.
        EXPECT_EQ(DosRead(h, buf, 4, &n), DOSERR_LOCK_VIOLATION);
        EXPECT_EQ(DosWrite(h, "xxxx", 4, &n), DOSERR_LOCK_VIOLATION);
        ASSERT_EQ(DosSeek(h, 50, DOS_SEEK_SET, nullptr), 0);
        EXPECT_EQ(DosRead(h, buf, 4, &n), 0);  // own region
        // The position is near 50, so the cut would remove bytes 100 to 109, which the peer has
        // locked.
        EXPECT_EQ(DosTruncate(h), DOSERR_LOCK_VIOLATION);
        peer.Stop();  // the lock dies with its process
    }
    EXPECT_EQ(DosLock(h, 100, 10), 0);
    // Own regions: no overlap, and an unlock names exactly what was locked.
    EXPECT_EQ(DosLock(h, 109, 1), DOSERR_LOCK_VIOLATION);
    // Both unlocks lie inside the locked region, but one has the wrong start and the other the
    // wrong length, so the lock stays whole.
    EXPECT_EQ(DosUnlock(h, 101, 9), DOSERR_LOCK_VIOLATION);
    EXPECT_EQ(DosUnlock(h, 100, 9), DOSERR_LOCK_VIOLATION);
    // A region of length 0 covers no byte and is refused as a bad parameter rather than as a
    // conflict.
    EXPECT_EQ(DosLock(h, 5, 0), DOSERR_INVALID_PARAMETER);
    EXPECT_EQ(DosUnlock(h, 100, 10), 0);
    EXPECT_EQ(DosUnlock(h, 100, 10), DOSERR_LOCK_VIOLATION);
    // The whole-file region used as a lock between processes.
    ASSERT_EQ(DosLock(h, 0, 0xFFFFFFFF), DOSERR_LOCK_VIOLATION);  // overlaps own 0..100 and 110..115
    // Both earlier regions must go first, since a whole-file lock conflicts even with the handle's
    // own locks.
    ASSERT_EQ(DosUnlock(h, 0, 100), 0);
    ASSERT_EQ(DosUnlock(h, 110, 5), 0);
    ASSERT_EQ(DosLock(h, 0, 0xFFFFFFFF), 0);
    Peer peer([] {
        DosHandle p;
        DosErr err = DosOpen("D:\\LOCK.CW4", DOS_ACCESS_READWRITE | DOS_SHARE_DENY_NONE, &p);
        if (err) return err;
        // 1 + 0xFFFFFFFF passes the 32-bit limit; a sum that wrapped to 0 would miss the overlap
        // with the whole-file lock.
        err = DosLock(p, 1, 0xFFFFFFFF);
        // The expected refusal is turned into success, so a result of 0 means the lock was denied;
        // any other outcome comes back as an error.
        return err == DOSERR_LOCK_VIOLATION ? DOSERR_OK : DosErr{0xEEEE};
    });
    EXPECT_EQ(peer.result(), 0);
    peer.Stop();
    // A second handle in the same process is another owner.
    DosHandle h2;
    ASSERT_EQ(DosOpen("D:\\LOCK.CW4", DOS_ACCESS_READ | DOS_SHARE_DENY_NONE, &h2), 0);
    // Locks belong to the handle, not the process, so h's whole-file lock stops h2 until h is
    // closed.
    EXPECT_EQ(DosLock(h2, 0, 1), DOSERR_LOCK_VIOLATION);
    ASSERT_EQ(DosClose(h), 0);  // closing drops the handle's locks
    EXPECT_EQ(DosLock(h2, 0, 1), 0);
    DosClose(h2);
}

}  // namespace
