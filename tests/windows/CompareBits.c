/*
 * Compares two outputs of the test hosts bit for bit: lines of a label
 * followed by doubles written as 16 hexadecimal digits of their bit
 * patterns. Two values match when their bits are equal or when both are
 * NaN (any sign and payload). The labels must match too.
 *
 * Usage: CompareBits [--max-ulp N] [--report N] EXPECTED ACTUAL
 *
 *   --max-ulp N  values may differ by up to N units in the last place
 *                (default 0: every bit must match); values of different
 *                sign, or a NaN against a number, never match
 *   --report N   list the first N differing values (default 20)
 *
 * Prints how many values were compared and how many differed, with the
 * largest difference in units in the last place. Exit status 0 when every
 * value is within the tolerance, 1 otherwise, 2 on a usage or format error.
 */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

enum { maxLine = 1 << 16, maxValues = 128 };

typedef struct Line {
    char label[64];
    int count;
    uint64_t values[maxValues];
} Line;

static int isNaNBits(uint64_t bits) {
    return (bits & UINT64_C(0x7FF0000000000000)) == UINT64_C(0x7FF0000000000000) &&
           (bits & UINT64_C(0x000FFFFFFFFFFFFF)) != 0;
}

/* Distance in units in the last place of two finite or infinite doubles of
 * the same sign; UINT64_MAX when their signs differ or one is NaN. */
static uint64_t ulpDistance(uint64_t a, uint64_t b) {
    if (isNaNBits(a) || isNaNBits(b) || (a >> 63) != (b >> 63)) {
        const uint64_t magnitude = UINT64_C(0x7FFFFFFFFFFFFFFF);
        if (!isNaNBits(a) && !isNaNBits(b) && (a & magnitude) == 0 && (b & magnitude) == 0) {
            return 0; /* +0 and -0 */
        }
        return UINT64_MAX;
    }
    return a > b ? a - b : b - a;
}

static double asDouble(uint64_t bits) {
    double value;
    memcpy(&value, &bits, sizeof value);
    return value;
}

/* Reads one line; 1 on success, 0 at the end of the file, -1 on a format
 * error. */
static int readLine(FILE *file, Line *line, const char *name, long number) {
    static char text[maxLine];
    if (fgets(text, sizeof text, file) == NULL) {
        return 0;
    }
    char *cursor = text;
    char *token = strtok(cursor, " \r\n");
    if (token == NULL || strlen(token) >= sizeof line->label) {
        fprintf(stderr, "CompareBits: %s:%ld: no label\n", name, number);
        return -1;
    }
    strcpy(line->label, token);
    line->count = 0;
    while ((token = strtok(NULL, " \r\n")) != NULL) {
        char *end;
        if (strlen(token) != 16 || line->count == maxValues) {
            fprintf(stderr, "CompareBits: %s:%ld: bad value '%s'\n", name, number, token);
            return -1;
        }
        line->values[line->count++] = (uint64_t)strtoull(token, &end, 16);
        if (*end != '\0') {
            fprintf(stderr, "CompareBits: %s:%ld: bad value '%s'\n", name, number, token);
            return -1;
        }
    }
    return 1;
}

int main(int argc, char **argv) {
    uint64_t maxUlp = 0;
    long report = 20;
    int argi = 1;
    while (argi + 1 < argc && strncmp(argv[argi], "--", 2) == 0) {
        if (strcmp(argv[argi], "--max-ulp") == 0) {
            maxUlp = strtoull(argv[argi + 1], NULL, 10);
        } else if (strcmp(argv[argi], "--report") == 0) {
            report = strtol(argv[argi + 1], NULL, 10);
        } else {
            break;
        }
        argi += 2;
    }
    if (argc - argi != 2) {
        fprintf(stderr, "usage: CompareBits [--max-ulp N] [--report N] EXPECTED ACTUAL\n");
        return 2;
    }
    FILE *expected = fopen(argv[argi], "rb");
    FILE *actual = fopen(argv[argi + 1], "rb");
    if (expected == NULL || actual == NULL) {
        fprintf(stderr, "CompareBits: cannot open %s\n", expected == NULL ? argv[argi] : argv[argi + 1]);
        return 2;
    }

    static Line a;
    static Line b;
    long lines = 0;
    long compared = 0;
    long differing = 0;
    long beyond = 0;
    long nanPairs = 0;
    uint64_t largest = 0;
    for (;;) {
        const int ra = readLine(expected, &a, argv[argi], lines + 1);
        const int rb = readLine(actual, &b, argv[argi + 1], lines + 1);
        if (ra < 0 || rb < 0) {
            return 2;
        }
        if (ra == 0 || rb == 0) {
            if (ra != rb) {
                printf("line %ld: %s ends first\n", lines + 1, ra == 0 ? argv[argi] : argv[argi + 1]);
                return 1;
            }
            break;
        }
        ++lines;
        if (strcmp(a.label, b.label) != 0 || a.count != b.count) {
            printf("line %ld: '%s' with %d values against '%s' with %d values\n", lines, a.label,
                   a.count, b.label, b.count);
            return 1;
        }
        for (int i = 0; i < a.count; ++i) {
            ++compared;
            const uint64_t x = a.values[i];
            const uint64_t y = b.values[i];
            if (isNaNBits(x) && isNaNBits(y)) {
                ++nanPairs;
                continue;
            }
            if (x == y) {
                continue;
            }
            const uint64_t distance = ulpDistance(x, y);
            ++differing;
            if (distance > largest) {
                largest = distance;
            }
            if (distance > maxUlp) {
                ++beyond;
            }
            if (differing <= report) {
                printf("line %ld (%s) value %d: %016llx (%.17g) against %016llx (%.17g), ", lines,
                       a.label, i, (unsigned long long)x, asDouble(x), (unsigned long long)y,
                       asDouble(y));
                if (distance == UINT64_MAX) {
                    printf("not comparable\n");
                } else {
                    printf("%llu ulp\n", (unsigned long long)distance);
                }
            }
        }
    }
    printf("%ld values compared on %ld lines (%ld NaN against NaN): %ld differ", compared, lines,
           nanPairs, differing);
    if (differing > 0) {
        if (largest == UINT64_MAX) {
            printf(", some not comparable");
        } else {
            printf(", by at most %llu ulp", (unsigned long long)largest);
        }
        printf(", %ld beyond the tolerance of %llu ulp", beyond, (unsigned long long)maxUlp);
    }
    printf("\n");
    return beyond == 0 ? 0 : 1;
}
