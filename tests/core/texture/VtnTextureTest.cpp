/*
 * Tests a texture's working copy, its display image and its record in a stream. Textures with
 * equal content get the same signature, and with it one display image and one working file, which
 * must last until the final holder lets go, even if that is another process. The record tests save
 * a texture, drop it so that its working file disappears, and load it back from the bytes alone.
 * RecordLayout supplies the offsets at which they look up values or damage them. Textures are
 * freed through their reference count, so a pointer must not be used once DecrementRefCnt has
 * answered 0.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>

#include "core/runtime/E_Exception.h"
#include "core/runtime/ReadWrite.h"
#include "core/runtime/Util1.h"
#include "core/texture/VtnTexture.h"
#include "support/TempFolderEnvTest.h"
#include "tests/core/runtime/EntityMedium.h"
#include "tests/core/texture/TextureTestFiles.h"

namespace {

VtnString Wide(const std::string& utf8) { return VtnString::FromUtf8(utf8.c_str()); }
std::string Utf8(const VtnString& s) { return s.ToUtf8(); }

// Asks the same function for the folder that the library offers, so the expected paths follow
// TMPDIR as set by the fixture. If it fails the result is empty.
std::string TempFolder()
{
    char16_t folder[4096];
    return Util1::GetTempDir(folder, 4096) ? VtnString(folder).ToUtf8() : std::string();
}

// Offsets inside one texture record written with a narrow source path.
struct RecordLayout {
    // Absolute positions in the stream. With start 0 and a path of 20 characters, marker is 32,
    // backReference 82, size 90 and bytes 98. A record with a back-reference to an earlier picture
    // ends where size would begin.
    size_t marker, backReference, size, bytes;
    explicit RecordLayout(size_t start, size_t pathLength)
    {
        // The 2 stands for the kind and length bytes in front of the path, so this fits only paths
        // whose length goes into one byte.
        marker = start + 1 + 2 + pathLength + 4 + 4 + 1;
        // The 8-byte marker, then the signature with its own 2 bytes in front and 40 characters.
        backReference = marker + 8 + 2 + 40;
        size = backReference + 8;
        bytes = size + 8;
    }
};

}  // namespace

// Each test keeps its working copies in a temporary folder of its own: tests
// run in parallel processes and share pictures of equal content.
class Texture : public TempFolderEnvTest {
protected:
    void SetUp() override
    {
        // Has to come first: the folder that Path refers to must exist before a subfolder can be
        // made in it.
        TempFolderEnvTest::SetUp();
        std::filesystem::create_directory(Path("tmp"));
        ::setenv("TMPDIR", Path("tmp").c_str(), 1);
    }
};

TEST(FileSignature, IsTheRipemd160DigestInTheLettersBToG)
{
    struct Case {
        const char* content;
        const char* digestHex;  // published RIPEMD-160 test vectors
    };
    const Case cases[] = {{"", "9c1185a5c5e9fc54612808977ee8f548b2258d31"},
                          {"abc", "8eb208f7e05d987a9b044a8e98c6b087f15a0bfc"}};
    // The process id keeps parallel runs apart; this test does not use the fixture with its own
    // folder.
    const std::string path = std::filesystem::temp_directory_path().string() + "/vtn-signature-" + std::to_string(::getpid());
    for (const Case& c : cases) {
        // The stream is a temporary and closes at the end of this statement, so the content is on
        // disk before the signature is computed.
        std::ofstream(path, std::ios::binary) << c.content;
        std::string expected;
        for (const char* h = c.digestHex; *h; ++h) {
            const int v = *h <= '9' ? *h - '0' : *h - 'a' + 10;
            // Digits 0 to 9 stay and a to f become B to G, since 56 + 10 is the code of B. The
            // digest part 9c11 turns into 9D11.
            expected += char(v <= 9 ? '0' + v : 56 + v);
        }
        EXPECT_EQ(Utf8(FileSignature(Wide(path))), expected) << c.content;
    }
    std::filesystem::remove(path);
    EXPECT_EQ(Utf8(FileSignature(Wide(path))), "");
}

TEST_F(Texture, CopiesOfOnePictureShareTheDisplayImageAndTheWorkingFile)
{
    ASSERT_TRUE(WriteTestPng(Path("a.png")));
    std::filesystem::copy_file(Path("a.png"), Path("b.png"));
    CountingTextureManager manager;
    auto* a = new VtnTexture(Wide(Path("a.png")), true, &manager);
    manager.AddTexture(a);
    EXPECT_EQ(manager.loads, 1);
    EXPECT_EQ(manager.lastWidth, 4);
    EXPECT_EQ(a->m_DisplayId, 1u);
    EXPECT_EQ(a->m_Width, 4);
    auto* b = new VtnTexture(Wide(Path("b.png")), false, &manager);
    manager.AddTexture(b);
    // b was made without loading. By the time it has an id it also carries the signature and
    // working path compared below.
    EXPECT_EQ(b->GetId(), 1u);
    EXPECT_EQ(manager.loads, 1) << "the second copy takes the first one's image";
    EXPECT_EQ(Utf8(b->m_Signature), Utf8(a->m_Signature));
    EXPECT_EQ(Utf8(b->m_WorkingPath), Utf8(a->m_WorkingPath));
    const std::string working = Utf8(a->m_WorkingPath);
    // The name depends on the content alone, which is why two files with equal bytes lead to the
    // same working copy.
    EXPECT_EQ(working, TempFolder() + "/Vtn" + Utf8(a->m_Signature) + ".tmp");
    EXPECT_EQ(ReadFileBytes(working), ReadFileBytes(Path("a.png")));
    // Other users of the machine get no access to the copy.
    EXPECT_EQ(std::filesystem::status(working).permissions() & std::filesystem::perms::others_all,
              std::filesystem::perms::none);

    // The first one goes: the image stays for the second, and so does the copy.
    EXPECT_EQ(a->DecrementRefCnt(), 0);
    EXPECT_TRUE(manager.deleted.empty());
    EXPECT_TRUE(std::filesystem::exists(working));
    EXPECT_EQ(b->DecrementRefCnt(), 0);
    // The image is deleted once, not once for each texture that used it.
    EXPECT_EQ(manager.deleted, std::vector<uint32_t>{1});
    EXPECT_FALSE(std::filesystem::exists(working));
    EXPECT_EQ(manager.m_Textures.m_Count, 0u);
}

TEST_F(Texture, AWorkingFileAnotherProcessHoldsSurvivesTheDeletion)
{
    ASSERT_TRUE(WriteTestPng(Path("a.png")));
    CountingTextureManager manager;
    auto* mine = new VtnTexture(Wide(Path("a.png")), true, &manager);
    manager.AddTexture(mine);
    const std::string working = Utf8(mine->m_WorkingPath);
    // Two pipes keep the processes in step: ready tells the parent that the child holds the file,
    // and release tells the child that it may end.
    int ready[2], release[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(release), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Another instance loads the same picture and keeps it.
        CountingTextureManager other;
        auto* theirs = new VtnTexture(Wide(Path("a.png")), true, &other);
        other.AddTexture(theirs);
        // The answer is sent only after loading, so the parent cannot drop its texture too early.
        // The child then waits, and leaves with _exit so that the test framework's and the
        // fixture's cleanup do not run a second time in the copied process.
        char c = theirs->HasWorkingFile() ? 'y' : 'n';
        (void)!::write(ready[1], &c, 1);
        (void)!::read(release[0], &c, 1);
        ::_exit(0);
    }
    char c = 0;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    EXPECT_EQ(c, 'y');
    // The parent's last reference goes while the child is still blocked in its read and holds the
    // file.
    mine->DecrementRefCnt();
    EXPECT_TRUE(std::filesystem::exists(working)) << "the other process holds it";
    (void)!::write(release[1], &c, 1);
    int status = 0;
    ::waitpid(child, &status, 0);
    for (int fd : {ready[0], ready[1], release[0], release[1]})
        ::close(fd);
}

TEST_F(Texture, LoadingReportsUnreadablePicturesAndForceMakesANewImage)
{
    CountingTextureManager manager;
    VtnTexture* missing = new VtnTexture(Wide(Path("none.png")), false, &manager);
    // The answers used here are 0 for success, 1 without a manager and 4 for a picture that cannot
    // be read.
    EXPECT_EQ(missing->LoadTexture(false), 4);
    EXPECT_EQ(missing->GetId(), 0u);
    missing->DecrementRefCnt();

    ASSERT_TRUE(WriteTestPng(Path("a.png")));
    VtnTexture* t = new VtnTexture(Wide(Path("a.png")), false, nullptr);
    EXPECT_EQ(t->LoadTexture(false), 1) << "no manager";
    t->m_Manager = &manager;
    manager.AddTexture(t);
    EXPECT_EQ(t->LoadTexture(false), 0);
    EXPECT_EQ(t->LoadTexture(false), 0);
    EXPECT_EQ(manager.loads, 1) << "up to date";
    // Forcing replaces the image even though nothing changed: number 1 is deleted and number 2
    // takes its place.
    EXPECT_EQ(t->LoadTexture(true), 0);
    EXPECT_EQ(manager.loads, 2);
    EXPECT_EQ(manager.deleted, std::vector<uint32_t>{1});
    EXPECT_EQ(t->m_DisplayId, 2u);
    t->DecrementRefCnt();
}

TEST_F(Texture, TwoRecordsOfOnePictureEmbedItsBytesOnceWithABackReference)
{
    ASSERT_TRUE(WriteTestPng(Path("a.png"), 3, 16, 16));
    const std::vector<uint8_t> picture = ReadFileBytes(Path("a.png"));
    CountingTextureManager manager;
    auto* t = new VtnTexture(Wide(Path("a.png")), true, &manager);
    manager.AddTexture(t);
    const size_t pathLength = Path("a.png").size();

    EntityMedium out(1u << 16);
    char error[200] = "";
    ASSERT_EQ(t->BinSave(out.stream, nullptr, error, 1), 0) << error;
    // The end of the first record is the start of the second, and the layout of the second is
    // counted from here.
    const size_t second = out.file.m_Position;
    ASSERT_EQ(t->BinSave(out.stream, nullptr, error, 1), 0) << error;
    const Bytes bytes = out.Written();
    const RecordLayout first(0, pathLength), again(second, pathLength);
    ASSERT_EQ(second, first.bytes + picture.size());
    EXPECT_EQ(bytes.size(), again.size) << "the second record has no size and no bytes";
    // Copied byte by byte because these offsets need not be aligned for an 8-byte integer.
    int64_t back = 0, size = 0;
    std::memcpy(&size, &bytes[first.size], 8);
    std::memcpy(&back, &bytes[again.backReference], 8);
    EXPECT_EQ(size, int64_t(picture.size()));
    // The back-reference is the position in the stream of the first record's marker, not a
    // distance from the second record.
    EXPECT_EQ(back, int64_t(first.marker));
    EXPECT_TRUE(std::equal(picture.begin(), picture.end(), bytes.begin() + long(first.bytes)));

    // A new stream finds no copy at the remembered place and embeds again.
    EntityMedium other(1u << 16);
    ASSERT_EQ(t->BinSave(other.stream, nullptr, error, 1), 0) << error;
    EXPECT_EQ(other.Written().size(), first.bytes + picture.size());

    // Both records read back; the second follows its back-reference.
    const std::string working = Utf8(t->m_WorkingPath);
    // Both sources of the picture are taken away, the working copy and the file itself, so what is
    // loaded below can only come from the record.
    t->DecrementRefCnt();
    ASSERT_FALSE(std::filesystem::exists(working));
    std::filesystem::remove(Path("a.png"));
    EntityMedium in(bytes);
    VtnTexture* r1 = VtnTexture::LoadFromExternalFile(in.stream, nullptr, error);
    ASSERT_NE(r1, nullptr) << error;
    // Loading must stop exactly at the end of the first record, or the second would be read from
    // the wrong place.
    EXPECT_EQ(in.file.m_Position, second);
    VtnTexture* r2 = VtnTexture::LoadFromExternalFile(in.stream, nullptr, error);
    ASSERT_NE(r2, nullptr) << error;
    EXPECT_EQ(in.file.m_Position, bytes.size());
    EXPECT_EQ(Utf8(r1->m_SourceFile), "a.png") << "the source is gone: its base name remains";
    EXPECT_EQ(r1->m_Width, 16);
    EXPECT_TRUE(r1->HasWorkingFile());
    EXPECT_TRUE(r2->HasWorkingFile());
    EXPECT_EQ(Utf8(r2->m_WorkingPath), working);
    EXPECT_EQ(ReadFileBytes(working), picture);
    r1->DecrementRefCnt();
    EXPECT_TRUE(std::filesystem::exists(working)) << "the other texture holds the copy";
    r2->DecrementRefCnt();
    EXPECT_FALSE(std::filesystem::exists(working));
}

TEST_F(Texture, ARecordWithoutEmbeddingEndsAfterItsBackReference)
{
    ASSERT_TRUE(WriteTestPng(Path("a.png")));
    CountingTextureManager manager;
    auto* t = new VtnTexture(Wide(Path("a.png")), true, &manager);
    manager.AddTexture(t);
    EntityMedium out(1u << 12);
    char error[200] = "";
    ASSERT_EQ(t->BinSave(out.stream, nullptr, error, 0), 0) << error;
    const Bytes bytes = out.Written();
    // With 0 as the last argument neither a size nor picture bytes are written.
    EXPECT_EQ(bytes.size(), RecordLayout(0, Path("a.png").size()).size);
    EntityMedium in(bytes);
    VtnTexture* r = VtnTexture::LoadFromExternalFile(in.stream, nullptr, error);
    ASSERT_NE(r, nullptr) << error;
    EXPECT_FALSE(r->HasWorkingFile());
    EXPECT_EQ(Utf8(r->m_SourceFile), Path("a.png")) << "an existing source keeps its full path";
    r->DecrementRefCnt();
    t->DecrementRefCnt();

    // Nothing to embed: the record is written without its picture and the
    // reason reported, so that the mesh holding it still saves.
    VtnTexture bare;
    EntityMedium sink(1u << 12);
    // The answer is 0 although the picture is missing, so a caller has to look at the text to
    // notice it.
    EXPECT_EQ(bare.BinSave(sink.stream, nullptr, error, 1), 0) << error;
    EXPECT_NE(std::strstr(error, "Texture image not saved"), nullptr) << error;
}

TEST_F(Texture, DamagedRecordsAreRefusedAndLeaveNoWorkingFile)
{
    ASSERT_TRUE(WriteTestPng(Path("a.png"), 5, 8, 8));
    CountingTextureManager manager;
    auto* t = new VtnTexture(Wide(Path("a.png")), true, &manager);
    manager.AddTexture(t);
    EntityMedium out(1u << 14);
    char error[200] = "";
    ASSERT_EQ(t->BinSave(out.stream, nullptr, error, 1), 0) << error;
    const Bytes good = out.Written();
    const std::string working = Utf8(t->m_WorkingPath);
    t->DecrementRefCnt();
    // Has to be declared before the cases, whose functions refer to it.
    const RecordLayout at(0, Path("a.png").size());

    struct Case {
        const char* name;
        std::function<void(Bytes&)> damage;
        const char* exception;
    };
    // Offset marker + 10 is the first character of the signature, behind the 8-byte marker and 2
    // bytes of string head. The signature becomes part of a file name, so a slash must not pass.
    // Setting byte 5 of the size to 0x40 asks for at least 2^46 bytes, which must be reported as
    // the end of the stream.
    const Case cases[] = {
        {"version 2", [](Bytes& b) { b[0] = 2; }, "E_VersionFormat"},
        {"marker", [&](Bytes& b) { b[at.marker] ^= 1; }, "E_VersionFormat"},
        {"signature outside the alphabet", [&](Bytes& b) { b[at.marker + 10] = '/'; }, "E_VersionFormat"},
        {"picture cut short", [&](Bytes& b) { b.resize(b.size() - 10); }, "E_PrematureEOF"},
        {"size beyond the stream", [&](Bytes& b) { b[at.size + 5] = 0x40; }, "E_PrematureEOF"},
        {"back-reference to nowhere", [&](Bytes& b) { b[at.backReference] = 3; }, "E_VersionFormat"},
    };
    for (const Case& c : cases) {
        Bytes bytes = good;
        c.damage(bytes);
        EntityMedium in(bytes);
        // Cleared for each case, so a message left by the one before cannot satisfy the search.
        std::memset(error, 0, sizeof error);
        EXPECT_EQ(VtnTexture::LoadFromExternalFile(in.stream, nullptr, error), nullptr) << c.name;
        EXPECT_NE(std::strstr(error, c.exception), nullptr) << c.name << ": " << error;
        EXPECT_FALSE(std::filesystem::exists(working)) << c.name;
    }

    // Following back-references needs positions in the stream, so a stream that cannot tell its
    // position is refused.
    Bytes version = {1};
    EntityMedium in(version);
    in.stream.m_GetPos = nullptr;
    EXPECT_EQ(VtnTexture::LoadFromExternalFile(in.stream, nullptr, error), nullptr);
    EXPECT_NE(std::strstr(error, "E_PosFile"), nullptr) << error;
}

TEST_F(Texture, TheSimpleRecordKeepsTheBaseNameOfItsFileInThePrivateFolder)
{
    Bytes bytes = {1};
    // Writes a narrow string as kind 1, one length byte and the characters, which fits texts of up
    // to 255 bytes.
    auto text = [&](const std::string& s) {
        bytes.push_back(1);
        bytes.push_back(uint8_t(s.size()));
        bytes.insert(bytes.end(), s.begin(), s.end());
    };
    text("../../outside/picture.bmp");
    text("ignored");
    AppendValue<int64_t>(bytes, 0);
    AppendValue<uint32_t>(bytes, 5);
    bytes.insert(bytes.end(), {'h', 'e', 'l', 'l', 'o'});
    EntityMedium in(bytes);
    VtnTexture t;
    EXPECT_EQ(t.BinRead(in.stream, nullptr, nullptr), 0);
    // Only the last part of the stored name is used; the folders in front of it are dropped.
    const std::string expected = TempFolder() + "/picture.bmp";
    EXPECT_EQ(Utf8(t.m_SourceFile), expected);
    EXPECT_EQ(ReadFileBytes(expected), (std::vector<uint8_t>{'h', 'e', 'l', 'l', 'o'}));
    std::filesystem::remove(expected);

    Bytes wrong = {2};
    EntityMedium in2(wrong);
    // An unknown version is answered with 3, whereas a record that ends too early throws.
    EXPECT_EQ(t.BinRead(in2.stream, nullptr, nullptr), 3);
    Bytes cut = bytes;
    // Three of the five announced bytes remain. The complete file was removed above, so one found
    // afterwards could only come from this attempt.
    cut.resize(cut.size() - 2);
    EntityMedium in3(cut);
    EXPECT_THROW(t.BinRead(in3.stream, nullptr, nullptr), E_PrematureEOF);
    EXPECT_FALSE(std::filesystem::exists(expected)) << "no half-written file";
}

// A new texture starts at count 0. Letting go of it then frees it at once, and the answer is 0
// rather than a negative count.
TEST(TextureRefCount, DecrementAtZeroFreesAndAnswersZero)
{
    auto* t = new VtnTexture;
    EXPECT_EQ(t->DecrementRefCnt(), 0);
    auto* u = new VtnTexture;
    u->IncrementRefCnt();
    u->IncrementRefCnt();
    EXPECT_EQ(u->DecrementRefCnt(), 1);
    EXPECT_EQ(u->DecrementRefCnt(), 0);
}
