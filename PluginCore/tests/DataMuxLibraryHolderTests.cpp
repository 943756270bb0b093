#include "PluginCore/DataMuxLibraryHolder.h"

#include <gtest/gtest.h>

namespace {

TEST(DataMuxLibraryHolderTest, EmptyUntilCreatedThenOneRecord)
{
    EXPECT_EQ(PluginCore::DataMuxLibrary(), nullptr);
    PluginCore::DataMuxLibraryRecord& record = PluginCore::CreateDataMuxLibrary();
    EXPECT_EQ(PluginCore::DataMuxLibrary(), &record);
    EXPECT_EQ(&PluginCore::CreateDataMuxLibrary(), &record);
    EXPECT_FALSE(record.module.IsOpen());
    // A library that is missing leaves the record closed with a reason.
    EXPECT_FALSE(record.module.Open("/nonexistent/libKorvaneDataMux.so"));
    EXPECT_FALSE(record.module.LastError().empty());
}

} // namespace
