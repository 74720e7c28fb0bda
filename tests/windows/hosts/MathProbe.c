/*
 * Probe of the C runtime's log, sin and cos, the only functions of the
 * mathematical library whose results are not exact (fmod, fabs and floor
 * are). Built for both platforms; the two outputs, compared bit for bit,
 * show where and by how much the runtimes' last bits differ.
 *
 * Usage: MathProbe ARGUMENTS
 *
 * ARGUMENTS holds lines of a function name ("log", "sin" or "cos") and an
 * argument as the 16 hexadecimal digits of its bit pattern: the arguments
 * that the model met in a run, as recorded on Linux. Output, one line each:
 * a label, the argument and the result in the same form, for
 *   log, sin, cos             every recorded argument;
 *   pc53-log, pc53-sin, pc53-cos
 *                             the same with the x87 precision control set to
 *                             53 bits, the Windows default, instead of the
 *                             64 bits that a MinGW-w64 program starts with
 *                             (on 32-bit x86, where the runtime's functions
 *                             work on the x87 stack; elsewhere the same
 *                             values again);
 *   sweep-sin, sweep-cos      an even sweep of the degree cosine's reduced
 *                             range, -pi/4 to pi/4;
 *   sweep-log                 ratios from 1/64 to 64 in even logarithmic steps.
 */
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#endif

static uint64_t bitsOf(double x) {
    uint64_t bits;
    memcpy(&bits, &x, sizeof bits);
    return bits;
}

static void print(const char *label, double argument, double result) {
    printf("%s %08lx%08lx %08lx%08lx\n", label,
           (unsigned long)(bitsOf(argument) >> 32), (unsigned long)(bitsOf(argument) & 0xFFFFFFFFU),
           (unsigned long)(bitsOf(result) >> 32), (unsigned long)(bitsOf(result) & 0xFFFFFFFFU));
}

/* The x87 precision control, bits 8 and 9 of the control word: 2 for 53
 * bits, 3 for 64 bits. Returns the control word found. */
static unsigned setX87Precision(unsigned control) {
#if defined(__i386__)
    unsigned short word;
    __asm__ __volatile__("fnstcw %0" : "=m"(word));
    const unsigned found = word;
    word = (unsigned short)((word & ~0x0300U) | (control << 8));
    __asm__ __volatile__("fldcw %0" : : "m"(word));
    return found;
#else
    (void)control;
    return 0;
#endif
}

typedef double (*MathFunction)(double);

static MathFunction functionNamed(const char *name) {
    if (strcmp(name, "log") == 0) {
        return log;
    }
    if (strcmp(name, "sin") == 0) {
        return sin;
    }
    if (strcmp(name, "cos") == 0) {
        return cos;
    }
    return NULL;
}

/* Evaluates every recorded argument; 0 on a format error. */
static int recorded(FILE *arguments, const char *prefix) {
    char name[16];
    unsigned long high;
    unsigned long low;
    rewind(arguments);
    while (fscanf(arguments, "%15s %8lx%8lx", name, &high, &low) == 3) {
        const MathFunction function = functionNamed(name);
        if (function == NULL) {
            fprintf(stderr, "MathProbe: unknown function %s\n", name);
            return 0;
        }
        const uint64_t bits = ((uint64_t)high << 32) | (uint64_t)low;
        double argument;
        memcpy(&argument, &bits, sizeof argument);
        char label[32];
        snprintf(label, sizeof label, "%s%s", prefix, name);
        print(label, argument, function(argument));
    }
    return feof(arguments) ? 1 : 0;
}

static void sweeps(void) {
    enum { count = 10000 };
    const double quarterTurn = 0.7853981633974483;
    for (int i = 0; i <= count; ++i) {
        const double x = -quarterTurn + (double)i * (2.0 * quarterTurn / count);
        print("sweep-sin", x, sin(x));
        print("sweep-cos", x, cos(x));
    }
    /* Ratios spaced evenly in their logarithm's neighbourhood: 1/64 to 64
     * in 3 * count steps of a factor just above one. */
    double ratio = 1.0 / 64.0;
    const double factor = 1.0002773;
    for (int i = 0; i <= 3 * count; ++i) {
        print("sweep-log", ratio, log(ratio));
        ratio *= factor;
    }
}

int main(int argc, char **argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: MathProbe ARGUMENTS\n");
        return 1;
    }
#if defined(_WIN32)
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    FILE *arguments = fopen(argv[1], "r");
    if (arguments == NULL) {
        fprintf(stderr, "MathProbe: cannot open %s\n", argv[1]);
        return 1;
    }
    const unsigned startControl = setX87Precision(3);
    if (startControl != 0) {
        fprintf(stderr, "MathProbe: x87 control word at start %04x\n", startControl);
    }
    if (!recorded(arguments, "")) {
        return 1;
    }
    setX87Precision(2);
    if (!recorded(arguments, "pc53-")) {
        return 1;
    }
    setX87Precision(3);
    sweeps();
    fclose(arguments);
    return fflush(stdout) == 0 ? 0 : 1;
}
