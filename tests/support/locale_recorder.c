/* Loaded ahead of the C library (LD_PRELOAD) into a program a test starts: each
   setlocale call with a name appends that name as a line to the file
   LOCALE_REQUESTS names, then goes on to the C library's own setlocale. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <locale.h>
#include <stdio.h>
#include <stdlib.h>

char* setlocale(int category, const char* name) {
    static char* (*next)(int, const char*);
    if (next == NULL) next = (char* (*)(int, const char*))dlsym(RTLD_NEXT, "setlocale");
    const char* file = getenv("LOCALE_REQUESTS");
    if (name != NULL && file != NULL) {
        FILE* requests = fopen(file, "a");
        if (requests != NULL) {
            fprintf(requests, "%s\n", name);
            fclose(requests);
        }
    }
    return next(category, name);
}
