// The pair's shortcut for runs of ordinary characters, installed by _icv_open as the
// state's convert_run. Internal to the module.
#ifndef MODULES_UCS4BE_BIG5_CONVERT_RUN_H
#define MODULES_UCS4BE_BIG5_CONVERT_RUN_H

#include "generic_iconv/generic_iconv.h"

void ucs4be_big5_convert_run(iconv_state *st, const char **inbuf, size_t *inbytesleft,
                             char **outbuf, size_t *outbytesleft);

#endif
