/*
 * A small FMI 2.0 co-simulation host of the project's own, written as a
 * third-party tool would use Tervalo.fmu: it finds the variables in the
 * model description, loads the unit's binary by name and drives it only
 * through the fmi2 functions.
 *
 *   FmuHost unpack FMU DIR          extract the archive into DIR, read
 *                                   DIR/modelDescription.xml and write the
 *                                   variables it lists to DIR/variables.txt
 *                                   (Linux build: libzip and libxml2)
 *   FmuHost scenario DIR PLATFORM   run the four-day scenario on the binary
 *                                   DIR/binaries/PLATFORM, printing bits
 *   FmuHost checks DIR PLATFORM     instances side by side, saved states
 *                                   and refused calls
 *   FmuHost pinned DIR PLATFORM ACTIONS  replay a pinned scenario in the
 *                                   flat form of tervaloPinScenarios --flat,
 *                                   printing the rows of its expected file
 *
 * The Windows builds of the host have no unpack command: the Linux host
 * unpacks, the Windows one runs under Wine from the variables file.
 *
 * The scenario output has the lines of the library's scenario host: "P" and
 * the 80 parameters as the unit starts, then per step its index and the 33
 * meters after the step, as 16 hexadecimal digits each. It ends before the
 * scenario's first non-finite input, which the unit must refuse.
 *
 * Exit status 0, 1 when a check fails or the unit breaks its interface, 2 on
 * a usage or file error.
 */
#include <math.h>
#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "Scenario.h"
#include "fmu/Fmi2.h"

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#if defined(TERVALO_FMU_HOST_UNPACKS)
#include <errno.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <sys/stat.h>
#include <zip.h>
#endif

enum {
    parameterCount = (int)(sizeof(Parameters) / sizeof(double)),
    inputCount = (int)(sizeof(ExternalInputs) / sizeof(double)),
    outputCount = (int)(sizeof(ExternalOutputs) / sizeof(double)),
    nameLength = 64
};

static const double modelStep = 60.0; /* s */

#if defined(_WIN32)
#define PATH_SEPARATOR "\\"
#else
#define PATH_SEPARATOR "/"
#endif

/* The variables as the model description lists them, in its order; the
 * k-th parameter, input and output are the k-th field of their record. */
typedef struct Description {
    char guid[nameLength];
    char identifier[nameLength];
    fmi2ValueReference parameters[parameterCount];
    fmi2ValueReference inputs[inputCount];
    fmi2ValueReference outputs[outputCount];
    char inputNames[inputCount][nameLength];
    char outputNames[outputCount][nameLength];
} Description;

static int fail(const char *format, ...) {
    va_list args;
    va_start(args, format);
    fprintf(stderr, "FmuHost: ");
    vfprintf(stderr, format, args);
    fprintf(stderr, "\n");
    va_end(args);
    return 0;
}

/* ------------------------------------------------------------------ */
/* The variables file                                                  */

static int readVariables(const char *dir, Description *d) {
    char path[1024];
    snprintf(path, sizeof path, "%s" PATH_SEPARATOR "variables.txt", dir);
    FILE *file = fopen(path, "r");
    if (file == NULL) {
        return fail("cannot open %s", path);
    }
    memset(d, 0, sizeof *d);
    int counts[3] = {0, 0, 0};
    char kind[16];
    char name[nameLength];
    unsigned vr;
    char line[256];
    int ok = 1;
    while (ok && fgets(line, sizeof line, file) != NULL) {
        if (sscanf(line, "guid %63s", d->guid) == 1 || sscanf(line, "identifier %63s", d->identifier) == 1) {
            continue;
        }
        if (sscanf(line, "%15s %u %63s", kind, &vr, name) != 3) {
            ok = fail("%s: bad line '%s'", path, line);
        } else if (strcmp(kind, "parameter") == 0 && counts[0] < parameterCount) {
            d->parameters[counts[0]++] = vr;
        } else if (strcmp(kind, "input") == 0 && counts[1] < inputCount) {
            strcpy(d->inputNames[counts[1]], name);
            d->inputs[counts[1]++] = vr;
        } else if (strcmp(kind, "output") == 0 && counts[2] < outputCount) {
            strcpy(d->outputNames[counts[2]], name);
            d->outputs[counts[2]++] = vr;
        } else {
            ok = fail("%s: unexpected '%s'", path, line);
        }
    }
    fclose(file);
    if (ok && (counts[0] != parameterCount || counts[1] != inputCount || counts[2] != outputCount ||
               d->guid[0] == '\0' || d->identifier[0] == '\0')) {
        ok = fail("%s: %d parameters, %d inputs, %d outputs; expected %d, %d, %d and a guid", path,
                  counts[0], counts[1], counts[2], parameterCount, inputCount, outputCount);
    }
    return ok;
}

/* ------------------------------------------------------------------ */
/* Unpacking and reading the model description (Linux)                */

#if defined(TERVALO_FMU_HOST_UNPACKS)
static int writeVariables(const char *path, const Description *d, char parameterNames[][nameLength]) {
    FILE *file = fopen(path, "w");
    if (file == NULL) {
        return fail("cannot write %s", path);
    }
    fprintf(file, "guid %s\nidentifier %s\n", d->guid, d->identifier);
    for (int i = 0; i < parameterCount; ++i) {
        fprintf(file, "parameter %u %s\n", d->parameters[i], parameterNames[i]);
    }
    for (int i = 0; i < inputCount; ++i) {
        fprintf(file, "input %u %s\n", d->inputs[i], d->inputNames[i]);
    }
    for (int i = 0; i < outputCount; ++i) {
        fprintf(file, "output %u %s\n", d->outputs[i], d->outputNames[i]);
    }
    return fclose(file) == 0 ? 1 : fail("cannot write %s", path);
}

static int makeDirectories(const char *path) {
    char partial[1024];
    for (size_t i = 1; path[i] != '\0' && i < sizeof partial; ++i) {
        if (path[i] == '/') {
            memcpy(partial, path, i);
            partial[i] = '\0';
            if (mkdir(partial, 0777) != 0 && errno != EEXIST) {
                return fail("cannot make %s", partial);
            }
        }
    }
    return 1;
}

static int extract(const char *archivePath, const char *dir) {
    int error = 0;
    zip_t *archive = zip_open(archivePath, ZIP_RDONLY, &error);
    if (archive == NULL) {
        return fail("cannot open %s as a zip archive (libzip error %d)", archivePath, error);
    }
    int ok = 1;
    const zip_int64_t entries = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; ok && i < entries; ++i) {
        const char *name = zip_get_name(archive, (zip_uint64_t)i, 0);
        if (name == NULL || name[0] == '/' || strstr(name, "..") != NULL) {
            ok = fail("%s: entry %lld has an unsafe name", archivePath, (long long)i);
            break;
        }
        char path[1024];
        snprintf(path, sizeof path, "%s/%s", dir, name);
        if (!makeDirectories(path)) {
            ok = 0;
            break;
        }
        if (name[strlen(name) - 1] == '/') {
            continue;
        }
        zip_file_t *entry = zip_fopen_index(archive, (zip_uint64_t)i, 0);
        FILE *out = fopen(path, "wb");
        if (entry == NULL || out == NULL) {
            ok = fail("cannot extract %s to %s", name, path);
        } else {
            char buffer[65536];
            zip_int64_t n;
            while ((n = zip_fread(entry, buffer, sizeof buffer)) > 0) {
                if (fwrite(buffer, 1, (size_t)n, out) != (size_t)n) {
                    ok = fail("cannot write %s", path);
                    break;
                }
            }
            if (n < 0) {
                ok = fail("cannot read %s from %s", name, archivePath);
            }
        }
        if (entry != NULL) {
            zip_fclose(entry);
        }
        if (out != NULL && fclose(out) != 0) {
            ok = fail("cannot write %s", path);
        }
    }
    zip_discard(archive);
    return ok;
}

static int copyAttribute(xmlNode *node, const char *attribute, char *out, size_t size) {
    xmlChar *value = xmlGetProp(node, (const xmlChar *)attribute);
    if (value == NULL || strlen((const char *)value) >= size) {
        xmlFree(value);
        return 0;
    }
    strcpy(out, (const char *)value);
    xmlFree(value);
    return 1;
}

static xmlNode *child(xmlNode *node, const char *name) {
    for (xmlNode *c = node->children; c != NULL; c = c->next) {
        if (c->type == XML_ELEMENT_NODE && xmlStrcmp(c->name, (const xmlChar *)name) == 0) {
            return c;
        }
    }
    return NULL;
}

static int readDescription(const char *path, Description *d, char parameterNames[][nameLength]) {
    xmlDoc *document = xmlReadFile(path, NULL, XML_PARSE_NONET);
    if (document == NULL) {
        return fail("cannot parse %s", path);
    }
    memset(d, 0, sizeof *d);
    int ok = 1;
    xmlNode *root = xmlDocGetRootElement(document);
    xmlNode *coSimulation = root != NULL ? child(root, "CoSimulation") : NULL;
    xmlNode *variables = root != NULL ? child(root, "ModelVariables") : NULL;
    if (root == NULL || xmlStrcmp(root->name, (const xmlChar *)"fmiModelDescription") != 0 ||
        !copyAttribute(root, "guid", d->guid, sizeof d->guid) || coSimulation == NULL ||
        !copyAttribute(coSimulation, "modelIdentifier", d->identifier, sizeof d->identifier) ||
        variables == NULL) {
        ok = fail("%s: no co-simulation model description with a guid and variables", path);
    }
    int counts[3] = {0, 0, 0};
    for (xmlNode *v = ok ? variables->children : NULL; ok && v != NULL; v = v->next) {
        if (v->type != XML_ELEMENT_NODE) {
            continue;
        }
        char name[nameLength];
        char causality[32];
        char reference[32];
        if (xmlStrcmp(v->name, (const xmlChar *)"ScalarVariable") != 0 ||
            !copyAttribute(v, "name", name, sizeof name) ||
            !copyAttribute(v, "causality", causality, sizeof causality) ||
            !copyAttribute(v, "valueReference", reference, sizeof reference) ||
            child(v, "Real") == NULL) {
            ok = fail("%s: line %d: not a real scalar variable with a name, a causality and a "
                      "value reference", path, v->line);
            break;
        }
        const fmi2ValueReference vr = (fmi2ValueReference)strtoul(reference, NULL, 10);
        if (strcmp(causality, "parameter") == 0 && counts[0] < parameterCount) {
            strcpy(parameterNames[counts[0]], name);
            d->parameters[counts[0]++] = vr;
        } else if (strcmp(causality, "input") == 0 && counts[1] < inputCount) {
            strcpy(d->inputNames[counts[1]], name);
            d->inputs[counts[1]++] = vr;
        } else if (strcmp(causality, "output") == 0 && counts[2] < outputCount) {
            strcpy(d->outputNames[counts[2]], name);
            d->outputs[counts[2]++] = vr;
        } else {
            ok = fail("%s: line %d: one %s too many for the records", path, v->line, causality);
        }
    }
    if (ok && (counts[0] != parameterCount || counts[1] != inputCount || counts[2] != outputCount)) {
        ok = fail("%s: %d parameters, %d inputs and %d outputs; the records have %d, %d and %d",
                  path, counts[0], counts[1], counts[2], parameterCount, inputCount, outputCount);
    }
    xmlFreeDoc(document);
    return ok;
}

static int unpack(const char *archivePath, const char *dir) {
    static char parameterNames[parameterCount][nameLength];
    Description d;
    char path[1024];
    snprintf(path, sizeof path, "%s/modelDescription.xml", dir);
    return extract(archivePath, dir) && readDescription(path, &d, parameterNames) &&
           (snprintf(path, sizeof path, "%s/variables.txt", dir), writeVariables(path, &d, parameterNames));
}
#endif

/* ------------------------------------------------------------------ */
/* Loading the binary                                                  */

typedef struct Fmu {
    fmi2GetTypesPlatformTYPE *getTypesPlatform;
    fmi2GetVersionTYPE *getVersion;
    fmi2InstantiateTYPE *instantiate;
    fmi2FreeInstanceTYPE *freeInstance;
    fmi2SetupExperimentTYPE *setupExperiment;
    fmi2EnterInitializationModeTYPE *enterInitializationMode;
    fmi2ExitInitializationModeTYPE *exitInitializationMode;
    fmi2TerminateTYPE *terminate;
    fmi2ResetTYPE *reset;
    fmi2GetRealTYPE *getReal;
    fmi2SetRealTYPE *setReal;
    fmi2GetIntegerTYPE *getInteger;
    fmi2GetFMUstateTYPE *getFMUstate;
    fmi2SetFMUstateTYPE *setFMUstate;
    fmi2FreeFMUstateTYPE *freeFMUstate;
    fmi2SerializedFMUstateSizeTYPE *serializedFMUstateSize;
    fmi2SerializeFMUstateTYPE *serializeFMUstate;
    fmi2DeSerializeFMUstateTYPE *deSerializeFMUstate;
    fmi2DoStepTYPE *doStep;
    fmi2GetRealStatusTYPE *getRealStatus;
    Description description;
    char resources[1100];
} Fmu;

/* Every function of a co-simulation unit; a missing one fails the load. */
static const char *const functionNames[] = {
    "fmi2GetTypesPlatform", "fmi2GetVersion", "fmi2SetDebugLogging", "fmi2Instantiate",
    "fmi2FreeInstance", "fmi2SetupExperiment", "fmi2EnterInitializationMode",
    "fmi2ExitInitializationMode", "fmi2Terminate", "fmi2Reset", "fmi2GetReal", "fmi2GetInteger",
    "fmi2GetBoolean", "fmi2GetString", "fmi2SetReal", "fmi2SetInteger", "fmi2SetBoolean",
    "fmi2SetString", "fmi2GetFMUstate", "fmi2SetFMUstate", "fmi2FreeFMUstate",
    "fmi2SerializedFMUstateSize", "fmi2SerializeFMUstate", "fmi2DeSerializeFMUstate",
    "fmi2GetDirectionalDerivative", "fmi2SetRealInputDerivatives",
    "fmi2GetRealOutputDerivatives", "fmi2DoStep", "fmi2CancelStep", "fmi2GetStatus",
    "fmi2GetRealStatus", "fmi2GetIntegerStatus", "fmi2GetBooleanStatus", "fmi2GetStringStatus"};
enum { functionCount = (int)(sizeof functionNames / sizeof functionNames[0]) };

#if defined(_WIN32)
static void *loadLibrary(const char *path) { return (void *)LoadLibraryA(path); }
static void *findFunction(void *library, const char *name) {
    FARPROC address = GetProcAddress((HMODULE)library, name);
    void *pointer;
    memcpy(&pointer, &address, sizeof pointer);
    return pointer;
}
static const char binarySuffix[] = ".dll";
#else
static void *loadLibrary(const char *path) { return dlopen(path, RTLD_NOW | RTLD_LOCAL); }
static void *findFunction(void *library, const char *name) { return dlsym(library, name); }
static const char binarySuffix[] = ".so";
#endif

#define FIND(member, name) memcpy(&fmu->member, &address[indexOf(name)], sizeof fmu->member)

static int indexOf(const char *name) {
    for (int i = 0; i < functionCount; ++i) {
        if (strcmp(functionNames[i], name) == 0) {
            return i;
        }
    }
    return 0;
}

static int loadFmu(const char *dir, const char *platform, Fmu *fmu) {
    memset(fmu, 0, sizeof *fmu);
    if (!readVariables(dir, &fmu->description)) {
        return 0;
    }
    char path[1024];
    snprintf(path, sizeof path, "%s" PATH_SEPARATOR "binaries" PATH_SEPARATOR "%s" PATH_SEPARATOR "%s%s", dir, platform, fmu->description.identifier,
             binarySuffix);
    void *library = loadLibrary(path);
    if (library == NULL) {
        return fail("cannot load %s", path);
    }
    void *address[functionCount];
    for (int i = 0; i < functionCount; ++i) {
        address[i] = findFunction(library, functionNames[i]);
        if (address[i] == NULL) {
            return fail("%s exports no %s", path, functionNames[i]);
        }
    }
    FIND(getTypesPlatform, "fmi2GetTypesPlatform");
    FIND(getVersion, "fmi2GetVersion");
    FIND(instantiate, "fmi2Instantiate");
    FIND(freeInstance, "fmi2FreeInstance");
    FIND(setupExperiment, "fmi2SetupExperiment");
    FIND(enterInitializationMode, "fmi2EnterInitializationMode");
    FIND(exitInitializationMode, "fmi2ExitInitializationMode");
    FIND(terminate, "fmi2Terminate");
    FIND(reset, "fmi2Reset");
    FIND(getReal, "fmi2GetReal");
    FIND(setReal, "fmi2SetReal");
    FIND(getInteger, "fmi2GetInteger");
    FIND(getFMUstate, "fmi2GetFMUstate");
    FIND(setFMUstate, "fmi2SetFMUstate");
    FIND(freeFMUstate, "fmi2FreeFMUstate");
    FIND(serializedFMUstateSize, "fmi2SerializedFMUstateSize");
    FIND(serializeFMUstate, "fmi2SerializeFMUstate");
    FIND(deSerializeFMUstate, "fmi2DeSerializeFMUstate");
    FIND(doStep, "fmi2DoStep");
    FIND(getRealStatus, "fmi2GetRealStatus");
    if (strcmp(fmu->getVersion(), "2.0") != 0 || strcmp(fmu->getTypesPlatform(), "default") != 0) {
        return fail("%s: version %s, types platform %s; expected 2.0 and default", path,
                    fmu->getVersion(), fmu->getTypesPlatform());
    }
    snprintf(fmu->resources, sizeof fmu->resources, "file:///%s/resources", dir);
    return 1;
}

/* ------------------------------------------------------------------ */
/* The logger                                                          */

static char lastMessage[1024];
static fmi2Status lastStatus;
static int messageCount;
static int printMessages = 1;

static void logger(fmi2ComponentEnvironment environment, fmi2String instanceName,
                   fmi2Status status, fmi2String category, fmi2String message, ...) {
    (void)environment;
    va_list args;
    va_start(args, message);
    vsnprintf(lastMessage, sizeof lastMessage, message, args);
    va_end(args);
    lastStatus = status;
    ++messageCount;
    if (printMessages) {
        fprintf(stderr, "FmuHost: [%s] %s: %s\n", instanceName, category, lastMessage);
    }
}

static const fmi2CallbackFunctions callbacks = {logger, NULL, NULL, NULL, NULL};

/* ------------------------------------------------------------------ */
/* Runs of the scenario                                                */

/* One instance and the host's copy of its parameters. */
typedef struct Run {
    const Fmu *fmu;
    fmi2Component c;
    Parameters p;  /* what the host has set */
    int step;      /* next scenario step */
    double time;   /* s */
} Run;

static int okCall(fmi2Status status, const char *what, int step) {
    if (status != fmi2OK) {
        return fail("step %d: %s returned status %d", step, what, (int)status);
    }
    return 1;
}

static int setAllParameters(Run *r) {
    return okCall(r->fmu->setReal(r->c, r->fmu->description.parameters, parameterCount,
                                  (const double *)&r->p),
                  "fmi2SetReal of the parameters", r->step);
}

static int readParameters(Run *r) {
    return okCall(r->fmu->getReal(r->c, r->fmu->description.parameters, parameterCount, (double *)&r->p),
                  "fmi2GetReal of the parameters", r->step);
}

/* Setup, initialisation with the host's parameters, from scenario step `step`. */
static int initialize(Run *r, int step, int setParameters) {
    r->step = step;
    r->time = modelStep * step;
    return (!setParameters || setAllParameters(r)) &&
           okCall(r->fmu->setupExperiment(r->c, fmi2False, 0.0, r->time, fmi2False, 0.0),
                  "fmi2SetupExperiment", step) &&
           okCall(r->fmu->enterInitializationMode(r->c), "fmi2EnterInitializationMode", step) &&
           (setParameters || readParameters(r)) &&
           okCall(r->fmu->exitInitializationMode(r->c), "fmi2ExitInitializationMode", step);
}

static int instantiate(Run *r, const Fmu *fmu, const char *name) {
    memset(r, 0, sizeof *r);
    r->fmu = fmu;
    r->c = fmu->instantiate(name, fmi2CoSimulation, fmu->description.guid, fmu->resources,
                            &callbacks, fmi2False, fmi2False);
    return r->c != NULL ? 1 : fail("fmi2Instantiate of %s failed", name);
}

/* Instantiates and initialises with the default parameters. */
static int startRun(Run *r, const Fmu *fmu, const char *name) {
    return instantiate(r, fmu, name) && initialize(r, 0, 0);
}

/* The scenario's parameter changes before the step, set where they differ
 * from what the host last set, and its inputs. */
static int setStepValues(Run *r) {
    Parameters changed = r->p;
    scenarioChangeParameters(r->step, &changed);
    const double *before = (const double *)&r->p;
    const double *after = (const double *)&changed;
    for (int i = 0; i < parameterCount; ++i) {
        if (memcmp(&before[i], &after[i], sizeof(double)) != 0 &&
            !okCall(r->fmu->setReal(r->c, &r->fmu->description.parameters[i], 1, &after[i]),
                    "fmi2SetReal of a parameter", r->step)) {
            return 0;
        }
    }
    r->p = changed;
    const ExternalInputs u = scenarioInputs(r->step);
    return okCall(r->fmu->setReal(r->c, r->fmu->description.inputs, inputCount, (const double *)&u),
                  "fmi2SetReal of the inputs", r->step);
}

static int stepRun(Run *r, double outputs[outputCount]) {
    if (!setStepValues(r) ||
        !okCall(r->fmu->doStep(r->c, r->time, modelStep, fmi2True), "fmi2DoStep", r->step) ||
        !okCall(r->fmu->getReal(r->c, r->fmu->description.outputs, outputCount, outputs),
                "fmi2GetReal of the outputs", r->step)) {
        return 0;
    }
    ++r->step;
    r->time += modelStep;
    return 1;
}

/* Steps `count` scenario steps, the outputs of each into rows of `outputs`. */
static int stepMany(Run *r, int count, double (*outputs)[outputCount]) {
    for (int i = 0; i < count; ++i) {
        if (!stepRun(r, outputs[i])) {
            return 0;
        }
    }
    return 1;
}

static void printBits(const char *label, const double *values, int count) {
    static const char digits[] = "0123456789abcdef";
    static char line[32 + 128 * 17];
    char *out = line + sprintf(line, "%s", label);
    for (int i = 0; i < count; ++i) {
        uint64_t bits;
        memcpy(&bits, &values[i], sizeof bits);
        *out++ = ' ';
        for (int shift = 60; shift >= 0; shift -= 4) {
            *out++ = digits[(bits >> shift) & 15U];
        }
    }
    *out++ = '\n';
    fwrite(line, 1, (size_t)(out - line), stdout);
}

static int runScenario(const Fmu *fmu) {
    Run r;
    if (!startRun(&r, fmu, "scenario")) {
        return 0;
    }
    printBits("P", (const double *)&r.p, parameterCount);
    double outputs[outputCount];
    char label[16];
    for (int step = 0; step < scenarioNaNAngleStep; ++step) {
        if (step == scenarioReinitializeStep) {
            /* A new run with the parameters as the host left them: a reset
             * returns them to their start values, so they are set again. */
            if (!okCall(fmu->reset(r.c), "fmi2Reset", step) || !initialize(&r, step, 1)) {
                return 0;
            }
        }
        if (!stepRun(&r, outputs)) {
            return 0;
        }
        snprintf(label, sizeof label, "%05d", step);
        printBits(label, outputs, outputCount);
    }

    /* The scenario's first non-finite input is refused, named and dated. */
    const ExternalInputs u = scenarioInputs(scenarioNaNAngleStep);
    char expected[64];
    snprintf(expected, sizeof expected, "t = %.17g s", r.time);
    messageCount = 0;
    if (fmu->setReal(r.c, fmu->description.inputs, inputCount, (const double *)&u) != fmi2Error ||
        messageCount != 1 || strstr(lastMessage, "incidenceAngle") == NULL ||
        strstr(lastMessage, expected) == NULL) {
        return fail("step %d: the NaN incidence angle was not refused with a message naming the "
                    "input and '%s'", scenarioNaNAngleStep, expected);
    }
    fmu->terminate(r.c);
    fmu->freeInstance(r.c);
    return fflush(stdout) == 0;
}

/* ------------------------------------------------------------------ */
/* Pinned scenarios                                                    */

/* Sets the inputs of a step. A non-finite input must be refused, with a
 * message that names it and the time; returns 1 when set, 0 when the unit
 * broke its interface, and -1 when the unit rightly refused. */
static int setPinnedInputs(Run *r, const double u[inputCount], long step) {
    int first = -1;
    for (int i = 0; i < inputCount && first < 0; ++i) {
        if (!isfinite(u[i])) {
            first = i;
        }
    }
    messageCount = 0;
    const fmi2Status status = r->fmu->setReal(r->c, r->fmu->description.inputs, inputCount, u);
    if (first < 0) {
        return okCall(status, "fmi2SetReal of the inputs", (int)step);
    }
    char when[64];
    snprintf(when, sizeof when, "t = %.17g s", r->time);
    if (status != fmi2Error || messageCount != 1 ||
        strstr(lastMessage, r->fmu->description.inputNames[first]) == NULL ||
        strstr(lastMessage, when) == NULL) {
        fail("step %ld: the non-finite %s was not refused with a message naming it and '%s'", step,
             r->fmu->description.inputNames[first], when);
        return 0;
    }
    return -1;
}

/* Replays a pinned scenario in the flat form of tervaloPinScenarios --flat
 * ("i", "p INDEX BITS", "s BITS x6"). A first "i" initialises; a later one
 * resets and initialises again with the parameters the host has set, as
 * the library keeps them for a new run. Prints per step its number from 1
 * and the 33 outputs, as the rows of the expected file. A step with a
 * non-finite input is refused by the unit; the host then skips the steps
 * up to the next "i" and prints "r FIRST LAST" for them. */
static int runPinned(const Fmu *fmu, const char *path) {
    FILE *file = fopen(path, "r");
    if (file == NULL) {
        return fail("cannot read %s", path);
    }
    Run r;
    if (!instantiate(&r, fmu, "pinned")) {
        fclose(file);
        return 0;
    }
    static char text[512];
    int lineNumber = 0;
    int initialized = 0;
    long step = 0;
    long skippedFrom = 0; /* first step skipped after a refusal, 0 when none */
    int ok = 1;
    while (ok && fgets(text, sizeof text, file) != NULL) {
        ++lineNumber;
        char *cursor = text + 1;
        if (text[0] == 'i') {
            if (skippedFrom != 0) {
                printf("r %ld %ld\n", skippedFrom, step);
                skippedFrom = 0;
            }
            if (!initialized) {
                ok = initialize(&r, 0, 0);
            } else {
                const int at = (int)(r.time / modelStep);
                ok = okCall(fmu->reset(r.c), "fmi2Reset", at) && initialize(&r, at, 1);
            }
            initialized = 1;
        } else if (text[0] == 'p') {
            long index = strtol(cursor, &cursor, 10);
            double value;
            if (index < 0 || index >= parameterCount || !scenarioReadBits(&cursor, &value)) {
                ok = fail("%s:%d: malformed action", path, lineNumber);
            } else {
                ok = okCall(fmu->setReal(r.c, &fmu->description.parameters[index], 1, &value),
                            "fmi2SetReal of a parameter", (int)step);
                ((double *)&r.p)[index] = value;
            }
        } else if (text[0] == 's') {
            double u[inputCount];
            for (int i = 0; i < inputCount && ok; ++i) {
                ok = scenarioReadBits(&cursor, &u[i]) || fail("%s:%d: malformed action", path, lineNumber);
            }
            ++step;
            if (!ok || skippedFrom != 0) {
                continue;
            }
            if (!initialized) {
                ok = fail("%s:%d: a step before the first initialise", path, lineNumber);
                continue;
            }
            const int set = setPinnedInputs(&r, u, step);
            if (set < 0) {
                skippedFrom = step;
                continue;
            }
            double outputs[outputCount];
            ok = set && okCall(fmu->doStep(r.c, r.time, modelStep, fmi2True), "fmi2DoStep", (int)step) &&
                 okCall(fmu->getReal(r.c, fmu->description.outputs, outputCount, outputs),
                        "fmi2GetReal of the outputs", (int)step);
            if (ok) {
                r.time += modelStep;
                char label[24];
                snprintf(label, sizeof label, "%ld", step);
                printBits(label, outputs, outputCount);
            }
        } else {
            ok = fail("%s:%d: malformed action", path, lineNumber);
        }
    }
    fclose(file);
    if (ok && skippedFrom != 0) {
        printf("r %ld %ld\n", skippedFrom, step);
    }
    fmu->terminate(r.c);
    fmu->freeInstance(r.c);
    return ok && fflush(stdout) == 0;
}

/* ------------------------------------------------------------------ */
/* Checks                                                              */

static int checksRun;
static int checksFailed;

static void report(const char *name, int passed, const char *detail) {
    ++checksRun;
    if (!passed) {
        ++checksFailed;
    }
    printf("%s %s%s%s\n", passed ? "ok  " : "FAIL", name, detail[0] != '\0' ? ": " : "", detail);
}

/* 1 when two tables of outputs have the same bits; the first difference
 * goes to `detail`. */
static int sameRows(double (*a)[outputCount], double (*b)[outputCount], int rows,
                    char *detail, size_t size) {
    for (int i = 0; i < rows; ++i) {
        for (int k = 0; k < outputCount; ++k) {
            if (memcmp(&a[i][k], &b[i][k], sizeof(double)) != 0) {
                snprintf(detail, size, "row %d, output %d: %.17g against %.17g", i, k, a[i][k], b[i][k]);
                return 0;
            }
        }
    }
    snprintf(detail, size, "%d values with the same bits", rows * outputCount);
    return 1;
}

static double (*newRows(int count))[outputCount] {
    return (double (*)[outputCount])calloc((size_t)count, sizeof(double[outputCount]));
}

enum { day = scenarioMinutesPerDay };

static void checkAlternateInstances(const Fmu *fmu) {
    /* Two days, across the parameter changes of the first morning; the
     * second instance with a smaller field. */
    const int steps = 2 * day;
    double (*aloneA)[outputCount] = newRows(steps);
    double (*aloneB)[outputCount] = newRows(steps);
    double (*sideA)[outputCount] = newRows(steps);
    double (*sideB)[outputCount] = newRows(steps);
    Run a;
    Run b;
    const fmi2ValueReference area = fmu->description.parameters[parameterCount - 1];
    const double smallField = 12.5;
    int ok = startRun(&a, fmu, "alone A") && stepMany(&a, steps, aloneA);
    ok = ok && instantiate(&b, fmu, "alone B") &&
         fmu->setReal(b.c, &area, 1, &smallField) == fmi2OK && initialize(&b, 0, 0) &&
         stepMany(&b, steps, aloneB);
    if (ok) {
        fmu->freeInstance(a.c);
        fmu->freeInstance(b.c);
    }
    ok = ok && startRun(&a, fmu, "side A") && instantiate(&b, fmu, "side B") &&
         fmu->setReal(b.c, &area, 1, &smallField) == fmi2OK && initialize(&b, 0, 0);
    for (int i = 0; ok && i < steps; ++i) {
        ok = stepRun(&a, sideA[i]) && stepRun(&b, sideB[i]);
    }
    char detail[256] = "a call failed";
    ok = ok && sameRows(aloneA, sideA, steps, detail, sizeof detail) &&
         sameRows(aloneB, sideB, steps, detail, sizeof detail);
    if (ok) {
        snprintf(detail, sizeof detail, "%d values of each instance with the bits of its run alone",
                 steps * outputCount);
        fmu->freeInstance(a.c);
        fmu->freeInstance(b.c);
    }
    report("two instances stepped alternately give the bits of each alone", ok, detail);
    free(aloneA);
    free(aloneB);
    free(sideA);
    free(sideB);
}

static void checkStates(const Fmu *fmu) {
    /* The state is taken at 10:00 of the first day; the twelve hours after
     * it change parameters three times. */
    const int saveStep = 600;
    const int steps = 720;
    double (*leadIn)[outputCount] = newRows(saveStep);
    double (*first)[outputCount] = newRows(steps);
    double (*again)[outputCount] = newRows(steps);
    double (*elsewhere)[outputCount] = newRows(steps);
    Run r;
    Run other;
    fmi2FMUstate saved = NULL;
    fmi2FMUstate copied = NULL;
    char *bytes = NULL;
    char *bytesAgain = NULL;
    size_t size = 0;
    size_t sizeAgain = 0;
    char detail[256] = "a call failed";

    int ok = startRun(&r, fmu, "state") && stepMany(&r, saveStep, leadIn);
    const Parameters savedParameters = r.p;
    ok = ok && fmu->getFMUstate(r.c, &saved) == fmi2OK && stepMany(&r, steps, first) &&
         fmu->setFMUstate(r.c, saved) == fmi2OK && readParameters(&r);
    if (ok && memcmp(&r.p, &savedParameters, sizeof r.p) != 0) {
        ok = 0;
        snprintf(detail, sizeof detail, "the restored state has other parameters");
    }
    r.step = saveStep;
    r.time = modelStep * saveStep;
    ok = ok && stepMany(&r, steps, again) && sameRows(first, again, steps, detail, sizeof detail);
    report("a state set back repeats the bits of the steps after it", ok, detail);

    /* The same state, serialised, read back by a second instance. */
    ok = ok && fmu->serializedFMUstateSize(r.c, saved, &size) == fmi2OK &&
         (bytes = (char *)malloc(size)) != NULL &&
         fmu->serializeFMUstate(r.c, saved, bytes, size) == fmi2OK &&
         fmu->freeFMUstate(r.c, &saved) == fmi2OK && saved == NULL &&
         startRun(&other, fmu, "deserialised") &&
         fmu->deSerializeFMUstate(other.c, bytes, size, &copied) == fmi2OK &&
         fmu->setFMUstate(other.c, copied) == fmi2OK && readParameters(&other) &&
         fmu->serializedFMUstateSize(other.c, copied, &sizeAgain) == fmi2OK && sizeAgain == size &&
         (bytesAgain = (char *)malloc(size)) != NULL &&
         fmu->serializeFMUstate(other.c, copied, bytesAgain, size) == fmi2OK;
    if (ok && memcmp(bytes, bytesAgain, size) != 0) {
        ok = 0;
        snprintf(detail, sizeof detail, "serialising the deserialised state gives other bytes");
    }
    other.step = saveStep;
    other.time = modelStep * saveStep;
    ok = ok && stepMany(&other, steps, elsewhere) &&
         sameRows(first, elsewhere, steps, detail, sizeof detail);
    if (ok) {
        char sized[256];
        snprintf(sized, sizeof sized, "%zu bytes; %s", size, detail);
        strcpy(detail, sized);
        fmu->freeFMUstate(other.c, &copied);
        fmu->freeInstance(other.c);
        fmu->freeInstance(r.c);
    }
    report("a serialised state read back in another instance repeats the bits", ok, detail);
    free(bytes);
    free(bytesAgain);
    free(leadIn);
    free(first);
    free(again);
    free(elsewhere);
}

static void checkLongStep(const Fmu *fmu) {
    /* Ten minutes at noon, inputs held: one step of 600 s against ten of 60 s. */
    Run one;
    Run ten;
    double a[outputCount];
    double b[outputCount];
    double t = 0.0;
    const ExternalInputs u = scenarioInputs(720);
    int ok = startRun(&one, fmu, "one step") && startRun(&ten, fmu, "ten steps") &&
             fmu->setReal(one.c, fmu->description.inputs, inputCount, (const double *)&u) == fmi2OK &&
             fmu->setReal(ten.c, fmu->description.inputs, inputCount, (const double *)&u) == fmi2OK;
    for (int i = 0; ok && i < 60; ++i) {
        ok = fmu->doStep(ten.c, modelStep * i, modelStep, fmi2True) == fmi2OK;
    }
    ok = ok && fmu->doStep(one.c, 0.0, 60.0 * modelStep, fmi2True) == fmi2OK &&
         fmu->getReal(one.c, fmu->description.outputs, outputCount, a) == fmi2OK &&
         fmu->getReal(ten.c, fmu->description.outputs, outputCount, b) == fmi2OK &&
         fmu->getRealStatus(one.c, fmi2LastSuccessfulTime, &t) == fmi2OK;
    char detail[256] = "a call failed";
    if (ok && memcmp(a, b, sizeof a) != 0) {
        ok = 0;
        snprintf(detail, sizeof detail, "the outputs differ");
    } else if (ok && t != 3600.0) {
        ok = 0;
        snprintf(detail, sizeof detail, "last successful time %.17g s, not 3600 s", t);
    } else if (ok) {
        snprintf(detail, sizeof detail, "%d values with the same bits", outputCount);
        fmu->freeInstance(one.c);
        fmu->freeInstance(ten.c);
    }
    report("one step of 3600 s gives the bits of sixty steps of 60 s", ok, detail);
}

/* A refused call, made on an instance stepped alongside an untouched one. */
typedef struct BadCall {
    const char *name;
    int terminates;            /* the call is made after fmi2Terminate */
    int resets;                /* the call is made after fmi2Reset, before initialisation */
    const char *words[2];      /* the logged message names these */
} BadCall;

static fmi2Status makeBadCall(const Fmu *fmu, const Run *r, int index) {
    const Description *d = &fmu->description;
    const fmi2ValueReference unknown = 150;
    const fmi2ValueReference mixed[2] = {d->parameters[0], 999};
    const double values[2] = {1.0, 2.0};
    const double notANumber = scenarioQuietNaN();
    const fmi2ValueReference inputs[2] = {d->inputs[0], d->inputs[5]};
    const double inputValues[2] = {500.0, HUGE_VAL};
    double value[2];
    fmi2Integer integer;
    fmi2FMUstate state = NULL;
    char garbage[100] = {0};
    switch (index) {
    case 0: return fmu->doStep(r->c, r->time, 90.0, fmi2True);
    case 1: return fmu->doStep(r->c, r->time, 0.0, fmi2True);
    case 2: return fmu->doStep(r->c, r->time, -60.0, fmi2True);
    case 3: return fmu->doStep(r->c, r->time + modelStep, modelStep, fmi2True);
    case 4: return fmu->getReal(r->c, &unknown, 1, value);
    case 5: return fmu->setReal(r->c, mixed, 2, values);
    case 6: return fmu->setReal(r->c, &d->outputs[16], 1, values);
    case 7: return fmu->setReal(r->c, &d->inputs[2], 1, &notANumber);
    case 8: return fmu->setReal(r->c, inputs, 2, inputValues);
    case 9: return fmu->setupExperiment(r->c, fmi2False, 0.0, 0.0, fmi2False, 0.0);
    case 10: return fmu->exitInitializationMode(r->c);
    case 11: return fmu->getInteger(r->c, &d->parameters[0], 1, &integer);
    case 12: return fmu->deSerializeFMUstate(r->c, garbage, sizeof garbage, &state);
    case 13: return fmu->doStep(r->c, r->time, modelStep, fmi2True);
    case 14: return fmu->getReal(r->c, d->outputs, 1, value);
    default: return fmi2OK;
    }
}

static const BadCall badCalls[] = {
    {"a step of 90 s", 0, 0, {"90 s", "multiple of the model step of 60 s"}},
    {"a step of 0 s", 0, 0, {"of 0 s", "positive"}},
    {"a step of -60 s", 0, 0, {"-60 s", "positive"}},
    {"a step from a communication point ahead of the instance", 0, 0, {"communication point", "at "}},
    {"fmi2GetReal of an unknown value reference", 0, 0, {"fmi2GetReal", "150"}},
    {"fmi2SetReal of a parameter and an unknown value reference", 0, 0, {"fmi2SetReal", "999"}},
    {"fmi2SetReal of an output", 0, 0, {"collectorEnergy", "output"}},
    {"a NaN input", 0, 0, {"incidenceAngle", "NaN"}},
    {"an infinite input after a finite one", 0, 0, {"buildingDrawFlow", "+infinity"}},
    {"fmi2SetupExperiment while stepping", 0, 0, {"fmi2SetupExperiment", "stepping"}},
    {"fmi2ExitInitializationMode while stepping", 0, 0, {"fmi2ExitInitializationMode", "stepping"}},
    {"fmi2GetInteger of a real", 0, 0, {"fmi2GetInteger", "no Integer"}},
    {"fmi2DeSerializeFMUstate of foreign bytes", 0, 0, {"100 bytes", "not a state"}},
    {"fmi2DoStep after fmi2Terminate", 1, 0, {"fmi2DoStep", "terminated"}},
    {"fmi2GetReal before initialisation", 0, 1, {"fmi2GetReal", "instantiated"}},
};
enum { badCallCount = (int)(sizeof badCalls / sizeof badCalls[0]) };

static void checkBadCall(const Fmu *fmu, int index) {
    const BadCall *bad = &badCalls[index];
    const int before = 720; /* noon of the first day */
    const int after = 120;
    double (*expected)[outputCount] = newRows(before + after);
    double (*actual)[outputCount] = newRows(before + after);
    Run r;
    Run clean;
    char detail[512] = "a call failed";
    int ok = startRun(&clean, fmu, "clean") && stepMany(&clean, before, expected) &&
             startRun(&r, fmu, "refusing") && stepMany(&r, before, actual);
    if (ok && bad->terminates) {
        ok = okCall(fmu->terminate(r.c), "fmi2Terminate", r.step);
    }
    if (ok && bad->resets) {
        ok = okCall(fmu->reset(r.c), "fmi2Reset", r.step);
    }
    printMessages = 0;
    messageCount = 0;
    const fmi2Status status = ok ? makeBadCall(fmu, &r, index) : fmi2OK;
    printMessages = 1;
    if (ok && (status != fmi2Error || messageCount != 1 || lastStatus != fmi2Error ||
               strstr(lastMessage, bad->words[0]) == NULL || strstr(lastMessage, bad->words[1]) == NULL)) {
        snprintf(detail, sizeof detail, "status %d and %d messages, the last '%s'; expected "
                 "fmi2Error and one message naming '%s' and '%s'", (int)status, messageCount,
                 messageCount > 0 ? lastMessage : "", bad->words[0], bad->words[1]);
        ok = 0;
    }
    if (ok && (bad->terminates || bad->resets)) {
        /* After the refusal the instance starts cleanly again, as new. */
        ok = (bad->resets || okCall(fmu->reset(r.c), "fmi2Reset", r.step)) && initialize(&r, 0, 0);
        fmu->freeInstance(clean.c);
        ok = ok && startRun(&clean, fmu, "clean again") && stepMany(&clean, before + after, expected) &&
             stepMany(&r, before + after, actual) &&
             sameRows(expected, actual, before + after, detail, sizeof detail);
    } else if (ok) {
        /* The refused call changed nothing: the instance goes on as the clean one. */
        ok = stepMany(&clean, after, expected + before) && stepMany(&r, after, actual + before) &&
             sameRows(expected, actual, before + after, detail, sizeof detail);
    }
    if (ok) {
        snprintf(detail, sizeof detail, "fmi2Error, logged '%s'; then %s", lastMessage,
                 bad->terminates || bad->resets ? "reset and run as new" : "goes on unchanged");
        fmu->freeInstance(clean.c);
        fmu->freeInstance(r.c);
    }
    char name[160];
    snprintf(name, sizeof name, "refused: %s", bad->name);
    report(name, ok, detail);
    free(expected);
    free(actual);
}

static void checkRefusedInstances(const Fmu *fmu) {
    static const struct {
        const char *name;
        fmi2Type type;
        const char *guid;
        const char *word;
    } cases[] = {
        {"refused: fmi2Instantiate with another guid", fmi2CoSimulation,
         "{00000000-0000-0000-0000-000000000000}", "guid"},
        {"refused: fmi2Instantiate for model exchange", fmi2ModelExchange, NULL, "co-simulation"},
    };
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        printMessages = 0;
        messageCount = 0;
        const fmi2Component c = fmu->instantiate(
            "refused", cases[i].type, cases[i].guid != NULL ? cases[i].guid : fmu->description.guid,
            fmu->resources, &callbacks, fmi2False, fmi2False);
        printMessages = 1;
        const int ok = c == NULL && messageCount == 1 && strstr(lastMessage, cases[i].word) != NULL;
        char detail[600];
        snprintf(detail, sizeof detail, "%s, logged '%s'", c == NULL ? "no instance" : "an instance",
                 messageCount > 0 ? lastMessage : "");
        report(cases[i].name, ok, detail);
        if (c != NULL) {
            fmu->freeInstance(c);
        }
    }
}

static int runChecks(const Fmu *fmu) {
    checkAlternateInstances(fmu);
    checkStates(fmu);
    checkLongStep(fmu);
    for (int i = 0; i < badCallCount; ++i) {
        checkBadCall(fmu, i);
    }
    checkRefusedInstances(fmu);
    printf("%d checks, %d failed\n", checksRun, checksFailed);
    return checksFailed == 0;
}

int main(int argc, char **argv) {
#if defined(_WIN32)
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    if (argc == 4 && strcmp(argv[1], "unpack") == 0) {
#if defined(TERVALO_FMU_HOST_UNPACKS)
        return unpack(argv[2], argv[3]) ? 0 : 2;
#else
        fprintf(stderr, "FmuHost: this build cannot unpack; unpack with the Linux host\n");
        return 2;
#endif
    }
    if (argc == 4 && (strcmp(argv[1], "scenario") == 0 || strcmp(argv[1], "checks") == 0)) {
        static Fmu fmu;
        if (!loadFmu(argv[2], argv[3], &fmu)) {
            return 2;
        }
        if (strcmp(argv[1], "scenario") == 0) {
            return runScenario(&fmu) ? 0 : 1;
        }
        return runChecks(&fmu) ? 0 : 1;
    }
    if (argc == 5 && strcmp(argv[1], "pinned") == 0) {
        static Fmu fmu;
        if (!loadFmu(argv[2], argv[3], &fmu)) {
            return 2;
        }
        return runPinned(&fmu, argv[4]) ? 0 : 1;
    }
    fprintf(stderr, "usage: FmuHost unpack FMU DIR | scenario DIR PLATFORM | checks DIR PLATFORM\n"
                    "       FmuHost pinned DIR PLATFORM ACTIONS\n");
    return 2;
}
