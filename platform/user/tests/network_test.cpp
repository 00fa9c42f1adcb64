// Network connections of drive letters.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/user/testapi.h"
#include "platform/user/user.h"

namespace {

TEST(WNetGetConnection, NoDriveIsConnectedByDefault) {
    UserReset();
    char remote[158];
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        char local[3] = {letter, ':', 0};
        // The size works both ways: it gives the room in the buffer, and a call that finds too
        // little writes the needed size back. So it is set afresh for each letter.
        UINT size = sizeof remote;
        EXPECT_EQ(WNetGetConnection(local, remote, &size), WN_NOT_CONNECTED) << letter;
    }
}

TEST(WNetGetConnection, ConnectedDriveAndErrors) {
    UserReset();
    // Connected as 'g' and asked for as "G:", so the case of the letter makes no difference.
    UserTestSetNetConnection('g', "\\\\srv\\data");
    char remote[16];
    UINT size = sizeof remote;
    char g[] = "G:";
    EXPECT_EQ(WNetGetConnection(g, remote, &size), WN_SUCCESS);
    EXPECT_STREQ(remote, "\\\\srv\\data");

    // Too small a buffer: the size needed, the buffer untouched.
    char small[4] = "xyz";
    size = sizeof small;
    EXPECT_EQ(WNetGetConnection(g, small, &size), WN_MORE_DATA);
    // The name is 10 characters, 11 with its terminator, against the 4 bytes offered.
    EXPECT_EQ(size, std::strlen("\\\\srv\\data") + 1);
    EXPECT_STREQ(small, "xyz");

    struct BadName {
        const char* local;
        UINT answer;
    };
    const BadName bad[] = {{"G", WN_BAD_LOCALNAME}, {"G:\\", WN_BAD_LOCALNAME},
                           {"1:", WN_BAD_LOCALNAME}, {"", WN_BAD_LOCALNAME}};
    for (const BadName& b : bad) {
        // The call takes a writable char*, so each literal is copied into a string first.
        std::string local = b.local;
        size = sizeof remote;
        EXPECT_EQ(WNetGetConnection(local.data(), remote, &size), b.answer) << b.local;
    }
    size = sizeof remote;
    EXPECT_EQ(WNetGetConnection(nullptr, remote, &size), WN_BAD_POINTER);
    EXPECT_EQ(WNetGetConnection(g, nullptr, &size), WN_BAD_POINTER);
    EXPECT_EQ(WNetGetConnection(g, remote, nullptr), WN_BAD_POINTER);

    // Disconnecting, and UserReset forgets every connection.
    UserTestSetNetConnection('G', nullptr);
    size = sizeof remote;
    EXPECT_EQ(WNetGetConnection(g, remote, &size), WN_NOT_CONNECTED);
    // Connected again first, so that the answer below can only come from the reset and not from
    // the disconnection above.
    UserTestSetNetConnection('G', "\\\\srv\\data");
    UserReset();
    EXPECT_EQ(WNetGetConnection(g, remote, &size), WN_NOT_CONNECTED);
}

}  // namespace
