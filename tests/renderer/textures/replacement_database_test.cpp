#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "renderer/textures/file_system_directory.h"
#include "renderer/textures/file_system_zip.h"
#include "renderer/textures/replacement_database.h"
#include "tests/support/pack_builder.h"
#include "tests/support/temp_dir.h"

namespace Kiln {
namespace {

using json = nlohmann::json;
using Op = ReplacementOperation;
using Shift = ReplacementShift;
using qv::test::PackBuilder;

ReplacementDatabase readText(const std::string& text) {
    ReplacementDatabase database;
    database.read(json::parse(text));
    return database;
}

std::string writtenText(const ReplacementDatabase& database) {
    std::ostringstream out;
    EXPECT_TRUE(writeReplacementDatabase(database, out));
    return out.str();
}

TEST(ReplacementDatabaseTest, ReadingFillsDefaultsAndMigratesToVersionThree) {
    struct Case {
        const char* what;
        const char* document;
        ReplacementConfiguration expected;
    };
    const Case cases[] = {
        {"no configuration", "{}", {ReplacementAutoPath::Kiln, Op::Stream, Shift::Half, 3, 5}},
        {"an empty configuration is version 1",
         R"({"configuration":{}})",
         {ReplacementAutoPath::Kiln, Op::Stream, Shift::None, 3, 1}},
        {"version 3 shifts by half unless told",
         R"({"configuration":{"configurationVersion":3}})",
         {ReplacementAutoPath::Kiln, Op::Stream, Shift::Half, 3, 1}},
        {"every key given",
         R"({"configuration":{"configurationVersion":2,"autoPath":"rice","defaultOperation":"stall",
             "defaultShift":"half","hashVersion":4}})",
         {ReplacementAutoPath::Rice, Op::Stall, Shift::Half, 3, 4}},
        {"unknown texts read as the first value",
         R"({"configuration":{"autoPath":"other","defaultOperation":"later","defaultShift":"full"}})",
         {ReplacementAutoPath::Kiln, Op::Preload, Shift::None, 3, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ReplacementDatabase database = readText(c.document);
        EXPECT_EQ(database.config.autoPath, c.expected.autoPath);
        EXPECT_EQ(database.config.defaultOperation, c.expected.defaultOperation);
        EXPECT_EQ(database.config.defaultShift, c.expected.defaultShift);
        EXPECT_EQ(database.config.configurationVersion, c.expected.configurationVersion);
        EXPECT_EQ(database.config.hashVersion, c.expected.hashVersion);
        EXPECT_EQ(database.write()["configuration"]["configurationVersion"], 3);
    }
    const ReplacementDatabase fresh;
    EXPECT_EQ(fresh.config.defaultShift, Shift::Half);
    EXPECT_EQ(fresh.config.hashVersion, 5u);
}

TEST(ReplacementDatabaseTest, ReadingTexturesAndFilters) {
    const ReplacementDatabase database = readText(R"({
        "textures": [
            {"path": "tex/a.png", "hashes": {"kilnv1": "00000000000000aa"}, "operation": "preload"},
            {"hashes": {"kiln": "00000000000000bb", "kilnv1": "00000000000000cc", "rice": "r#1"}, "shift": "none"},
            {}
        ],
        "operationFilters": [{"wildcard": "ui\\*", "operation": "stall"}, {"wildcard": "x"}],
        "shiftFilters": [{"wildcard": "fonts\\*.png", "shift": "none"}, {}],
        "extraFiles": ["readme.txt", "kiln-low-mip-cache.bin"]
    })");
    ASSERT_EQ(database.textures.size(), 3u);
    EXPECT_EQ(database.textures[0].path, "tex/a.png");
    EXPECT_EQ(database.textures[0].hashes.kiln, "00000000000000aa");
    EXPECT_EQ(database.textures[0].operation, Op::Preload);
    EXPECT_EQ(database.textures[0].shift, Shift::Auto);
    EXPECT_EQ(database.textures[1].path, "");
    EXPECT_EQ(database.textures[1].hashes.kiln, "00000000000000bb");
    EXPECT_EQ(database.textures[1].hashes.rice, "r#1");
    EXPECT_EQ(database.textures[1].operation, Op::Auto);
    EXPECT_EQ(database.textures[1].shift, Shift::None);
    EXPECT_EQ(database.textures[2].hashes.kiln, "");
    EXPECT_EQ(database.tableHashes.at(0xaa), 0u);
    EXPECT_EQ(database.tableHashes.size(), 2u);  // the texture without a kiln hash is not indexed
    ASSERT_EQ(database.operationFilters.size(), 2u);
    EXPECT_EQ(database.operationFilters[0].wildcard, "ui/*");
    EXPECT_EQ(database.operationFilters[0].operation, Op::Stall);
    EXPECT_EQ(database.operationFilters[1].operation, Op::Stream);
    ASSERT_EQ(database.shiftFilters.size(), 2u);
    EXPECT_EQ(database.shiftFilters[0].wildcard, "fonts/*.png");
    EXPECT_EQ(database.shiftFilters[0].shift, Shift::None);
    EXPECT_EQ(database.shiftFilters[1].wildcard, "");
    EXPECT_EQ(database.shiftFilters[1].shift, Shift::Half);
    EXPECT_EQ(database.extraFiles, (std::vector<std::string>{"readme.txt", "kiln-low-mip-cache.bin"}));
}

TEST(ReplacementDatabaseTest, ValuesOfTheWrongTypeRaiseTheLibrarysTypeError) {
    const char* documents[] = {
        "[]",
        R"({"configuration": "x"})",
        R"({"configuration": {"hashVersion": "5"}})",
        R"({"configuration": {"autoPath": 1}})",
        R"({"textures": {}})",
        R"({"textures": ["a.png"]})",
        R"({"textures": [{"path": 5}]})",
        R"({"textures": [{"hashes": ["00"]}]})",
        R"({"textures": [{"hashes": {"kiln": 170}}]})",
        R"({"operationFilters": [{"wildcard": null}]})",
        R"({"extraFiles": [1]})",
    };
    for (const char* document : documents) {
        SCOPED_TRACE(document);
        ReplacementDatabase database = readText(R"({"extraFiles": ["kept"]})");
        EXPECT_THROW(database.read(json::parse(document)), json::type_error);
        EXPECT_EQ(database.extraFiles, std::vector<std::string>{"kept"});  // left as it was
    }
    ReplacementDatabase database;
    try {
        database.read(json::parse("[]"));
    } catch (const json::type_error& error) {
        EXPECT_STREQ(error.what(), "[json.exception.type_error.302] type must be object, but is array");
    }
}

TEST(ReplacementDatabaseTest, VersionsOutsideAnUnsignedWordAreRefusedAndOthersTruncated) {
    for (const char* document : {R"({"configuration": {"hashVersion": 5.44e95}})",
                                 R"({"configuration": {"configurationVersion": -1.0}})",
                                 R"({"configuration": {"hashVersion": 4294967296.0}})"}) {
        SCOPED_TRACE(document);
        ReplacementDatabase database = readText(R"({"extraFiles": ["kept"]})");
        EXPECT_THROW(database.read(json::parse(document)), json::out_of_range);
        EXPECT_EQ(database.extraFiles, std::vector<std::string>{"kept"});  // left as it was
    }
    ReplacementDatabase database =
        readText(R"({"configuration": {"configurationVersion": 3.0, "hashVersion": 2.75}})");
    EXPECT_EQ(database.config.configurationVersion, 3u);
    EXPECT_EQ(database.config.hashVersion, 2u);
}

TEST(ReplacementDatabaseTest, WritesSortedKeysWithFourSpacesAndAFinalLineBreak) {
    const ReplacementDatabase database = readText(R"({
        "configuration": {"autoPath": "rice", "defaultOperation": "preload", "hashVersion": 4},
        "textures": [
            {"path": "tex/a", "hashes": {"kilnv1": "00000000000000aa"}},
            {"path": "tex/b.png", "hashes": {"kiln": "00000000000000bb", "rice": "b#1"},
             "operation": "preload", "shift": "half"}
        ],
        "operationFilters": [{"wildcard": "ui/*", "operation": "stall"}],
        "shiftFilters": [{"wildcard": "fonts/*", "shift": "none"}],
        "extraFiles": ["notes.txt"]
    })");
    const std::string golden = R"({
    "configuration": {
        "autoPath": "rice",
        "configurationVersion": 3,
        "defaultOperation": "preload",
        "defaultShift": "none",
        "hashVersion": 4
    },
    "extraFiles": [
        "notes.txt"
    ],
    "operationFilters": [
        {
            "operation": "stall",
            "wildcard": "ui/*"
        }
    ],
    "shiftFilters": [
        {
            "shift": "none",
            "wildcard": "fonts/*"
        }
    ],
    "textures": [
        {
            "hashes": {
                "kiln": "00000000000000aa",
                "rice": ""
            },
            "path": "tex/a"
        },
        {
            "hashes": {
                "kiln": "00000000000000bb",
                "rice": "b#1"
            },
            "operation": "preload",
            "path": "tex/b.png",
            "shift": "half"
        }
    ]
}
)";
    EXPECT_EQ(writtenText(database), golden);
    // What was written reads back to the same database.
    EXPECT_EQ(writtenText(readText(golden)), golden);
    EXPECT_EQ(writtenText(ReplacementDatabase{}), R"({
    "configuration": {
        "autoPath": "kiln",
        "configurationVersion": 3,
        "defaultOperation": "stream",
        "defaultShift": "half",
        "hashVersion": 5
    },
    "extraFiles": [],
    "operationFilters": [],
    "shiftFilters": [],
    "textures": []
}
)");
}

TEST(ReplacementDatabaseTest, WritingFailuresAreReported) {
    ReplacementDatabase database;
    std::ostringstream failed;
    failed.setstate(std::ios::failbit);
    EXPECT_FALSE(writeReplacementDatabase(database, failed));
    ReplacementTexture texture;
    texture.path = "tex/\xFF.png";  // not UTF-8
    database.textures.push_back(texture);
    std::ostringstream out;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(writeReplacementDatabase(database, out));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "JSON writing error: [json.exception.type_error.316] invalid UTF-8 byte at index 4: 0xFF\n");
}

TEST(ReplacementDatabaseTest, WildcardMatching) {
    struct Case {
        const char* pattern;
        const char* path;
        bool matches;
    };
    const Case cases[] = {
        {"ui/*", "ui/a.png", true},
        {"ui/*", "x/ui/a.png", false},
        {"??.png", "ab.png", true},
        {"??.png", "abc.png", false},
        {"", "", true},
        {"", "a", false},
        {"*", "", true},
        {"**", "", true},
        {"?", "", false},
        {"*.png", "a/b.png", true},
        {"*.png", "a.pngx", false},
        {"a*b*c", "aXbYbZc", true},
        {"a*b*c", "aXbYbZ", false},
        {"*a", "bba", true},
        {"*", "*", true},
        {"a*", "a*", true},
        {"UI/*", "ui/a.png", false},
        {"*/*/*", "a/b", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(wildcardMatch(c.pattern, c.path), c.matches) << '"' << c.pattern << "\" on \"" << c.path << '"';
    }
}

TEST(ReplacementDatabaseTest, HashTextAndExtensions) {
    struct HashCase {
        const char* text;
        uint64_t hash;
    };
    const HashCase hashes[] = {
        {"0123456789abcdef", 0x0123456789abcdefull},
        {"0123456789ABCDEF", 0x0123456789abcdefull},
        {"  \t0x1F", 0x1F},
        {"0X1f", 0x1F},
        {"1fzz", 0x1F},
        {"", 0},
        {"zz", 0},
        {"0x", 0},
        {"-1", 0},
        {"ffffffffffffffff", UINT64_MAX},
        {"10000000000000000", UINT64_MAX},
        {"0000000000000000000000000001", 1},
    };
    for (const HashCase& c : hashes) EXPECT_EQ(ReplacementDatabase::stringToHash(c.text), c.hash) << c.text;
    EXPECT_EQ(ReplacementDatabase::hashToString(0x1F), "000000000000001f");
    EXPECT_EQ(ReplacementDatabase::hashToString(UINT64_MAX), "ffffffffffffffff");

    const std::pair<const char*, const char*> extensions[] = {
        {"tex/B.PNG", "tex/B"}, {"x.dds", "x"}, {"x.Dds.png", "x.Dds"}, {"x.jpg", "x.jpg"}, {".png", ""},
        {"png", "png"},         {"", ""},
    };
    for (const auto& [path, stripped] : extensions) {
        EXPECT_EQ(ReplacementDatabase::removeKnownExtension(path), stripped) << path;
    }
}

TEST(ReplacementDatabaseTest, AddingAndLookingUpReplacements) {
    ReplacementDatabase database;
    ReplacementTexture first{"tex/a.png", {"00000000000000aa", ""}, Op::Stall, Shift::None};
    ReplacementTexture second{"tex/b.png", {"bb", "rice"}, Op::Auto, Shift::Auto};
    EXPECT_EQ(database.addReplacement(first), 0u);
    EXPECT_EQ(database.addReplacement(second), 1u);
    ReplacementTexture replaced{"tex/c.png", {"0xAA", "r"}, Op::Preload, Shift::Half};
    EXPECT_EQ(database.addReplacement(replaced), 0u);
    ASSERT_EQ(database.textures.size(), 2u);
    EXPECT_EQ(database.getReplacement(0xaa).path, "tex/c.png");
    EXPECT_EQ(database.getReplacement(0xaa).hashes.kiln, "0xAA");
    EXPECT_EQ(database.getReplacement(0xaa).operation, Op::Preload);
    EXPECT_EQ(database.getReplacement(0xbb).hashes.rice, "rice");
    const ReplacementTexture none = database.getReplacement(0xcc);
    EXPECT_EQ(none.path, "");
    EXPECT_EQ(none.hashes.kiln, "");
    EXPECT_EQ(none.operation, Op::Auto);
    EXPECT_EQ(none.shift, Shift::Auto);

    // Two textures with one hash: the table points to the later one.
    database.textures.push_back({"tex/d.png", {"00000000000000bb", ""}, Op::Auto, Shift::Auto});
    database.buildHashMaps();
    EXPECT_EQ(database.getReplacement(0xbb).path, "tex/d.png");
}

TEST(ReplacementDatabaseTest, OperationsAndShiftsResolveThroughFiltersAndDefaults) {
    ReplacementDatabase database = readText(R"({
        "configuration": {"configurationVersion": 3, "defaultOperation": "stream", "defaultShift": "half"},
        "operationFilters": [{"wildcard": "ui/*", "operation": "preload"},
                             {"wildcard": "ui/big/*", "operation": "stall"}],
        "shiftFilters": [{"wildcard": "*.dds", "shift": "none"}]
    })");
    EXPECT_EQ(database.resolveOperation("ui/a.png", Op::Auto), Op::Preload);
    EXPECT_EQ(database.resolveOperation("ui/big/a.png", Op::Auto), Op::Stall);  // the later filter decides
    EXPECT_EQ(database.resolveOperation("world/a.png", Op::Auto), Op::Stream);
    EXPECT_EQ(database.resolveOperation("ui/a.png", Op::Stream), Op::Stream);
    EXPECT_EQ(database.resolveShift("ui/a.dds", Shift::Auto), Shift::None);
    EXPECT_EQ(database.resolveShift("ui/a.png", Shift::Auto), Shift::Half);
    EXPECT_EQ(database.resolveShift("ui/a.dds", Shift::Half), Shift::Half);

    ReplacementResolvedPathMap map;
    map[1] = {.operation = Op::Preload,
              .declaredOperation = Op::Auto,
              .shift = Shift::None,
              .declaredShift = Shift::Auto,
              .hash = 1,
              .relativePath = "ui/a.dds"};
    map[2] = {.operation = Op::Stall,
              .declaredOperation = Op::Stall,
              .shift = Shift::None,
              .declaredShift = Shift::None,
              .hash = 2,
              .relativePath = "ui/b.png"};
    database.config.defaultShift = Shift::None;
    database.shiftFilters.clear();
    database.operationFilters.clear();
    database.config.defaultOperation = Op::Stall;
    database.reapplyOperationFilters(map);
    database.shiftFilters.push_back({"ui/*", Shift::Half});
    database.reapplyShiftFilters(map);
    EXPECT_EQ(map[1].operation, Op::Stall);
    EXPECT_EQ(map[1].shift, Shift::Half);
    EXPECT_EQ(map[2].operation, Op::Stall);
    EXPECT_EQ(map[2].shift, Shift::None);  // declared, so no filter applies
}

// A pack as a folder and as a ZIP file, for checks that hold for both.
struct PackForms {
    std::unique_ptr<FileSystem> directory;
    std::unique_ptr<FileSystem> zip;
};

PackForms formsOf(const PackBuilder& pack) {
    return {std::make_unique<FileSystemDirectory>(pack.directory()), FileSystemZip::create(pack.zip(), "")};
}

std::map<uint64_t, std::string> resolvedFiles(const ReplacementDatabase& database, const FileSystem& fileSystem,
                                              ReplacementStreamSet* streamSet = nullptr) {
    ReplacementResolvedPathMap map;
    ReplacementStreamSet unused;
    database.resolvePaths(fileSystem, 7, map, streamSet != nullptr ? *streamSet : unused);
    std::map<uint64_t, std::string> files;
    for (const auto& [hash, resolved] : map) {
        EXPECT_EQ(resolved.hash, hash);
        EXPECT_EQ(resolved.fileSystemIndex, 7u);
        files[hash] = resolved.relativePath;
    }
    return files;
}

TEST(ReplacementDatabaseTest, ResolvingWrittenAndAutomaticPaths) {
    PackBuilder pack;
    pack.add("sub/0123456789ABCDEF.png", "auto")
        .add("sub/00000000000000C1.dds.png", "first dot")
        .add("notes/00000000000000c2.txt", "not an image")
        .add("tex/a.dds", "dds")
        .add("tex/a.png", "png")
        .add("tex/b.png", "png only")
        .add("ui/menu.PNG", "upper-case extension");
    const ReplacementDatabase database = readText(R"({
        "operationFilters": [{"wildcard": "ui/*", "operation": "preload"}],
        "textures": [
            {"hashes": {"kiln": "0123456789abcdef"}},
            {"hashes": {"kiln": "00000000000000c1"}},
            {"hashes": {"kiln": "00000000000000c2"}},
            {"path": "tex/a.png", "hashes": {"kiln": "a"}},
            {"path": "tex\\b.dds", "hashes": {"kiln": "b"}},
            {"path": "ui/menu", "hashes": {"kiln": "c"}},
            {"path": "tex/missing.png", "hashes": {"kiln": "d"}},
            {"path": "tex/b.png", "hashes": {"kiln": "e"}, "operation": "preload"},
            {"path": "tex/a.png", "hashes": {"kiln": "f"}}
        ]
    })");
    // ".PNG" is matched in any case; "ui/menu" finds no file (both extensions are tried lower-case).
    const std::map<uint64_t, std::string> expected = {
        {0x0123456789abcdef, "sub/0123456789ABCDEF.png"},
        {0xc1, "sub/00000000000000C1.dds.png"},
        {0xa, "tex/a.dds"},
        {0xb, "tex/b.png"},
        {0xe, "tex/b.png"},
        {0xf, "tex/a.dds"},
    };
    PackForms forms = formsOf(pack);
    for (const FileSystem* fileSystem : {forms.directory.get(), forms.zip.get()}) {
        ReplacementStreamSet streamSet;
        EXPECT_EQ(resolvedFiles(database, *fileSystem, &streamSet), expected);
        EXPECT_EQ(streamSet, ReplacementStreamSet{"tex/b.png"});
    }

    // A kiln text in upper case does not find the lower-cased file-name key.
    const ReplacementDatabase upper = readText(R"({"textures": [{"hashes": {"kiln": "0123456789ABCDEF"}}]})");
    EXPECT_TRUE(resolvedFiles(upper, *forms.zip).empty());
}

TEST(ReplacementDatabaseTest, ResolvedRecordsCarryDeclaredAndResolvedValues) {
    PackBuilder pack;
    pack.add("ui/a.png", "a").add("world/b.png", "b");
    const ReplacementDatabase database = readText(R"({
        "configuration": {"configurationVersion": 3, "defaultOperation": "stall"},
        "operationFilters": [{"wildcard": "ui/*", "operation": "preload"}],
        "shiftFilters": [{"wildcard": "world/*", "shift": "none"}],
        "textures": [
            {"path": "ui/a.png", "hashes": {"kiln": "1"}},
            {"path": "world/b.png", "hashes": {"kiln": "2"}, "operation": "stream", "shift": "half"},
            {"path": "world/b.png", "hashes": {"kiln": "3"}}
        ]
    })");
    auto zip = FileSystemZip::create(pack.zip(), "");
    ReplacementResolvedPathMap map;
    ReplacementStreamSet streamSet;
    database.resolvePaths(*zip, 2, map, streamSet);
    ASSERT_EQ(map.size(), 3u);
    EXPECT_EQ(map[1].operation, Op::Preload);
    EXPECT_EQ(map[1].declaredOperation, Op::Auto);
    EXPECT_EQ(map[1].shift, Shift::Half);
    EXPECT_EQ(map[1].declaredShift, Shift::Auto);
    EXPECT_EQ(map[2].operation, Op::Stream);
    EXPECT_EQ(map[2].declaredOperation, Op::Stream);
    EXPECT_EQ(map[2].shift, Shift::Half);
    EXPECT_EQ(map[3].operation, Op::Stall);
    EXPECT_EQ(map[3].shift, Shift::None);
    EXPECT_EQ(streamSet, ReplacementStreamSet{"ui/a.png"});
}

TEST(ReplacementDatabaseTest, TwoTexturesWithOneHashResolveToTheEarlierFile) {
    PackBuilder pack;
    pack.add("a.png", "a").add("b.png", "b");
    const ReplacementDatabase database = readText(R"({"textures": [
        {"path": "a.png", "hashes": {"kiln": "00000000000000ab"}},
        {"path": "b.png", "hashes": {"kiln": "00000000000000ab"}}
    ]})");
    EXPECT_EQ(database.getReplacement(0xab).path, "b.png");
    PackForms forms = formsOf(pack);
    EXPECT_EQ(resolvedFiles(database, *forms.directory), (std::map<uint64_t, std::string>{{0xab, "a.png"}}));
    EXPECT_EQ(resolvedFiles(database, *forms.zip), (std::map<uint64_t, std::string>{{0xab, "a.png"}}));
}

TEST(ReplacementDatabaseTest, RiceAutomaticPaths) {
    PackBuilder pack;
    pack.add("rice/GAME#1234ABCD#3#1_all.png", "a")
        .add("rice/GAME#FEDC_ciByRGBA.dds", "b")
        .add("rice/wrong_order#5678.png", "c")
        .add("rice/GAME#9999.png", "d");
    const ReplacementDatabase database = readText(R"({
        "configuration": {"autoPath": "rice"},
        "textures": [
            {"hashes": {"kiln": "1", "rice": "1234abcd#3#1"}},
            {"hashes": {"kiln": "2", "rice": "fedc"}},
            {"hashes": {"kiln": "3", "rice": "5678"}},
            {"hashes": {"kiln": "4", "rice": "9999"}},
            {"hashes": {"kiln": "5", "rice": "FEDC"}}
        ]
    })");
    PackForms forms = formsOf(pack);
    for (const FileSystem* fileSystem : {forms.directory.get(), forms.zip.get()}) {
        EXPECT_EQ(resolvedFiles(database, *fileSystem),
                  (std::map<uint64_t, std::string>{{1, "rice/GAME#1234ABCD#3#1_all.png"},
                                                   {2, "rice/GAME#FEDC_ciByRGBA.dds"}}));
    }
}

TEST(ReplacementDatabaseTest, PathsOutsideThePackAreRefused) {
    PackBuilder pack;
    pack.add("pack/inside.png", "in").add("outside.png", "out");
    const std::filesystem::path root = pack.directory("tree") / "pack";
    FileSystemDirectory directory(root);
    const std::string absolute = (root / "inside.png").string();
    const ReplacementDatabase database = readText(json{
        {"textures", json::array({
                         {{"path", "../outside.png"}, {"hashes", {{"kiln", "1"}}}},
                         {{"path", "..\\outside.png"}, {"hashes", {{"kiln", "2"}}}},
                         {{"path", "sub/../../outside.png"}, {"hashes", {{"kiln", "3"}}}},
                         {{"path", absolute}, {"hashes", {{"kiln", "4"}}}},
                         {{"path", "./inside.png"}, {"hashes", {{"kiln", "5"}}}},
                         {{"path", "..inside.png"}, {"hashes", {{"kiln", "6"}}}},
                     })}}.dump());
    ASSERT_TRUE(directory.exists("../outside.png"));
    ASSERT_TRUE(directory.exists(absolute));
    EXPECT_EQ(resolvedFiles(database, directory), (std::map<uint64_t, std::string>{{5, "inside.png"}}));
}

}  // namespace
}  // namespace Kiln
