// BIG5 byte classes and the dense numbering written out independently of the module's
// code, for the sweeps and the fuzz targets to check it against.
#ifndef TESTS_BIG5_ORACLE_H
#define TESTS_BIG5_ORACLE_H

#include <cstdint>

namespace oracle {

inline bool is_lead(unsigned c)
{
    return c >= 0xA1 && c <= 0xFE;
}

inline bool is_trail(unsigned c)
{
    return (c >= 0x40 && c <= 0x7E) || (c >= 0xA1 && c <= 0xFE);
}

inline uint32_t dense(unsigned lead, unsigned trail)
{
    return 0x100 + (lead - 0xA1) * 157 + (trail <= 0x7E ? trail - 0x40 : 63 + trail - 0xA1);
}

} // namespace oracle

#endif
