/*
 * Serves encodings whose inc already equals the code point: each conversion copies one value, and
 * the 4 it returns is a size in bytes.
 */
#include "encodings/ucs_common.h"

#include "generic_iconv/check.h"

int dummy_inc_to_ucs4(uint32_t *ucs4, size_t *ucs4_len, uint32_t inc)
{
    if (inc == ICV_NO_CHAR)
        return -1;
    ucs4[0] = inc;
    *ucs4_len = sizeof(uint32_t);
    return static_cast<int>(sizeof(uint32_t));
}

int dummy_ucs4_to_inc(uint32_t *inc, const uint32_t *ucs4, size_t ucs4_len)
{
    // A transliteration hands over the rest of its result; one value is converted per call.
    ICV_CHECK_MSG(ucs4_len >= sizeof(uint32_t), "ucs4_len == sizeof(unsigned)");
    inc[0] = ucs4[0];
    return static_cast<int>(sizeof(uint32_t));
}

int ascii_hex_to_int(uint32_t inc)
{
    if (inc >= 0x30 && inc <= 0x39)
        return static_cast<int>(inc - 0x30);
    // Subtracting 0x37 maps 0x41 to 10 and 0x46 to 15; 0x57 below does the same for lower case.
    if (inc >= 0x41 && inc <= 0x46)
        return static_cast<int>(inc - 0x37);
    if (inc >= 0x61 && inc <= 0x66)
        return static_cast<int>(inc - 0x57);
    return -1;
}
