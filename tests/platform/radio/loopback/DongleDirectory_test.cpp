/*
 * Checks, against real files and sockets in a temporary directory, how the dongle directory is
 * prepared and chosen, how a listening socket is claimed and reached, and which address strings
 * are accepted. Permissions are read back from the file system, so a test judges what is on disk
 * and not just what a call returned. The tests share no state: those that touch the disk start
 * from their own TempDir.
 */
#include "platform/radio/loopback/DongleDirectory.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "TestDongle.h"

namespace {

using namespace platform::radio::loopback;
using loopbacktest::TempDir;

// Uses lstat, so a link is judged itself and not its target. A path that cannot be read gives 0,
// which equals neither 0700 nor 0600, so the comparisons below fail for it.
mode_t ModeOf(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return 0;
    return st.st_mode & 0777;
}

TEST(DongleDirectory, IsMadeForTheUserAloneAndClosedDownWhenOthersCouldEnter) {
    TempDir base;
    const std::string dir = base.path + "/dongles";
    auto made = PrepareDirectory(dir);
    ASSERT_TRUE(made.path) << made.error;
    EXPECT_EQ(ModeOf(dir), 0700u);

    // The directory now exists with 0755; a second call has to accept it and take the extra bits
    // away again.
    ASSERT_EQ(::chmod(dir.c_str(), 0755), 0);
    ASSERT_TRUE(PrepareDirectory(dir).path);
    EXPECT_EQ(ModeOf(dir), 0700u);
}

TEST(DongleDirectory, RefusesALinkAFileAndARelativePath) {
    TempDir base;
    const std::string target = base.path + "/elsewhere", link = base.path + "/link", file = base.path + "/file";
    ASSERT_EQ(::mkdir(target.c_str(), 0700), 0);
    ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
    ASSERT_EQ(std::system(("touch '" + file + "'").c_str()), 0);
    // The link's target is a proper 0700 directory, so being a link is the one thing left to
    // refuse.
    for (const std::string& p : {link, file, std::string("relative/dir")}) {
        auto r = PrepareDirectory(p);
        EXPECT_FALSE(r.path) << p;
        EXPECT_FALSE(r.error.empty()) << p;
    }
}

TEST(DongleDirectory, TheEnvironmentChoosesTheDirectoryUnlessOneIsNamed) {
    TempDir base;
    const std::string fromEnv = base.path + "/env", named = base.path + "/named";
    ::setenv("ZELTO_DONGLE_DIR", fromEnv.c_str(), 1);
    EXPECT_EQ(OpenDongleDirectory().path, fromEnv);
    // The variable is still set here, so this shows that the argument wins over it.
    EXPECT_EQ(OpenDongleDirectory(named).path, named);
    ::unsetenv("ZELTO_DONGLE_DIR");
}

TEST(DongleDirectory, SocketsAreTheUsersOwnAndAStaleOneIsReplacedButALiveOneIsNot) {
    TempDir dir;
    const std::string path = SocketPathFor(dir.path, "C1:02:03:04:05:06");
    EXPECT_EQ(path, dir.path + "/C1-02-03-04-05-06.sock");
    std::string error;
    const int first = ListenAt(path, error);
    ASSERT_GE(first, 0) << error;
    EXPECT_EQ(ModeOf(path), 0600u);

    EXPECT_LT(ListenAt(path, error), 0);  // answered: a dongle with that address runs
    EXPECT_NE(error.find("already answers"), std::string::npos);

    ::close(first);  // the file stays behind, as after a crash
    // The leftover file would make a plain bind fail, so ListenAt has to tell a dead socket from
    // one that answers.
    const int second = ListenAt(path, error);
    EXPECT_GE(second, 0) << error;

    const int client = ConnectTo(path, error);
    ASSERT_GE(client, 0) << error;
    EXPECT_TRUE(PeerIsSameUser(client, error)) << error;
    ::close(client);
    ::close(second);
}

TEST(DongleDirectory, AddressesAreStablePerNameAndOnlyWellFormedOnesAreAccepted) {
    const std::string a = AddressForName("ZeltoDongleABC");
    EXPECT_EQ(a, AddressForName("ZeltoDongleABC"));
    EXPECT_NE(a, AddressForName("ZeltoDongleABD"));
    EXPECT_TRUE(ValidAddress(a));
    // The first octet has its two top bits set, as in a Bluetooth random static address.
    // ValidAddress does not ask for this: A7 passes below.
    EXPECT_GE(std::stoi(a.substr(0, 2), nullptr, 16), 0xC0);

    for (const char* good : {"A7:2B:B2:3C:0E:7E", "a7:2b:b2:3c:0e:7e"}) EXPECT_TRUE(ValidAddress(good)) << good;
    for (const char* bad : {"", "A7:2B:B2:3C:0E", "A7-2B-B2-3C-0E-7E", "../../../etc/x", "G7:2B:B2:3C:0E:7E",
                            "A7:2B:B2:3C:0E:7E:"}) {
        EXPECT_FALSE(ValidAddress(bad)) << bad;
    }
}

}  // namespace
