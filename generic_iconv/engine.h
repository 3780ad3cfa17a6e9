// Internal operations of the conversion engine, shared between its files. Hidden: not
// part of any module's interface.
#ifndef GENERIC_ICONV_ENGINE_H
#define GENERIC_ICONV_ENGINE_H

#include "generic_iconv/generic_iconv.h"

#include <stddef.h>
#include <stdint.h>

// Path of the optional transliteration library; defined by the build, one per variant.
extern const char icv_translit_path[];

// Writes the target incs of list (len bytes) all-or-nothing. On too little room: output
// position, room and the target's private state are put back and status is E2BIG.
// Composed codes are expanded when composition on output is active.
void generic_output_str(iconv_state *st, const uint32_t *list, size_t len, char **outbuf,
                        size_t *outbytesleft);

// Converts held source incs (len bytes) into target incs at out; every one must convert.
void incs_to_incs(iconv_state *st, uint32_t *out, size_t *out_len, const uint32_t *in, size_t len);

// Illegal input: fills list per BHV_DROP/SUBST/HEX_ILLEGAL and returns true with status 0;
// returns false when no policy applies, leaving the reader's status or setting EILSEQ.
// pos/n are the bytes the reader consumed (raw_bytes are used instead when raw_len != 0).
bool apply_illegal_policy(iconv_state *st, uint32_t *list, size_t *list_len,
                          const unsigned char *pos, size_t n);

// A character the target lacks: always fills list (maybe empty) and adds n to nonid_count.
void process_non_identical(iconv_state *st, uint32_t *list, size_t *list_len,
                           const unsigned char *pos, size_t n, const uint32_t *ucs4,
                           size_t ucs4_len);

// Appends the escape of n bytes ("IL--" when selector is 0, else "NI--"): 24 bytes of list each.
void replace_with_hex_string(iconv_state *st, uint32_t *list, size_t *list_len,
                             const unsigned char *bytes, size_t n, int selector);

enum class hex_outcome { no_escape, restored, pending, no_room };

// Escape lookahead at the start of a character (a restoration flag set, or characters held),
// with *inbytesleft and *outbytesleft > 0 and status 0. As within one call, a candidate
// that fails gives up its first character and the next one is examined as the start of an
// escape: held characters given up so are written first as ordinary characters, all or
// nothing. When both restoration flags were cleared since, all held characters are.
//   no_escape: status 0, *inbuf unchanged. With room left, nothing is held and the
//              character at *inbuf is read as an ordinary one; when writing held
//              characters used up the room, the call ends and what may still begin an
//              escape stays held.
//   restored:  one byte written unchanged at *outbuf; input moved past the escape's
//              characters read in this call; nothing held.
//   pending:   the input ended inside a possible escape; its characters are held (1-5) and
//              *inbytesleft is 0; status 0.
//   no_room:   the characters to write do not fit: status E2BIG, all still held, nothing
//              consumed or written.
hex_outcome restore_hex_escape(iconv_state *st, const char **inbuf, size_t *inbytesleft,
                               char **outbuf, size_t *outbytesleft);

// The composition reader: a source reader (same contract) that reports a sequence of
// compose_tab as the entry's composed code, consuming all of it. A character that does not
// complete a sequence is reported alone, what was read after it staying unconsumed. When
// the input ends inside a possible sequence it holds those characters in compose_buf,
// consumes everything and reports no character. Characters held from an earlier call must
// be continued by this input: settle_held_compose runs first. The loop holds them again
// when the character they were completed into is not consumed.
size_t generic_read_compose_char(iconv_state *st, const unsigned char *inbuf, size_t inbytesleft,
                                 uint32_t *inc);

enum class compose_result { none, partial, complete };

// Matches compose_buf against the table, first entry first: complete (the first entry that
// begins with it has exactly its length; its composed code is stored), partial (that entry
// is longer) or none (no entry begins with it).
compose_result compose_match(const iconv_state *st, uint32_t *result);

enum class held_compose { continues, written, no_room };

// Before the first read of a call that starts with composition characters held: looks
// ahead whether the input continues them (continues: the reader goes on with them).
// If not, writes them as ordinary characters, all or nothing, and releases them (written),
// or leaves them held with status E2BIG when they do not fit (no_room). Nothing is consumed.
held_compose settle_held_compose(iconv_state *st, const char *inbuf, size_t inbytesleft,
                                 char **outbuf, size_t *outbytesleft);

// Hands the input to the state's convert_run while the state allows it (convert_run.cpp).
void run_convert_shortcut(iconv_state *st, const char **inbuf, size_t *inbytesleft, char **outbuf,
                          size_t *outbytesleft);

// The call without input: writes what is held and the target's reset sequence, then
// returns both encodings to their initial state.
size_t generic_iconv_reset(iconv_state *st, char **outbuf, size_t *outbytesleft);

#endif
