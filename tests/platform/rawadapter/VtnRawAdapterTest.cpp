/*
 * Loads a library of entry points through VtnRawAdapter and checks success and failure. The first
 * test finds the library from the address of a function in the test binary, then takes a list and
 * a processor through the entry points, from creation to destruction. The second goes through a
 * table of folders that must fail, each with its expected status, an error text and null entry
 * points.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/rawadapter/VtnRawAdapter.h"

namespace {
// Gives an address inside the test executable, from which the adapter finds the folder to load
// from; it is not called.
void InThisProgram() {}
}  // namespace

TEST(VtnRawAdapter, LoadsTheAdapterBesideTheCallingModule)
{
    VtnRawAdapter adapter(reinterpret_cast<const void*>(&InThisProgram));
    ASSERT_EQ(adapter.GetStatus(), VtnRawAdapter::Loaded) << adapter.Error();
    EXPECT_EQ(adapter.Path(), std::string(VTN_TEST_BIN_DIR) + "/libVtnVIDataProcess.so");
    ASSERT_NE(adapter.ListConstructor, nullptr);
    CVIObjectList* list = adapter.ListConstructor();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->count, 0);
    // Only the two digitiser kinds make a processor.
    EXPECT_EQ(adapter.ProcessCreate(2), nullptr);
    CVISensorRawFileProcess* process = adapter.ProcessCreate(VtnRawKindVivid910);
    ASSERT_NE(process, nullptr);
    char missing[] = "/nonexistent/file.cdk";
    // The two calls report failure in opposite ways: reading a missing file gives 0, while asking
    // for polygons with nothing read gives a non-zero value and leaves the list empty.
    EXPECT_EQ(adapter.ReadSensorRawData(process, missing), 0);
    EXPECT_NE(adapter.GetPolygonList(process, list), 0);
    EXPECT_EQ(list->count, 0);
    delete process;
    adapter.ListDestructor(list);
}

TEST(VtnRawAdapter, FailuresLeaveNoEntryPoint)
{
    const std::filesystem::path empty = std::filesystem::temp_directory_path() / "no-adapter-here";
    std::filesystem::create_directories(empty);
    struct Case {
        std::string folder;
        VtnRawAdapter::Status status;
    } cases[] = {
        {std::string(VTN_TEST_BIN_DIR) + "/incomplete-adapter", VtnRawAdapter::EntryMissing},
        {empty.string(), VtnRawAdapter::LibraryMissing},
        // Never through the search path or the working folder.
        {"bin", VtnRawAdapter::NoFolder},
        {"", VtnRawAdapter::NoFolder},
    };
    for (const Case& c : cases) {
        VtnRawAdapter adapter(c.folder);
        EXPECT_EQ(adapter.GetStatus(), c.status) << c.folder;
        EXPECT_FALSE(adapter.Error().empty()) << c.folder;
        EXPECT_EQ(adapter.ListConstructor, nullptr);
        EXPECT_EQ(adapter.ListDestructor, nullptr);
        EXPECT_EQ(adapter.ProcessCreate, nullptr);
        EXPECT_EQ(adapter.ReadSensorRawData, nullptr);
        EXPECT_EQ(adapter.GetPolygonList, nullptr);
    }
}
