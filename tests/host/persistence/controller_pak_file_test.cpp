#include "host/persistence/controller_pak_file.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace qv {
namespace {

PakNoteId identity(uint16_t company, uint32_t game, char letter = 'A') {
    PakNoteId id;
    id.company_code = company;
    id.game_code = game;
    id.game_name[0] = static_cast<uint8_t>(letter);
    id.ext_name[0] = 0x1A;
    return id;
}

TEST(PakNotes, AllocationRulesInTheirOrder) {
    PakNoteSlots slots;
    int32_t number = 99;
    EXPECT_EQ(allocate_pak_note(slots, identity(0, 1), 256, number), kPakInvalid);
    EXPECT_EQ(number, -1);
    EXPECT_EQ(allocate_pak_note(slots, identity(1, 0), 256, number), kPakInvalid);
    EXPECT_EQ(allocate_pak_note(slots, identity(1, 1), 0, number), kPakInvalid);
    EXPECT_EQ(allocate_pak_note(slots, identity(1, 1), 31489, number), kPakNoSpace);

    ASSERT_EQ(allocate_pak_note(slots, identity(1, 1), 1, number), kPakDone);
    EXPECT_EQ(number, 0);
    EXPECT_EQ(get_pak_note(slots, 0)->data.size(), 256u);
    EXPECT_EQ(pak_free_bytes(slots), 31488 - 256);
    EXPECT_EQ(allocate_pak_note(slots, identity(1, 1), 256, number), kPakNoteExists);

    // Fill the rest of the space: an existing identity still reports 9.
    ASSERT_EQ(allocate_pak_note(slots, identity(1, 2), 31488 - 256, number), kPakDone);
    EXPECT_EQ(number, 1);
    EXPECT_EQ(allocate_pak_note(slots, identity(1, 1), 256, number), kPakNoteExists);
    EXPECT_EQ(allocate_pak_note(slots, identity(1, 3), 1, number), kPakNoSpace);

    // Sixteen small notes, then no slot is left although space remains.
    PakNoteSlots many;
    for (uint32_t i = 0; i < 16; ++i) {
        ASSERT_EQ(allocate_pak_note(many, identity(2, 100 + i), 256, number), kPakDone);
    }
    EXPECT_EQ(allocate_pak_note(many, identity(2, 200), 256, number), kPakNoSlot);
    EXPECT_EQ(delete_pak_note(many, identity(2, 105)), kPakDone);
    EXPECT_EQ(delete_pak_note(many, identity(2, 105)), kPakInvalid);
    ASSERT_EQ(allocate_pak_note(many, identity(2, 200), 256, number), kPakDone);
    EXPECT_EQ(number, 5);
    EXPECT_EQ(find_pak_note(many, identity(2, 200), number), kPakDone);
    EXPECT_EQ(number, 5);
    EXPECT_EQ(find_pak_note(many, identity(2, 999), number), kPakInvalid);
    EXPECT_EQ(number, -1);
    EXPECT_EQ(get_pak_note(many, 16), nullptr);
    EXPECT_EQ(get_pak_note(many, -1), nullptr);
}

TEST(PakNotes, ReadsAndWritesAreWholeAlignedPiecesOfWrittenNotes) {
    PakNoteSlots slots;
    int32_t number = -1;
    ASSERT_EQ(allocate_pak_note(slots, identity(1, 1), 512, number), kPakDone);
    std::vector<uint8_t> buffer(32, 0xAB);
    EXPECT_EQ(read_pak_note(slots, number, 0, buffer), kPakNeverWritten);
    EXPECT_EQ(write_pak_note(slots, number, 480, buffer), kPakDone);
    std::vector<uint8_t> out(32);
    EXPECT_EQ(read_pak_note(slots, number, 480, out), kPakDone);
    EXPECT_EQ(out, buffer);
    EXPECT_EQ(read_pak_note(slots, number, 0, out), kPakDone);
    EXPECT_EQ(out, std::vector<uint8_t>(32, 0));

    std::vector<uint8_t> odd(16);
    std::vector<uint8_t> none;
    std::vector<uint8_t> too_long(544);
    EXPECT_EQ(read_pak_note(slots, number, 16, out), kPakInvalid);
    EXPECT_EQ(read_pak_note(slots, number, -32, out), kPakInvalid);
    EXPECT_EQ(read_pak_note(slots, number, 512, out), kPakInvalid);
    EXPECT_EQ(read_pak_note(slots, number, 0, odd), kPakInvalid);
    EXPECT_EQ(read_pak_note(slots, number, 0, none), kPakInvalid);
    EXPECT_EQ(write_pak_note(slots, number, 0, too_long), kPakInvalid);
    EXPECT_EQ(write_pak_note(slots, 3, 0, buffer), kPakInvalid);
    EXPECT_EQ(write_pak_note(slots, 16, 0, buffer), kPakInvalid);
}

// A file's bytes with the header made to match the body.
std::vector<uint8_t> with_header(const std::vector<uint8_t>& body) {
    std::vector<uint8_t> file = {'Q', 'V', 'P', 'K', 1, 0, 0, 0};
    uint32_t size = static_cast<uint32_t>(body.size());
    uint32_t crc = static_cast<uint32_t>(::crc32(0, body.data(), size));
    for (uint32_t v : {size, crc}) {
        for (int i = 0; i < 4; ++i) file.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    file.insert(file.end(), body.begin(), body.end());
    return file;
}

std::vector<uint8_t> body_of(const std::vector<uint8_t>& file) { return {file.begin() + 16, file.end()}; }

std::string parse_error(const std::vector<uint8_t>& bytes) {
    try {
        parse_controller_pak(bytes);
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    return "parsed";
}

TEST(ControllerPakFormat, AnEmptyPakIs32BytesAndNotesRoundTrip) {
    PakNoteSlots empty;
    std::vector<uint8_t> file = serialize_controller_pak(empty);
    EXPECT_EQ(file, with_header(std::vector<uint8_t>(16, 0)));

    PakNoteSlots slots;
    int32_t number = -1;
    ASSERT_EQ(allocate_pak_note(slots, identity(0x3456, 0x4E515645, 'Q'), 768, number), kPakDone);
    ASSERT_EQ(allocate_pak_note(slots, identity(0x3456, 0x4E515645, 'R'), 256, number), kPakDone);
    std::vector<uint8_t> data(64, 0x5C);
    ASSERT_EQ(write_pak_note(slots, 1, 192, data), kPakDone);
    ASSERT_EQ(delete_pak_note(slots, identity(0x3456, 0x4E515645, 'Q')), kPakDone);
    EXPECT_EQ(parse_controller_pak(serialize_controller_pak(slots)), slots);
}

TEST(ControllerPakFormat, EachParserMessage) {
    PakNoteSlots slots;
    int32_t number = -1;
    ASSERT_EQ(allocate_pak_note(slots, identity(1, 1), 256, number), kPakDone);
    const std::vector<uint8_t> one_note = serialize_controller_pak(slots);
    const std::vector<uint8_t> body = body_of(one_note);  // slot 0 present, 15 empty

    std::vector<uint8_t> bad_magic = one_note;
    bad_magic[0] = 'X';
    std::vector<uint8_t> bad_version = one_note;
    bad_version[4] = 2;
    std::vector<uint8_t> bad_size = one_note;
    bad_size[8] ^= 1;
    std::vector<uint8_t> bad_crc = one_note;
    bad_crc[40] ^= 1;
    std::vector<uint8_t> slot_two = body;
    slot_two[body.size() - 1] = 2;
    std::vector<uint8_t> bad_written = body;
    bad_written[27] = 2;
    std::vector<uint8_t> zero_company = body;
    zero_company[1] = 0;
    std::vector<uint8_t> odd_size = body;
    odd_size[28] = 1;  // 257 bytes
    std::vector<uint8_t> short_data(body.begin(), body.begin() + 32 + 100);
    std::vector<uint8_t> two_same = body;
    two_same.pop_back();
    two_same.insert(two_same.end(), body.begin(), body.begin() + 32 + 256);
    std::vector<uint8_t> trailing = body;
    trailing.push_back(0);
    std::vector<uint8_t> huge(32017 - 16, 0);

    struct Row {
        std::vector<uint8_t> bytes;
        const char* message;
    };
    const Row rows[] = {
        {std::vector<uint8_t>(15, 0), "Invalid Pak header"},
        {bad_magic, "Invalid Pak header"},
        {with_header(huge), "Invalid Pak header"},
        {bad_version, "Invalid Pak version or size"},
        {bad_size, "Invalid Pak version or size"},
        {bad_crc, "Invalid Pak checksum"},
        {with_header(std::vector<uint8_t>(15, 0)), "Truncated Pak"},
        {with_header({1, 1, 0, 1, 0}), "Truncated Pak"},
        {with_header(std::vector<uint8_t>(body.begin(), body.begin() + 28)), "Truncated Pak"},
        {with_header(slot_two), "Invalid Pak slot"},
        {with_header(bad_written), "Invalid Pak directory"},
        {with_header(zero_company), "Invalid Pak directory"},
        {with_header(odd_size), "Invalid Pak directory"},
        {with_header(short_data), "Invalid Pak directory"},
        {with_header(two_same), "Invalid Pak directory"},
        {with_header(trailing), "Unexpected Pak trailing bytes"},
        {one_note, "parsed"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(parse_error(row.bytes), row.message) << row.bytes.size();
    }

    // The sizes of all notes together may not pass the capacity.
    std::vector<uint8_t> over;
    for (int i = 0; i < 2; ++i) {
        std::vector<uint8_t> record = {1, 1, 0, static_cast<uint8_t>(10 + i), 0, 0, 0};
        record.resize(27, 0);
        uint32_t size = i == 0 ? 31488 - 256 : 512;
        for (int b = 0; b < 4; ++b) record.push_back(static_cast<uint8_t>(size >> (8 * b)));
        record.resize(record.size() + size, 0);
        over.insert(over.end(), record.begin(), record.end());
    }
    over.resize(over.size() + 14, 0);
    EXPECT_EQ(parse_error(with_header(over)), "Invalid Pak directory");
}

class ControllerPakFileTest : public ::testing::Test {
protected:
    std::filesystem::path main_path() const { return dir / "controller-pak.bin"; }
    std::filesystem::path bak_path() const { return dir / "controller-pak.bin.bak"; }
    test::TempDir dir;
};

TEST_F(ControllerPakFileTest, LoadAndSaveFollowTheBackupRule) {
    ControllerPakFile file(main_path());
    EXPECT_EQ(file.load(), PakNoteSlots{});
    PakNoteSlots first;
    int32_t number = -1;
    ASSERT_EQ(allocate_pak_note(first, identity(1, 1), 256, number), kPakDone);
    file.save(first);
    EXPECT_FALSE(std::filesystem::exists(bak_path()));
    PakNoteSlots second = first;
    ASSERT_EQ(allocate_pak_note(second, identity(1, 2), 256, number), kPakDone);
    file.save(second);
    EXPECT_EQ(file.load(), second);
    EXPECT_EQ(test::read_test_file(bak_path()), serialize_controller_pak(first));

    std::vector<uint8_t> trailing = serialize_controller_pak(second);
    trailing.push_back(7);
    test::write_test_file(main_path(), trailing);
    EXPECT_EQ(file.load(), first);
    test::write_test_file(bak_path(), std::string("junk"));
    try {
        file.load();
        FAIL();
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Controller Pak and backup are invalid; restore a valid Pak save");
    }
}

TEST_F(ControllerPakFileTest, TheCompletenessTestGuardsReadsAndSaves) {
    // Complete when no note is left unwritten.
    ControllerPakFile file(main_path(), [](const PakNoteSlots& slots) {
        for (const auto& slot : slots) {
            if (slot && !slot->written) return false;
        }
        return true;
    });
    PakNoteSlots unfinished;
    int32_t number = -1;
    ASSERT_EQ(allocate_pak_note(unfinished, identity(1, 1), 256, number), kPakDone);
    try {
        file.save(unfinished);
        FAIL();
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Refusing to persist an unfinished Controller Pak save");
    }
    EXPECT_FALSE(std::filesystem::exists(main_path()));

    test::write_test_file(main_path(), serialize_controller_pak(unfinished));
    PakNoteSlots read;
    EXPECT_FALSE(file.try_read(main_path(), read));
    EXPECT_TRUE(ControllerPakFile(main_path()).try_read(main_path(), read));
    EXPECT_EQ(read, unfinished);
    EXPECT_THROW(file.load(), std::runtime_error);
}

}  // namespace
}  // namespace qv
