// Always-on check of internal invariants that no input can break: prints the condition's
// text and stops the process. Not compiled out in release builds.
#ifndef GENERIC_ICONV_CHECK_H
#define GENERIC_ICONV_CHECK_H

namespace icv {
[[noreturn]] void check_failed(const char *cond, const char *file, int line);
}

#define ICV_CHECK(cond) ((cond) ? (void)0 : ::icv::check_failed(#cond, __FILE__, __LINE__))

// For conditions whose message text is fixed independently of the expression written.
#define ICV_CHECK_MSG(cond, text) ((cond) ? (void)0 : ::icv::check_failed(text, __FILE__, __LINE__))

#endif
