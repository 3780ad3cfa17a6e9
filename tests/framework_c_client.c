/* The framework's header and library used from C: converts one character and prints it. */
#include "icvfw.h"

#include <stdio.h>

int main(int argc, char **argv)
{
    const char in[] = "\xE4\xB8\x80";
    char out[8];
    size_t in_left = 3, out_left = sizeof out;
    icvfw_error err;
    if (argc != 2)
        return 2;
    if (icvfw_iconvstr("UTF-8", "BIG5", 0, argv[1], in, &in_left, out, &out_left, &err) != 0) {
        fprintf(stderr, "%s\n", err.message);
        return 1;
    }
    for (size_t i = 0; i < sizeof out - out_left; ++i)
        printf("%02X", (unsigned char)out[i]);
    printf("\n");
    return 0;
}
