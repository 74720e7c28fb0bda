/*
 * Records the arguments with which the Linux library calls log, sin and cos.
 * Preloaded into the scenario host (LD_PRELOAD), it stands in for the three
 * functions of the mathematical library, passes every call on to the real
 * function and writes one line per call, "log", "sin" or "cos" and the
 * argument's bit pattern, to the file named by TERVALO_MATH_RECORD. The
 * probe then evaluates the same arguments with the Windows runtime.
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

typedef double (*MathFunction)(double);

static FILE *recordFile(void) {
    static FILE *file;
    static int opened;
    if (!opened) {
        opened = 1;
        const char *path = getenv("TERVALO_MATH_RECORD");
        file = path != NULL ? fopen(path, "w") : NULL;
    }
    return file;
}

static double recordCall(const char *name, MathFunction *real, double x) {
    if (*real == NULL) {
        void *symbol = dlsym(RTLD_NEXT, name);
        memcpy(real, &symbol, sizeof *real);
    }
    FILE *file = recordFile();
    if (file != NULL) {
        uint64_t bits;
        memcpy(&bits, &x, sizeof bits);
        fprintf(file, "%s %016llx\n", name, (unsigned long long)bits);
    }
    return (*real)(x);
}

double log(double x) {
    static MathFunction real;
    return recordCall("log", &real, x);
}

double sin(double x) {
    static MathFunction real;
    return recordCall("sin", &real, x);
}

double cos(double x) {
    static MathFunction real;
    return recordCall("cos", &real, x);
}
