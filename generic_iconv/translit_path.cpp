// Where the engine looks for the transliteration library; the build sets ICV_TRANSLIT_PATH.
#include "generic_iconv/engine.h"

#ifndef ICV_TRANSLIT_PATH
#error "ICV_TRANSLIT_PATH must be defined by the build"
#endif

const char icv_translit_path[] = ICV_TRANSLIT_PATH;
