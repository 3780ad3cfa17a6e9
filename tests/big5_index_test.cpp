// The direct index gives, for every UCS-4 value, the code that the reference lookup (ASCII
// as itself, binsearch over unicode_big5_tab above it) gives.
#include "encodings/big5_index.h"
#include "encodings/big5_tables.h"
#include "encodings/encoding_common.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// The code the descriptor's conversion finds for u, 0 for none; NUL, which the conversion
// loop never converts, has 0 in the index.
uint32_t reference(uint32_t u)
{
    if (u < 0x80)
        return u;
    int i = binsearch(u, unicode_big5_tab, UNICODE_BIG5_TAB_LEN);
    return i < 0 ? 0 : unicode_big5_tab[i].value;
}

TEST(Big5Index, EveryBmpValueGivesTheReferenceCode)
{
    int mismatches = 0;
    for (uint32_t u = 0; u <= 0xFFFF; ++u) {
        uint32_t want = u == 0 ? 0 : reference(u);
        if (big5_index_lookup(u) != want && ++mismatches <= 10)
            ADD_FAILURE() << std::hex << "U+" << u << ": index " << big5_index_lookup(u)
                          << ", reference " << want;
    }
    EXPECT_EQ(mismatches, 0);
}

TEST(Big5Index, NothingAboveTheBmp)
{
    for (uint32_t u : {0x10000u, 0x1FFFEu, 0x10FFFFu, 0x110000u, 0x7FFFFFFFu, 0x80000000u,
                       0xFFFFFFFFu, 0x14E00u, 0xFFFF4E00u}) {
        SCOPED_TRACE(u);
        EXPECT_EQ(reference(u), 0u);
        EXPECT_EQ(big5_index_lookup(u), 0u);
    }
}

} // namespace
