/*
 * Checks the folder, file modes and framed messages of a local socket, with both ends in one
 * process. Each test first points XDG_RUNTIME_DIR at a fresh folder, because PrivateFolder takes
 * its place from that variable. In the frame test a client thread connects and sends while the
 * main thread accepts and receives, so the order of the frames is fixed by the sender.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/system/VtnLocalSocket.h"

namespace {

namespace fs = std::filesystem;

// A runtime folder of the test's own, restored afterwards.
class OwnRuntime {
public:
    // Starts from an empty folder with mode 0700, so leftovers of an earlier run cannot change a
    // result. The variable holds for the whole process and must be set before PrivateFolder is
    // called.
    explicit OwnRuntime(const char* name) : m_Path((fs::temp_directory_path() / name).string())
    {
        fs::remove_all(m_Path);
        fs::create_directories(m_Path);
        fs::permissions(m_Path, fs::perms::owner_all);
        setenv("XDG_RUNTIME_DIR", m_Path.c_str(), 1);
    }
    ~OwnRuntime() { unsetenv("XDG_RUNTIME_DIR"); }
    const std::string& Path() const { return m_Path; }

private:
    std::string m_Path;
};

}  // namespace

TEST(VtnLocalSocket, PrivateFolderIsTheUsersOwnAndNeverALink)
{
    OwnRuntime runtime("socket-runtime");
    const std::string folder = VtnLocalSocket::PrivateFolder("Channel");
    ASSERT_EQ(folder, runtime.Path() + "/Channel");
    struct stat st;
    ASSERT_EQ(::lstat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // A link planted in its place is refused; the temporary folder serves.
    const std::string elsewhere = runtime.Path() + "/elsewhere";
    fs::create_directories(elsewhere);
    fs::create_directory_symlink(elsewhere, runtime.Path() + "/Planted");
    const std::string planted = VtnLocalSocket::PrivateFolder("Planted");
    EXPECT_NE(planted, runtime.Path() + "/Planted");
    EXPECT_EQ(planted.find(runtime.Path()), std::string::npos);
    // Names that would leave the folder are refused.
    for (const char* bad : {"", ".", "..", "a/b"})
        EXPECT_EQ(VtnLocalSocket::PrivateFolder(bad), "") << bad;
}

TEST(VtnLocalSocket, FramesArriveWholeAndLengthsAboveTheCapAreRefused)
{
    OwnRuntime runtime("socket-frames");
    const std::string path = VtnLocalSocket::PrivateFolder("Channel") + "/s";
    // A file that is not a socket at the path is never replaced.
    { FILE* f = std::fopen(path.c_str(), "w"); ASSERT_NE(f, nullptr); std::fclose(f); }
    VtnLocalSocket listener;
    EXPECT_FALSE(listener.Listen(path));
    fs::remove(path);
    ASSERT_TRUE(listener.Listen(path));
    struct stat st;
    ASSERT_EQ(::lstat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // The sends need a thread of their own: 3,000,000 bytes can exceed what the socket buffers
    // hold, and the sender would then wait for a reader that has not started.
    std::thread peer([&] {
        VtnLocalSocket client;
        ASSERT_TRUE(client.Connect(path));
        std::vector<char> big(3 * 1000 * 1000, 'x');
        client.SendFrame(7, big.data(), big.size());
        client.SendFrame(8, nullptr, 0);
        // A frame starts with two 32-bit words, the type and the length. Sending them directly
        // lets the test claim a length without having the bytes.
        const uint32_t head[2] = {9, 0xfffffff0u};  // claims 4 GB and sends nothing
        client.SendFrame(0, nullptr, 0);
        ::send(client.GetFd(), head, sizeof head, 0);
    });
    VtnLocalSocket server = listener.Accept(5000);
    ASSERT_TRUE(server.IsValid());
    // Both ends live in this process, so the peer's process id is the test's own.
    EXPECT_EQ(server.PeerProcessId(), ::getpid());
    uint32_t type = 0;
    std::vector<char> bytes;
    // The cap is 4u << 20, or 4,194,304 bytes: the frame of 3,000,000 passes, the claimed
    // 4,294,967,280 does not.
    ASSERT_EQ(server.ReceiveFrame(type, bytes, 4u << 20, 5000), VtnLocalSocket::Received);
    EXPECT_EQ(type, 7u);
    EXPECT_EQ(bytes.size(), 3u * 1000 * 1000);
    ASSERT_EQ(server.ReceiveFrame(type, bytes, 4u << 20, 5000), VtnLocalSocket::Received);
    EXPECT_EQ(type, 8u);
    EXPECT_TRUE(bytes.empty());
    ASSERT_EQ(server.ReceiveFrame(type, bytes, 4u << 20, 5000), VtnLocalSocket::Received);
    EXPECT_EQ(server.ReceiveFrame(type, bytes, 4u << 20, 5000), VtnLocalSocket::TooLong);
    // After the join the client object is gone, so the last receive cannot find a live peer.
    peer.join();
    EXPECT_EQ(server.ReceiveFrame(type, bytes, 64, 50), VtnLocalSocket::Closed);
    // Nobody listening: no connection.
    listener.Close();
    fs::remove(path);
    VtnLocalSocket late;
    EXPECT_FALSE(late.Connect(path));
}
