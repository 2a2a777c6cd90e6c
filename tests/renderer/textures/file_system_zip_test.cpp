#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "renderer/textures/file_system_zip.h"
#include "tests/support/pack_builder.h"
#include "tests/support/temp_dir.h"
#include "tests/support/zip_writer.h"

namespace Kiln {
namespace {

using qv::test::PackBuilder;
using qv::test::ZipEntry;

std::vector<uint8_t> bytes(const std::string& text) { return {text.begin(), text.end()}; }

// Texture-like contents: runs and noise, so every method really compresses.
std::vector<uint8_t> contents(size_t size, uint32_t seed) {
    std::vector<uint8_t> data(size);
    for (size_t i = 0; i < size; ++i) {
        seed = seed * 1664525u + 1013904223u;
        data[i] = (i / 64) % 2 ? static_cast<uint8_t>(seed >> 24) : static_cast<uint8_t>(i / 64);
    }
    return data;
}

// Every file of the pack with its size, by name.
std::map<std::string, uint64_t> listing(const FileSystem& fileSystem) {
    std::map<std::string, uint64_t> files;
    for (const std::string& path : fileSystem) files[path] = fileSystem.getSize(path);
    return files;
}

std::vector<uint8_t> loaded(const FileSystem& fileSystem, const std::string& path) {
    std::vector<uint8_t> buffer(fileSystem.getSize(path));
    if (!fileSystem.load(path, buffer.data(), buffer.size())) return {'n', 'o', 'n', 'e'};
    return buffer;
}

std::unique_ptr<FileSystemZip> zipOf(const PackBuilder& pack, const std::string& basePath = "") {
    return FileSystemZip::create(pack.zip(), basePath);
}

TEST(FileSystemZipTest, EveryMethodRoundTrips) {
    const std::vector<uint8_t> image = contents(5000, 1);
    PackBuilder pack;
    pack.add({.name = "stored.png", .data = image})
        .add({.name = "deflated.dds", .data = image, .deflate = true})
        .add({.name = "zstd/packed.dds", .data = image, .zstd = true})
        .add({.name = "zip64.png", .data = image, .deflate = true, .zip64 = true})
        .add({.name = "empty.png"})
        .add({.name = "empty-deflated.png", .deflate = true})
        .add({.name = "empty-zstd.png", .zstd = true});
    auto zip = zipOf(pack);
    ASSERT_NE(zip, nullptr);
    const std::map<std::string, uint64_t> expected = {
        {"stored.png", 5000}, {"deflated.dds", 5000},    {"zstd/packed.dds", 5000}, {"zip64.png", 5000},
        {"empty.png", 0},     {"empty-deflated.png", 0}, {"empty-zstd.png", 0}};
    EXPECT_EQ(listing(*zip), expected);
    for (const auto& [path, size] : expected) {
        SCOPED_TRACE(path);
        EXPECT_TRUE(zip->exists(path));
        EXPECT_EQ(loaded(*zip, path), size == 0 ? std::vector<uint8_t>{} : image);
        EXPECT_EQ(zip->normalizePath(path), path);
    }
    EXPECT_EQ(zip->data.entries.at("deflated.dds").method, 1u);
    EXPECT_EQ(zip->data.entries.at("zstd/packed.dds").method, 2u);
    // A buffer larger than the entry is filled with the entry and the rest left alone.
    std::vector<uint8_t> larger(5001, 0xEE);
    EXPECT_TRUE(zip->load("zstd/packed.dds", larger.data(), larger.size()));
    EXPECT_TRUE(std::equal(image.begin(), image.end(), larger.begin()));
    EXPECT_EQ(larger.back(), 0xEE);
}

TEST(FileSystemZipTest, WhichEntriesThePackShows) {
    struct Case {
        const char* what;
        std::vector<ZipEntry> entries;
        std::string basePath;
        std::map<std::string, std::string> files;  // name -> contents
    };
    const Case cases[] = {
        {"backslashes are addressed with forward slashes",
         {{.name = "tex\\ui\\a.png", .data = bytes("a")}},
         "",
         {{"tex/ui/a.png", "a"}}},
        {"the base path exposes its files and hides the rest, packed.png included",
         {{.name = "pack/a.png", .data = bytes("a")},
          {.name = "other/b.png", .data = bytes("b")},
          {.name = "packed.png", .data = bytes("p")},
          {.name = "pack\\sub\\c.png", .data = bytes("c"), .deflate = true}},
         "pack",
         {{"a.png", "a"}, {"sub/c.png", "c"}}},
        {"bzip2 and LZMA entries do not exist",
         {{.name = "bzip2.png", .data = bytes("x"), .method = 12},
          {.name = "lzma.png", .data = bytes("x"), .method = 14},
          {.name = "kept.png", .data = bytes("k")}},
         "",
         {{"kept.png", "k"}}},
        {"folders are not files",
         {{.name = "tex", .directory = true}, {.name = "tex/a.png", .data = bytes("a")}},
         "",
         {{"tex/a.png", "a"}}},
        {"of two entries with one name the later one is used",
         {{.name = "a.png", .data = bytes("first")},
          {.name = "b.png", .data = bytes("b")},
          {.name = "a.png", .data = bytes("second one"), .zstd = true}},
         "",
         {{"a.png", "second one"}, {"b.png", "b"}}},
        {"a stored entry whose two sizes differ is left out",
         {{.name = "lying.png", .data = bytes("0123456789"), .recorded_compressed_size = 4},
          {.name = "kept.png", .data = bytes("k")}},
         "",
         {{"kept.png", "k"}}},
        {"an entry whose data would run past the end of the file is left out",
         {{.name = "kept.png", .data = bytes("k")},
          {.name = "long.png", .data = bytes("abc"), .deflate = true, .recorded_compressed_size = 100000}},
         "",
         {{"kept.png", "k"}}},
        {"an entry above 256 MiB is left out; one of 256 MiB is kept",
         {{.name = "huge.png", .data = bytes("x"), .deflate = true, .recorded_size = (256u << 20) + 1},
          {.name = "large.png", .data = bytes("x"), .deflate = true, .recorded_size = 256u << 20}},
         "",
         {{"large.png", "none"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PackBuilder pack;
        for (const ZipEntry& entry : c.entries) pack.add(entry);
        auto zip = zipOf(pack, c.basePath);
        ASSERT_NE(zip, nullptr);
        std::map<std::string, std::string> files;
        for (const std::string& path : *zip) {
            std::vector<uint8_t> data = zip->getSize(path) > (1u << 20) ? bytes("none") : loaded(*zip, path);
            files[path] = std::string(data.begin(), data.end());
        }
        EXPECT_EQ(files, c.files);
        for (const ZipEntry& entry : c.entries) {
            if (!c.files.contains(entry.name)) {
                EXPECT_FALSE(zip->exists(entry.name)) << entry.name;
            }
        }
    }
}

TEST(FileSystemZipTest, LoadFailsOnTheEntryAloneWhenItCannotDeliverItsBytes) {
    const std::vector<uint8_t> image = contents(3000, 2);
    struct Case {
        const char* what;
        ZipEntry entry;
    };
    const Case cases[] = {
        {"damaged local header", {.data = image, .deflate = true, .damage_local_header = true}},
        {"wrong CRC-32, stored", {.data = image, .damage_crc = true}},
        {"wrong CRC-32, zstd", {.data = image, .damage_crc = true, .zstd = true}},
        {"deflate stream shorter than its size", {.data = image, .deflate = true, .recorded_size = 3001}},
        {"deflate stream longer than its size", {.data = image, .deflate = true, .recorded_size = 2999}},
        {"zstd frame shorter than its size", {.data = image, .zstd = true, .recorded_size = 3001}},
        {"zstd frame longer than its size", {.data = image, .zstd = true, .recorded_size = 2999}},
        {"deflate data cut short", {.data = image, .deflate = true, .recorded_compressed_size = 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ZipEntry entry = c.entry;
        entry.name = "bad.png";
        PackBuilder pack;
        pack.add(entry).add({.name = "good.png", .data = image, .deflate = true});
        auto zip = zipOf(pack);
        ASSERT_NE(zip, nullptr);
        ASSERT_TRUE(zip->exists("bad.png"));
        std::vector<uint8_t> buffer(zip->getSize("bad.png"));
        EXPECT_FALSE(zip->load("bad.png", buffer.data(), buffer.size()));
        EXPECT_EQ(loaded(*zip, "good.png"), image);
    }
}

TEST(FileSystemZipTest, ABufferOneByteShortFailsWithoutWriting) {
    PackBuilder pack;
    pack.add({.name = "a.png", .data = contents(100, 3)});
    auto zip = zipOf(pack);
    ASSERT_NE(zip, nullptr);
    std::vector<uint8_t> buffer(99, 0xEE);
    EXPECT_FALSE(zip->load("a.png", buffer.data(), buffer.size()));
    EXPECT_EQ(buffer, std::vector<uint8_t>(99, 0xEE));
    EXPECT_FALSE(zip->load("missing.png", buffer.data(), buffer.size()));
    EXPECT_EQ(zip->getSize("missing.png"), 0u);
    EXPECT_FALSE(zip->exists("missing.png"));
    EXPECT_FALSE(zip->exists("A.PNG"));
}

TEST(FileSystemZipTest, LocalHeaderFieldsThatPointOutsideTheFileLeaveTheEntryOut) {
    const std::vector<ZipEntry> entries = {{.name = "a.png", .data = bytes("aaaa")},
                                           {.name = "b.png", .data = bytes("bbbb")}};
    const std::vector<size_t> offsets = qv::test::zip_local_header_offsets(entries);
    struct Case {
        const char* what;
        size_t field;  // offset in b.png's local header
        uint16_t value;
    };
    const Case cases[] = {{"name length", 26, 0xFFFF}, {"extra-field length", 28, 0xFFFF}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> archive = qv::test::make_zip(entries);
        archive[offsets[1] + c.field] = static_cast<uint8_t>(c.value);
        archive[offsets[1] + c.field + 1] = static_cast<uint8_t>(c.value >> 8);
        qv::test::TempDir dir;
        qv::test::write_test_file(dir / "pack.ktz", archive);
        auto zip = FileSystemZip::create(dir / "pack.ktz", "");
        ASSERT_NE(zip, nullptr);
        EXPECT_EQ(listing(*zip), (std::map<std::string, uint64_t>{{"a.png", 4}}));
    }
    // A local header offset beyond the file.
    std::vector<uint8_t> archive = qv::test::make_zip(entries);
    const size_t central = archive.size() - 22 - 2 * (46 + 5);
    archive[central + 46 + 5 + 42 + 3] = 0x7F;
    qv::test::TempDir dir;
    qv::test::write_test_file(dir / "pack.ktz", archive);
    auto zip = FileSystemZip::create(dir / "pack.ktz", "");
    ASSERT_NE(zip, nullptr);
    EXPECT_EQ(listing(*zip), (std::map<std::string, uint64_t>{{"a.png", 4}}));
}

TEST(FileSystemZipTest, WhatCannotBeOpenedAsAPack) {
    qv::test::TempDir dir;
    const std::vector<uint8_t> good = qv::test::make_zip({{.name = "a.png", .data = bytes("a")}});
    std::vector<uint8_t> prefixed(good);
    prefixed.insert(prefixed.begin(), 16, 'J');
    std::vector<uint8_t> missingRecord(good);  // the end record names two entries, the directory holds one
    missingRecord[missingRecord.size() - 22 + 8] = 2;
    missingRecord[missingRecord.size() - 22 + 10] = 2;
    qv::test::write_test_file(dir / "empty.ktz", std::string());
    qv::test::write_test_file(dir / "text.ktz", std::string("not a zip archive at all"));
    qv::test::write_test_file(dir / "prefixed.ktz", prefixed);
    qv::test::write_test_file(dir / "missing-record.ktz", missingRecord);
    struct Case {
        std::filesystem::path path;
        std::string message;
    };
    const Case cases[] = {
        {dir / "absent.ktz", "CreateFileW for " + (dir / "absent.ktz").string() + " failed with error 2.\n"},
        {dir / "empty.ktz", "CreateFileMappingW failed with error 22.\n"},
        {dir.path(), "CreateFileMappingW failed with error 19.\n"},
        {dir / "text.ktz", ""},
        {dir / "prefixed.ktz", ""},
        {dir / "missing-record.ktz", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.string());
        testing::internal::CaptureStderr();
        EXPECT_EQ(FileSystemZip::create(c.path, ""), nullptr);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message);
    }
}

TEST(FileSystemZipTest, AnArchiveWithoutEntriesIsAnEmptyPack) {
    PackBuilder pack;
    auto zip = zipOf(pack);
    ASSERT_NE(zip, nullptr);
    EXPECT_TRUE(zip->begin() == zip->end());
    EXPECT_FALSE(zip->exists(""));
}

}  // namespace
}  // namespace Kiln
