// The byte classes of BIG5: a lead byte 0xA1-0xFE, then a trail byte 0x40-0x7E or 0xA1-0xFE.
#ifndef ENCODINGS_BIG5_BYTES_H
#define ENCODINGS_BIG5_BYTES_H

constexpr bool big5_is_lead(unsigned char c)
{
    return c >= 0xA1 && c <= 0xFE;
}

constexpr bool big5_is_trail(unsigned char c)
{
    return (c >= 0x40 && c <= 0x7E) || (c >= 0xA1 && c <= 0xFE);
}

#endif
