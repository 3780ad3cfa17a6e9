// What is written in place of illegal input and of characters the target cannot represent:
// nothing, the target's replacement, hexadecimal escapes, or a transliteration.
#include "generic_iconv/check.h"
#include "generic_iconv/engine.h"
#include "generic_iconv/escape_text.h"

#include <errno.h>
#include <string.h>

namespace {

constexpr size_t LIST_BYTES = ICV_LIST_MAX * sizeof(uint32_t);
constexpr uint32_t TRANSLIT_MAX_BYTES = 8 * sizeof(uint32_t);

// Longest escape the list can hold: 6 incs per byte.
constexpr size_t ESCAPE_MAX_BYTES = ICV_LIST_MAX / 6;
static_assert(ESCAPE_MAX_BYTES >= sizeof(iconv_state::raw_bytes));

// The bytes a policy acts on: the raw bytes a reader saved, else the input it consumed.
void character_bytes(const iconv_state *st, const unsigned char *pos, size_t n,
                     const unsigned char **bytes, size_t *len)
{
    if (st->raw_len != 0) {
        ICV_CHECK(st->raw_len <= sizeof(st->raw_bytes));
        *bytes = st->raw_bytes;
        *len = st->raw_len;
    } else {
        *bytes = pos;
        *len = n;
    }
}

// One UCS-4 character of the escape text as a target inc.
uint32_t escape_char(const iconv_state *st, uint32_t ucs4)
{
    uint32_t inc = 0;
    int len = st->to_enc->ucs4_to_inc(&inc, &ucs4, sizeof(ucs4));
    ICV_CHECK_MSG(len == static_cast<int>(sizeof(uint32_t)), "len == sizeof(unsigned)");
    return inc;
}

void default_replacement(const iconv_state *st, uint32_t *list, size_t *list_len)
{
    const encoding_desc *to = st->to_enc;
    ICV_CHECK(to->non_id_chars_len <= LIST_BYTES);
    memcpy(list, to->non_id_chars, to->non_id_chars_len);
    *list_len = to->non_id_chars_len;
}

// The transliteration of a character into target incs; false when there is none to use.
bool transliterate(const iconv_state *st, uint32_t *list, size_t *list_len, const uint32_t *ucs4,
                   size_t ucs4_len)
{
    uint32_t out[TRANSLIT_MAX_BYTES / sizeof(uint32_t)];
    // A function that reports success without a count gets the default replacement.
    uint32_t out_len = UINT32_MAX;
    uint32_t in[ICV_PIVOT_MAX];
    ICV_CHECK(ucs4_len <= sizeof(in));
    memcpy(in, ucs4, ucs4_len); // the function takes a non-constant pointer
    if (st->translit(out, &out_len, in, static_cast<uint32_t>(ucs4_len)) == 0)
        return false;
    // Outside code: a count the output area cannot hold, or not whole values, is no result.
    if (out_len > TRANSLIT_MAX_BYTES || out_len % sizeof(uint32_t) != 0)
        return false;
    size_t done = 0;
    size_t n_incs = 0;
    while (done < out_len) {
        int r = st->to_enc->ucs4_to_inc(&list[n_incs], &out[done / sizeof(uint32_t)],
                                        out_len - done);
        size_t used = r > 0 ? static_cast<size_t>(r) / sizeof(uint32_t) * sizeof(uint32_t) : 0;
        if (used == 0)
            return false;
        done += used;
        ++n_incs;
    }
    *list_len = n_incs * sizeof(uint32_t);
    return true;
}

} // namespace

void replace_with_hex_string(iconv_state *st, uint32_t *list, size_t *list_len,
                             const unsigned char *bytes, size_t n, int selector)
{
    ICV_CHECK(n <= ESCAPE_MAX_BYTES);
    const uint32_t *prefix =
        selector == 0 ? GENERIC_ILLEGAL_UCS4_REPLACE_PREFIX : GENERIC_NON_ID_UCS4_REPLACE_PREFIX;
    uint32_t pre[4];
    for (int k = 0; k < 4; ++k)
        pre[k] = escape_char(st, prefix[k]);

    uint32_t *w = list;
    for (size_t i = 0; i < n; ++i) {
        memcpy(w, pre, sizeof(pre));
        w[4] = escape_char(st, static_cast<unsigned char>(GENERIC_HEX_DIGITS[bytes[i] >> 4]));
        w[5] = escape_char(st, static_cast<unsigned char>(GENERIC_HEX_DIGITS[bytes[i] & 15]));
        w += 6;
    }
    *list_len = n * 6 * sizeof(uint32_t);
}

bool apply_illegal_policy(iconv_state *st, uint32_t *list, size_t *list_len,
                          const unsigned char *pos, size_t n)
{
    *list_len = 0;
    if (st->flags & BHV_DROP_ILLEGAL) {
        st->status = 0;
        return true;
    }
    if (st->flags & BHV_SUBST_ILLEGAL) {
        const encoding_desc *to = st->to_enc;
        ICV_CHECK(to->non_id_chars_len <= LIST_BYTES);
        for (size_t i = 0; i < to->non_id_chars_len / sizeof(uint32_t); ++i)
            (void)to->ucs4_to_inc(&list[i], &to->non_id_chars[i], sizeof(uint32_t));
        *list_len = to->non_id_chars_len;
        st->status = 0;
        return true;
    }
    if (st->flags & BHV_HEX_ILLEGAL) {
        const unsigned char *bytes;
        size_t len;
        character_bytes(st, pos, n, &bytes, &len);
        replace_with_hex_string(st, list, list_len, bytes, len, 0);
        st->status = 0;
        return true;
    }
    if (st->status == 0)
        st->status = EILSEQ;
    return false;
}

void process_non_identical(iconv_state *st, uint32_t *list, size_t *list_len,
                           const unsigned char *pos, size_t n, const uint32_t *ucs4,
                           size_t ucs4_len)
{
    *list_len = 0;
    st->nonid_count += n;
    if (st->flags & BHV_DROP_NON_ID)
        return;
    if (st->flags & BHV_HEX_NON_ID) {
        const unsigned char *bytes;
        size_t len;
        character_bytes(st, pos, n, &bytes, &len);
        replace_with_hex_string(st, list, list_len, bytes, len, 1);
        return;
    }
    if ((st->flags & BHV_TRANSLIT_NON_ID) && st->translit != nullptr && ucs4_len != 0 &&
        transliterate(st, list, list_len, ucs4, ucs4_len))
        return;
    default_replacement(st, list, list_len);
}
