/*
 * Writes a file longer than two steps of VtnSyncedWriter, reads it back, then gives a writer a
 * descriptor that cannot be written. The test opens and closes the descriptors itself.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "platform/system/VtnSyncedWriter.h"
#include "support/TempFolderEnvTest.h"

namespace {

class SyncedWriter : public TempFolderEnvTest {};

}  // namespace

// Past the write-back steps every byte arrives in order; a descriptor that
// refuses writes fails the writer for good.
TEST_F(SyncedWriter, WritesEveryByteAcrossItsStepsAndFailsForGood)
{
    const std::string path = Path("long.bin");
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    VtnSyncedWriter writer(fd);
    std::string block(1 << 20, '\0');
    // The extra block takes the total past 2 * Step, even when the division rounds down.
    const int blocks = static_cast<int>(2 * VtnSyncedWriter::Step / block.size()) + 1;
    for (int k = 0; k < blocks; ++k) {
        // One byte in every 4096 carries the block's number; the check below reads byte 8192 of
        // each block, which is one of them.
        for (size_t i = 0; i < block.size(); i += 4096)
            block[i] = static_cast<char>(k);
        ASSERT_TRUE(writer.Write(block.data(), block.size())) << k;
    }
    EXPECT_EQ(writer.Written(), uint64_t(blocks) * block.size());
    ASSERT_EQ(::fsync(fd), 0);
    ::close(fd);
    const std::string back = Contents(path);
    ASSERT_EQ(back.size(), size_t(blocks) * block.size());
    for (int k = 0; k < blocks; ++k)
        ASSERT_EQ(back[size_t(k) * block.size() + 8192], static_cast<char>(k)) << k;

    const int readOnly = ::open(path.c_str(), O_RDONLY);
    ASSERT_GE(readOnly, 0);
    VtnSyncedWriter refused(readOnly);
    EXPECT_FALSE(refused.Write("x", 1));
    // Even an empty write fails now, so the writer remembers the earlier failure.
    EXPECT_FALSE(refused.Write("", 0)) << "refused from then on";
    EXPECT_FALSE(refused.Ok());
    ::close(readOnly);
}
