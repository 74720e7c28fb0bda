/*
 * A host of the shared library as a third-party application would write it:
 * it loads the library at run time (LoadLibrary on Windows, dlopen
 * elsewhere), finds the eight exports by name and drives the model through
 * the four-day scenario, printing every output of every step as the bit
 * pattern of the double, so that two platforms can be compared bit for bit.
 *
 * Usage: ScenarioHost LIBRARY
 *        ScenarioHost LIBRARY ACTIONS
 *
 * With ACTIONS, a pinned scenario in the flat form that tervaloPinScenarios
 * --flat writes, one action a line: "i" initialises, "p INDEX BITS" sets
 * parameter INDEX (record order, from 0), "s BITS x6" writes the inputs and
 * steps; every value is the 16 hexadecimal digits of its bit pattern. The
 * host then prints, for every step, its number from 1 and the 33 fields of
 * Tervalo_Y, as the rows of the scenario's expected file.
 *
 * Output, one line each: "P" and the 80 parameters as loaded; then for every
 * step its index and the 33 fields of Tervalo_Y read after the step, each as
 * 16 hexadecimal digits. Exit status 0, or 1 when the library or an export
 * is missing or the library breaks its interface (error status set,
 * Tervalo_M not pointing at Tervalo_M_, inputs not zeroed by a new run).
 */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "Scenario.h"

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <dlfcn.h>
#endif

typedef void (*EntryPoint)(void);

typedef struct Library {
    ModelRecord *const *modelPointer;
    ModelRecord *modelRecord;
    Parameters *parameters;
    ExternalInputs *inputs;
    ExternalOutputs *outputs;
    EntryPoint initialize;
    EntryPoint step;
    EntryPoint terminate;
} Library;

#if defined(_WIN32)
static void *loadLibrary(const char *path) { return (void *)LoadLibraryA(path); }

static void *findExport(void *library, const char *name) {
    FARPROC address = GetProcAddress((HMODULE)library, name);
    void *object;
    memcpy(&object, &address, sizeof object);
    return object;
}

static const char *loadError(void) {
    static char message[64];
    snprintf(message, sizeof message, "error %lu", (unsigned long)GetLastError());
    return message;
}
#else
static void *loadLibrary(const char *path) { return dlopen(path, RTLD_NOW | RTLD_LOCAL); }

static void *findExport(void *library, const char *name) { return dlsym(library, name); }

static const char *loadError(void) {
    const char *message = dlerror();
    return message != NULL ? message : "unknown error";
}
#endif

static int findAll(void *library, Library *lib) {
    static const char *const names[8] = {
        "Tervalo_M", "Tervalo_M_", "Tervalo_P", "Tervalo_U",
        "Tervalo_Y", "Tervalo_initialize", "Tervalo_step", "Tervalo_terminate"};
    void *address[8];
    for (int i = 0; i < 8; ++i) {
        address[i] = findExport(library, names[i]);
        if (address[i] == NULL) {
            fprintf(stderr, "ScenarioHost: export %s not found\n", names[i]);
            return 0;
        }
    }
    lib->modelPointer = (ModelRecord *const *)address[0];
    lib->modelRecord = (ModelRecord *)address[1];
    lib->parameters = (Parameters *)address[2];
    lib->inputs = (ExternalInputs *)address[3];
    lib->outputs = (ExternalOutputs *)address[4];
    memcpy(&lib->initialize, &address[5], sizeof lib->initialize);
    memcpy(&lib->step, &address[6], sizeof lib->step);
    memcpy(&lib->terminate, &address[7], sizeof lib->terminate);
    return 1;
}

/* Appends the 16 hexadecimal digits of the bit pattern of each double. */
static char *appendBits(char *out, const double *values, int count) {
    static const char digits[] = "0123456789abcdef";
    for (int i = 0; i < count; ++i) {
        uint64_t bits;
        memcpy(&bits, &values[i], sizeof bits);
        *out++ = ' ';
        for (int shift = 60; shift >= 0; shift -= 4) {
            *out++ = digits[(bits >> shift) & 15U];
        }
    }
    return out;
}

static int allZero(const void *record, size_t size) {
    const unsigned char *bytes = (const unsigned char *)record;
    for (size_t i = 0; i < size; ++i) {
        if (bytes[i] != 0) {
            return 0;
        }
    }
    return 1;
}

/* The checks of the interface that the host makes after starting a run. */
static int checkNewRun(const Library *lib, const char *when) {
    if (*lib->modelPointer != lib->modelRecord) {
        fprintf(stderr, "ScenarioHost: %s: Tervalo_M does not point at Tervalo_M_\n", when);
        return 0;
    }
    if (lib->modelRecord->errorStatus != NULL) {
        fprintf(stderr, "ScenarioHost: %s: error status set\n", when);
        return 0;
    }
    if (!allZero(lib->inputs, sizeof *lib->inputs) || !allZero(lib->outputs, sizeof *lib->outputs)) {
        fprintf(stderr, "ScenarioHost: %s: inputs or outputs not zero\n", when);
        return 0;
    }
    return 1;
}

/* Plays the flat actions of a pinned scenario; 0 on success, 1 on a malformed file. */
static int replayActions(const Library *lib, const char *path) {
    FILE *file = fopen(path, "r");
    if (file == NULL) {
        fprintf(stderr, "ScenarioHost: cannot read %s\n", path);
        return 1;
    }
    static char text[512];
    static char line[16 + 33 * 17 + 2];
    int lineNumber = 0;
    long step = 0;
    while (fgets(text, sizeof text, file) != NULL) {
        ++lineNumber;
        char *cursor = text + 1;
        int ok = 1;
        if (text[0] == 'i') {
            lib->initialize();
        } else if (text[0] == 'p') {
            long index = strtol(cursor, &cursor, 10);
            double value;
            ok = index >= 0 && index < 80 && scenarioReadBits(&cursor, &value);
            if (ok) {
                ((double *)lib->parameters)[index] = value;
            }
        } else if (text[0] == 's') {
            for (int i = 0; i < 6 && ok; ++i) {
                ok = scenarioReadBits(&cursor, &((double *)lib->inputs)[i]);
            }
            if (ok) {
                lib->step();
                char *end = line + sprintf(line, "%ld", ++step);
                end = appendBits(end, (const double *)lib->outputs, 33);
                *end++ = '\n';
                fwrite(line, 1, (size_t)(end - line), stdout);
            }
        } else {
            ok = 0;
        }
        if (!ok) {
            fprintf(stderr, "ScenarioHost: %s:%d: malformed action\n", path, lineNumber);
            fclose(file);
            return 1;
        }
    }
    fclose(file);
    return fflush(stdout) != 0;
}

int main(int argc, char **argv) {
    if (argc != 2 && argc != 3) {
        fprintf(stderr, "usage: ScenarioHost LIBRARY [ACTIONS]\n");
        return 1;
    }
#if defined(_WIN32)
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    void *library = loadLibrary(argv[1]);
    if (library == NULL) {
        fprintf(stderr, "ScenarioHost: cannot load %s: %s\n", argv[1], loadError());
        return 1;
    }
    Library lib;
    if (!findAll(library, &lib)) {
        return 1;
    }
    if (argc == 3) {
        return replayActions(&lib, argv[2]);
    }

    /* 33 fields of 17 characters, a step index and a line end. */
    static char line[16 + 80 * 17 + 2];
    char *end = line;
    *end++ = 'P';
    end = appendBits(end, (const double *)lib.parameters, 80);
    *end++ = '\n';
    fwrite(line, 1, (size_t)(end - line), stdout);

    lib.initialize();
    if (!checkNewRun(&lib, "first run")) {
        return 1;
    }
    for (int step = 0; step < scenarioStepCount; ++step) {
        if (step == scenarioReinitializeStep) {
            lib.initialize();
            if (!checkNewRun(&lib, "second run")) {
                return 1;
            }
        }
        scenarioChangeParameters(step, lib.parameters);
        *lib.inputs = scenarioInputs(step);
        lib.step();
        if (lib.modelRecord->errorStatus != NULL) {
            fprintf(stderr, "ScenarioHost: step %d: error status set\n", step);
            return 1;
        }
        end = line + sprintf(line, "%05d", step);
        end = appendBits(end, (const double *)lib.outputs, 33);
        *end++ = '\n';
        fwrite(line, 1, (size_t)(end - line), stdout);
    }
    lib.terminate();
    if (fflush(stdout) != 0) {
        fprintf(stderr, "ScenarioHost: cannot write the output\n");
        return 1;
    }
    return 0;
}
