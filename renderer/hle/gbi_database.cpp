#include "renderer/hle/gbi_database.h"

#include <algorithm>
#include <utility>

namespace Kiln {

namespace {

void sortBySize(std::vector<GBISegmentEntry>& segments) {
    std::stable_sort(segments.begin(), segments.end(),
                     [](const GBISegmentEntry& a, const GBISegmentEntry& b) { return a.size < b.size; });
}

constexpr std::array<uint8_t, 4> kNoOptions{0, 0, 0, 0};
constexpr std::array<uint8_t, 4> kNoNearClipping{0, 1, 0, 0};

// The built-in rows: the 14 F3D microcodes whose layout the game's
// display-list hooks depend on. Labels and comments name each by its row in
// the full microcode database of 110 rows, where the F3D ones are rows 0 to 6
// and 8 to 14, so index i here is row i up to 6 and row i + 1 from 7 on. Row 7
// of that database is a microcode of another family, not F3D: it is not
// among these rows, nor are the other 95.
GBIDatabase buildBuiltIn() {
    std::vector<GBIInfo> infos = {
        {"F3D, row 0", UcodeFamily::F3D, kNoOptions, 0},       // 0
        {"F3D, row 1", UcodeFamily::F3D, kNoOptions, 0},       // 1
        {"F3D, row 2", UcodeFamily::F3D, kNoOptions, 0},       // 2
        {"F3D, row 3", UcodeFamily::F3D, kNoOptions, 0},       // 3
        {"F3D, row 4", UcodeFamily::F3D, kNoOptions, 0},       // 4
        {"F3D, row 5", UcodeFamily::F3D, kNoOptions, 0},       // 5
        {"F3D, row 6", UcodeFamily::F3D, kNoNearClipping, 0},  // 6
        {"F3D, row 8", UcodeFamily::F3D, kNoNearClipping, 0},  // 7
        {"F3D, row 9", UcodeFamily::F3D, kNoNearClipping, 0},  // 8
        {"F3D, row 10", UcodeFamily::F3D, kNoOptions, 0},      // 9
        {"F3D, row 11", UcodeFamily::F3D, kNoOptions, 0},      // 10
        {"F3D, row 12", UcodeFamily::F3D, kNoOptions, 0},      // 11
        {"F3D, row 13", UcodeFamily::F3D, kNoOptions, 0},      // 12
        {"F3D, row 14", UcodeFamily::F3D, kNoOptions, 0},      // 13
    };
    std::vector<GBISegmentEntry> text = {
        {5128, 0x9C0926F5E466BE70ull, {0}},  {5120, 0x34EAA6E921BCF1B2ull, {1, 2, 3}},
        {5128, 0x3E05E9BBE814C700ull, {4}},  {5112, 0x7D8EB8BDCAE7DF81ull, {12, 5, 10}},  // rows 13, 5, 11
        {5160, 0x3343EA81180A60EAull, {6}},  {5144, 0x8E49F8C85F8D80CBull, {7}},          // row 8
        {5160, 0x048153ADD9701E33ull, {8}},                                               // row 9
        {5144, 0x4039FC02BC24A2F3ull, {9}},                                               // row 10
        {5128, 0xF50165C013FCB8A2ull, {11}},                                              // row 12
        {5120, 0x2963554DB650E3B2ull, {13}},                                              // row 14
    };
    std::vector<GBISegmentEntry> data = {
        {2048, 0xEEB10D73400213B3ull, {0}},     {2048, 0x49651E384B48F694ull, {1}},
        {2048, 0x1A736198F90E81C5ull, {2}},     {2048, 0x6D784F182608475Dull, {3}},
        {2048, 0x276AC049785A7E70ull, {11, 4}},  // rows 12, 4
        {2048, 0xF6D6112068370B46ull, {5}},     {2048, 0x1798191D01F4D743ull, {6}},
        {2048, 0xECD447C4539036A6ull, {7}},   // row 8
        {2048, 0xE6332A7A1278B05Dull, {8}},   // row 9
        {2048, 0xD17ED94BB63DC244ull, {9}},   // row 10
        {2048, 0x89E9CDC032C3F810ull, {10}},  // row 11
        {2048, 0x880FCE853CE3E422ull, {12}},  // row 13
        {2048, 0x53AF11FA4205F4E7ull, {13}},  // row 14
    };
    return GBIDatabase(std::move(infos), std::move(text), std::move(data));
}

}  // namespace

GBIDatabase::GBIDatabase(std::vector<GBIInfo> infoRows, std::vector<GBISegmentEntry> textRows,
                         std::vector<GBISegmentEntry> dataRows)
    : infos(std::move(infoRows)), textSegments(std::move(textRows)), dataSegments(std::move(dataRows)) {
    sortBySize(textSegments);
    sortBySize(dataSegments);
}

namespace {

GBIDatabase& builtInRows() {
    static GBIDatabase database = buildBuiltIn();
    return database;
}

}  // namespace

const GBIDatabase& GBIDatabase::builtIn() { return builtInRows(); }

void GBIDatabase::addBuiltInRow(const GBIInfo& info, uint32_t textSize, uint64_t textHash, uint32_t dataSize,
                                uint64_t dataHash) {
    GBIDatabase& database = builtInRows();
    const uint32_t row = static_cast<uint32_t>(database.infos.size());
    database.infos.push_back(info);
    database.textSegments.push_back({textSize, textHash, {row}});
    database.dataSegments.push_back({dataSize, dataHash, {row}});
    sortBySize(database.textSegments);
    sortBySize(database.dataSegments);
}

}  // namespace Kiln
