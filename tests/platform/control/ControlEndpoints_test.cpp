/*
 * Tests the two ways for other programs to send command lines to the face: a Unix socket with many
 * clients, and a pair of streams such as standard input and output. In both, nothing is read until
 * TakeLines is called; it gathers what has arrived, passes each whole line to the answerer and
 * writes the answer back. Unfinished lines wait for a later call. The socket tests also cover who
 * may open the path and what becomes of its file.
 */
#include "platform/control/ControlEndpoints.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "support/LogCapture.h"

namespace {

using platform::control::kMaxLine;
using platform::control::SocketControl;
using platform::control::StreamControl;

// A temporary folder for one test, removed with whatever is left in it, such as a socket file that
// outlived its socket.
class Folder {
public:
    Folder() {
        // mkdtemp writes the chosen name over the X characters, so this must be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/zelto-control-test-XXXXXX";
        path = ::mkdtemp(pattern);
    }
    ~Folder() { std::system(("rm -rf '" + path + "'").c_str()); }
    std::string path;
};

// Gives back a connected descriptor that the caller must close, or -1 when nothing accepts on the
// path.
int ConnectTo(const std::string& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    // The struct starts zeroed and one byte is held back, so the path stays terminated even if it
    // is cut short.
    std::strncpy(a.sun_path, path.c_str(), sizeof a.sun_path - 1);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

void Send(int fd, const std::string& text) {
    ASSERT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
}

// What has come back on fd so far, without waiting for more.
std::string Received(int fd) {
    // MSG_DONTWAIT makes recv return -1 once nothing is queued, and 0 means that the other end has
    // closed; both end the loop.
    std::string out;
    char buffer[4096];
    for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT)) > 0;)
        out.append(buffer, static_cast<std::size_t>(n));
    return out;
}

// Answers each line with its text in brackets and keeps the lines it was given.
struct Echo {
    std::vector<std::string> lines;
    // The returned function refers to this Echo, which must therefore outlive it.
    engine::ControlChannel::Answerer answerer() {
        return [this](std::string_view line) {
            lines.emplace_back(line);
            return "[" + std::string(line) + "]";
        };
    }
};

TEST(SocketControl, ASocketForThisUserAloneThatAnswersEachWholeLineOfEachProgram) {
    Folder folder;
    const std::string path = folder.path + "/face.sock";
    std::string error;
    auto control = SocketControl::Open(path, error);
    ASSERT_TRUE(control) << error;
    struct stat st {};
    ASSERT_EQ(::lstat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    // Masked to the permission bits: read and write for the owner, nothing for group or others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    const int a = ConnectTo(path), b = ConnectTo(path);
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    Echo echo;
    // A line split across writes waits for its end; a CR before the end is dropped; two lines in
    // one write are two lines; an over-long line is refused once, and the line after it stands.
    Send(a, "mood ha");
    Send(b, "get battery\r\n");
    control->TakeLines(echo.answerer());
    EXPECT_EQ(Received(a), "");
    EXPECT_EQ(Received(b), "[get battery]\n");
    // The first piece completes mood happy across two writes. The long line is 4096 + 10 = 4106
    // bytes, so it gets an error in its place among the answers.
    Send(a, "ppy\nblink\n" + std::string(kMaxLine + 10, 'x') + "\nvibrate\n");
    control->TakeLines(echo.answerer());
    EXPECT_EQ(Received(a), "[mood happy]\n[blink]\nerror: a line of more than 4096 bytes\n[vibrate]\n");
    // The line from b comes first because it was whole in the first round. The refused line is
    // missing, as it did not reach the answerer.
    EXPECT_EQ(echo.lines, (std::vector<std::string>{"get battery", "mood happy", "blink", "vibrate"}));

    // A program that hangs up is let go; the others go on.
    testsupport::LogCapture said;
    ::close(a);
    control->TakeLines(echo.answerer());
    EXPECT_TRUE(said.Contains("hung up")) << ::testing::PrintToString(said.texts());
    Send(b, "look 0 0\n");
    control->TakeLines(echo.answerer());
    EXPECT_EQ(Received(b), "[look 0 0]\n");
    ::close(b);

    control.reset();
    EXPECT_NE(::lstat(path.c_str(), &st), 0) << "the socket file goes with the face";
}

TEST(SocketControl, APathTakenByAFileOrALiveSocketIsRefusedAndLeftAlone) {
    Folder folder;
    const std::string file = folder.path + "/notes.txt";
    std::ofstream(file) << "mine\n";
    std::string error;
    EXPECT_FALSE(SocketControl::Open(file, error));
    EXPECT_NE(error.find("is not a socket"), std::string::npos) << error;
    // The first letter of the file's own text shows that the refused Open neither replaced nor
    // emptied it.
    EXPECT_EQ(std::ifstream(file).rdbuf()->sgetc(), 'm');

    const std::string path = folder.path + "/face.sock";
    auto first = SocketControl::Open(path, error);
    ASSERT_TRUE(first) << error;
    error.clear();
    EXPECT_FALSE(SocketControl::Open(path, error)) << "a second face does not take the first one's socket";
    EXPECT_NE(error.find("already answers"), std::string::npos) << error;
    // A stale socket file, its face gone without cleaning up, is taken over.
    const int stale = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    const std::string old = folder.path + "/old.sock";
    std::strncpy(a.sun_path, old.c_str(), sizeof a.sun_path - 1);
    // Binding creates the file, and closing the socket does not remove it. As nothing listens
    // behind it any more, Open can tell it from a live one.
    ASSERT_EQ(::bind(stale, reinterpret_cast<const sockaddr*>(&a), sizeof a), 0);
    ::close(stale);
    EXPECT_TRUE(SocketControl::Open(old, error)) << error;
}

TEST(StreamControl, AnswersStandardInputUntilItEndsAndThenGoesOnWithoutIt) {
    int in[2], out[2];
    ASSERT_EQ(::pipe(in), 0);
    ASSERT_EQ(::pipe(out), 0);
    // The control reads from one pipe and answers into the other, while the test keeps the
    // opposite ends.
    StreamControl control(in[0], out[1]);
    Echo echo;
    control.TakeLines(echo.answerer());  // nothing yet: nothing waits
    Send(in[1], "mood sad\nlook");
    control.TakeLines(echo.answerer());
    Send(in[1], " 1 1\n");
    testsupport::LogCapture said;
    ::close(in[1]);
    control.TakeLines(echo.answerer());
    // Called again after the end of input to show that the end is reported once and not on every
    // call.
    control.TakeLines(echo.answerer());
    EXPECT_EQ(echo.lines, (std::vector<std::string>{"mood sad", "look 1 1"}));
    char buffer[256];
    // Both answers are already in the pipe, so one read returns them together without waiting.
    const ssize_t n = ::read(out[0], buffer, sizeof buffer);
    EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(std::max<ssize_t>(n, 0))), "[mood sad]\n[look 1 1]\n");
    EXPECT_EQ(said.Count(engine::LogType::Log), 1u) << ::testing::PrintToString(said.texts());
    EXPECT_TRUE(said.Contains("standard input ended; the face goes on without it"));
    ::close(in[0]);
    ::close(out[0]);
    ::close(out[1]);
}

}  // namespace
