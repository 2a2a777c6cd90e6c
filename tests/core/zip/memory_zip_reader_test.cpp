#include "core/zip/memory_zip_reader.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/zip_writer.h"

namespace qv {
namespace {

TEST(MemoryZipReaderTest, OpensArchivesInMemoryAndTellsEmptyOnesApart) {
    const std::vector<uint8_t> archive = test::make_zip({{.name = "a.txt", .data = {'a'}}});
    MemoryZipReader reader(archive);
    ASSERT_NE(reader.get(), nullptr);
    unz_global_info64 global{};
    ASSERT_EQ(unzGetGlobalInfo64(reader.get(), &global), UNZ_OK);
    EXPECT_EQ(global.number_entry, 1u);

    const std::vector<uint8_t> empty = test::make_zip({});
    EXPECT_EQ(MemoryZipReader(empty).get(), nullptr);
    EXPECT_TRUE(is_empty_zip_archive(empty));
    const std::vector<uint8_t> garbage(100, 'x');
    EXPECT_EQ(MemoryZipReader(garbage).get(), nullptr);
    EXPECT_FALSE(is_empty_zip_archive(garbage));
    EXPECT_FALSE(is_empty_zip_archive(archive));
}

}  // namespace
}  // namespace qv
