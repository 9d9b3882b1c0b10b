// The second-generation sequence store's table rules: counts, the free ID of
// a type and the lookup by ID, on a table as last read.
#include <gtest/gtest.h>

#include "audio/u_dsp1.h"
#include "link/u_proto.h"
#include "test_support.h"

namespace {

// Fixture with a Tdsp1 built on a protocol object that has no link set, so each test fills
// seq.table by hand and checks the table queries without any exchange with a unit.
struct SeqTable : ::testing::Test {
    TempHome home;  // the protocol object reads the settings
    Tproto proto;
    Tdsp1 dsp1{proto};
    Tseq& seq = dsp1.seq;

    // Writes one encoded descriptor at the given table place; fields not set here keep the
    // Tdesc2_fields defaults, and active defaults to 1.
    void Put(size_t index, uint16_t id, uint8_t type, uint8_t active = 1) {
        Tdesc2_fields f;
        f.id = id;
        f.type = type;
        f.active = active;
        seq.table[index] = EncodeDesc2(f);
    }
};

}  // namespace

TEST_F(SeqTable, CountsLookAtTheTypeOnly) {
    Put(0, 9, 1);
    Put(3, 8, 1, 0);  // inactive ones count as well
    Put(7, 29, 3);
    Put(19, 99, 6);
    Put(5, 9, 0);     // an empty place, whatever its ID
    // Places 0, 3, 7 and 19 count; place 5 is left out because its type is 0.
    EXPECT_EQ(seq.UsedCount(), 4);
    EXPECT_EQ(seq.TypeCount(1), 2);
    EXPECT_EQ(seq.TypeCount(3), 1);
    EXPECT_EQ(seq.TypeCount(6), 1);
    EXPECT_EQ(seq.TypeCount(0), 0) << "type 0 is never counted";
}

TEST_F(SeqTable, FreeIdOfFs) {
    struct Case {
        const char* what;
        std::vector<std::pair<uint16_t, uint8_t>> carried;  // ID, type
        uint16_t expected;
    };
    // For type 1 the free ID is searched from 9 downward, skipping IDs carried by any place of a
    // non-zero type, and the result is 0 once 2 to 9 are all carried.
    const Case cases[] = {
        {"empty table", {}, 9},
        {"ID 9 only on an empty place", {{9, 0}}, 9},
        {"9 and 8 carried by any types", {{9, 5}, {8, 1}}, 7},
        {"a hole below the top", {{9, 1}, {7, 1}}, 8},
        {"all of 2..9 carried", {{2, 6}, {3, 6}, {4, 1}, {5, 1}, {6, 2}, {7, 1}, {8, 3}, {9, 1}}, 0},
        {"IDs of other ranges do not matter", {{19, 2}, {29, 3}, {1, 1}, {10, 1}}, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared for every case so the places written by the previous case do not carry IDs into
        // this one.
        seq.table = {};
        size_t at = 0;
        for (auto [id, type] : c.carried) Put(at++, id, type);
        EXPECT_EQ(seq.FreeId(1), c.expected);
    }
}

TEST_F(SeqTable, FreeIdRangesPerType) {
    EXPECT_EQ(seq.FreeId(1), 9);
    EXPECT_EQ(seq.FreeId(2), 19);
    EXPECT_EQ(seq.FreeId(3), 29);
    EXPECT_EQ(seq.FreeId(4), 39);
    EXPECT_EQ(seq.FreeId(5), 49);
    EXPECT_EQ(seq.FreeId(0), 0) << "no range";
    EXPECT_EQ(seq.FreeId(6), 0) << "no range";
    Put(0, 10, 2);
    Put(1, 19, 2);
    // With 19 taken the answer is 18 and not 11, which is also free, so the search starts at the
    // top of the range.
    EXPECT_EQ(seq.FreeId(2), 18) << "the lowest of the range is not preferred";
}

TEST_F(SeqTable, FindIdTakesTheLastLiveDescriptor) {
    Put(2, 29, 3);
    Put(11, 29, 3);
    Put(15, 29, 0);
    // Places 2 and 11 both carry 29 and the later one wins; place 15 is skipped because type 0
    // marks it empty.
    EXPECT_EQ(seq.FindId(29), 11);
    EXPECT_EQ(seq.FindId(28), -1);
}
