// The installation model as an FMI 2.0 co-simulation unit: one
// tervalo::ModelInstance per fmi2Instantiate, stepped in whole model steps
// of 60 s. Written from the Functional Mock-up Interface 2.0 standard
// (Modelica Association, 2014): the calling sequence of section 4.2 and
// the state machine of a co-simulation slave decide which call is accepted
// when.
//
// A call that the unit refuses returns fmi2Error, logs one message that
// says why (category logStatusError), and changes nothing: the instance
// stays in its mode with its values and can go on, be reset or be freed.
#include <cmath>
#include <cstddef>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <type_traits>

#include "fmu/Fmi2.h"
#include "fmu/Variables.h"
#include "model/Model.h"

namespace tervalo::fmu {
namespace {

inline constexpr double modelStepSeconds = 60.0;  // the model's fixed step, s
// Communication points and steps may miss a whole number of model steps by
// this much, for hosts that sum their steps in floating point, s.
inline constexpr double timeTolerance = 1e-6;
// The longest communication step one call runs, in model steps (about 1900 years).
inline constexpr double maxStepsPerCall = 1e9;

enum class Mode : std::uint32_t {
    instantiated,    // parameters and inputs may be set; no step yet
    initialization,  // between enter and exit of initialisation mode
    stepping,        // initialised: steps, reads and tunable parameters
    terminated,      // after fmi2Terminate: values may be read
};

const char* modeName(Mode mode) {
    switch (mode) {
    case Mode::instantiated: return "instantiated";
    case Mode::initialization: return "initialisation mode";
    case Mode::stepping: return "stepping";
    case Mode::terminated: return "terminated";
    }
    return "unknown";
}

// Everything an FMU state holds: the records, the model's state, the time
// and the mode. Plain data, so that it copies and serialises as bytes.
struct Snapshot {
    Parameters parameters;  // as the host last set them
    ExternalInputs inputs;  // as the host last set them; copied into the model before every step
    ExternalOutputs outputs;  // the meters the host reads
    ModelState model;       // what the model carries from step to step
    double startTime;       // time of the first communication point, s
    std::int64_t stepsTaken;  // model steps since the start
    Mode mode;
};
static_assert(std::is_trivially_copyable_v<Snapshot>);

struct Instance {
    std::string name;                    // the host's name of the instance
    fmi2CallbackFunctions callbacks{};   // the logger and the host's environment
    bool loggingOn = false;              // debug messages wanted
    ModelInstance model;                 // parameters, records and state
    ExternalInputs inputs{};             // inputs last set, held across a new run
    double startTime = 0.0;              // s
    std::int64_t stepsTaken = 0;         // model steps since the start
    Mode mode = Mode::instantiated;

    double time() const { return startTime + modelStepSeconds * static_cast<double>(stepsTaken); }
};

// The header of a serialised state: it is only read back into the same
// interface, by a unit of the same build layout.
struct SerialHeader {
    char tag[8];                 // "Tervalo" and a null
    std::uint64_t interface;     // the interface hash of the guid
    std::uint64_t snapshotSize;  // sizeof(Snapshot) of the unit that wrote it
};
inline constexpr char serialTag[8] = "Tervalo";
inline constexpr std::size_t serialSize = sizeof(SerialHeader) + sizeof(Snapshot);

void logMessage(const fmi2CallbackFunctions* callbacks, const char* instanceName,
                fmi2Status status, const char* category, const char* format, std::va_list args) {
    if (callbacks == nullptr || callbacks->logger == nullptr) {
        return;
    }
    char message[512];
    std::vsnprintf(message, sizeof message, format, args);
    // The logger takes a printf format: the message goes in as an argument,
    // so that a '%' in it stays a '%'.
    callbacks->logger(callbacks->componentEnvironment, instanceName, status, category, "%s",
                      message);
}

// Logs why a call is refused and returns fmi2Error.
[[gnu::format(gnu_printf, 2, 3)]] fmi2Status refuse(const Instance& instance, const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    logMessage(&instance.callbacks, instance.name.c_str(), fmi2Error, "logStatusError", format, args);
    va_end(args);
    return fmi2Error;
}

[[gnu::format(gnu_printf, 4, 5)]] void logRefusedInstantiation(const fmi2CallbackFunctions* callbacks,
                                                           const char* instanceName,
                                                           const char* category,
                                                           const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    logMessage(callbacks, instanceName, fmi2Error, category, format, args);
    va_end(args);
}

Instance* asInstance(fmi2Component c) { return static_cast<Instance*>(c); }

// Refuses a call made in a mode that does not accept it.
bool inMode(const Instance& instance, const char* function, std::initializer_list<Mode> allowed) {
    for (const Mode mode : allowed) {
        if (instance.mode == mode) {
            return true;
        }
    }
    refuse(instance, "%s is not allowed while the instance is %s", function,
           modeName(instance.mode));
    return false;
}

double& field(Instance& instance, const Variable& v) {
    switch (v.causality) {
    case Causality::parameter: return instance.model.parameters.*parameterTable[v.row].field;
    case Causality::input: return instance.inputs.*inputTable[v.row].field;
    case Causality::output: break;
    }
    return instance.model.outputs.*outputChannelTable[v.row].field;
}

void capture(const Instance& instance, Snapshot& snapshot) {
    // Padding too, so that no byte of a serialised state is left unwritten.
    std::memset(static_cast<void*>(&snapshot), 0, sizeof snapshot);
    snapshot.parameters = instance.model.parameters;
    snapshot.inputs = instance.inputs;
    snapshot.outputs = instance.model.outputs;
    snapshot.model = instance.model.model.state();
    snapshot.startTime = instance.startTime;
    snapshot.stepsTaken = instance.stepsTaken;
    snapshot.mode = instance.mode;
}

void restore(Instance& instance, const Snapshot& snapshot) {
    instance.model.parameters = snapshot.parameters;
    instance.inputs = snapshot.inputs;
    instance.model.outputs = snapshot.outputs;
    instance.model.model.restoreState(snapshot.model);
    instance.startTime = snapshot.startTime;
    instance.stepsTaken = snapshot.stepsTaken;
    instance.mode = snapshot.mode;
}

// A new run: zero inputs, outputs and state.
void startRun(Instance& instance) {
    instance.model.model.initialize();
    instance.stepsTaken = 0;
}

fmi2Status noVariablesOfType(fmi2Component c, const char* function, const char* type,
                             const fmi2ValueReference vr[], std::size_t nvr) {
    if (nvr == 0) {
        return fmi2OK;
    }
    return refuse(*asInstance(c), "%s: value reference %u is unknown: the unit has no %s variables",
                  function, vr[0], type);
}

}  // namespace
}  // namespace tervalo::fmu

using namespace tervalo::fmu;
using tervalo::defaultParameters;

extern "C" {

const char* fmi2GetTypesPlatform(void) { return fmi2TypesPlatform; }

const char* fmi2GetVersion(void) { return fmi2Version; }

fmi2Status fmi2SetDebugLogging(fmi2Component c, fmi2Boolean loggingOn, size_t, const fmi2String[]) {
    asInstance(c)->loggingOn = loggingOn != fmi2False;
    return fmi2OK;
}

fmi2Component fmi2Instantiate(fmi2String instanceName, fmi2Type fmuType, fmi2String fmuGUID,
                              fmi2String, const fmi2CallbackFunctions* functions, fmi2Boolean,
                              fmi2Boolean loggingOn) {
    const char* name = instanceName != nullptr ? instanceName : "";
    if (instanceName == nullptr || instanceName[0] == '\0') {
        logRefusedInstantiation(functions, name, "logStatusError",
                                "fmi2Instantiate: the instance needs a name");
        return nullptr;
    }
    if (fmuType != fmi2CoSimulation) {
        logRefusedInstantiation(functions, name, "logStatusError",
                                "fmi2Instantiate: Tervalo is a co-simulation unit only; "
                                "model exchange is not provided");
        return nullptr;
    }
    if (fmuGUID == nullptr || std::string_view(fmuGUID) != guid) {
        logRefusedInstantiation(functions, name, "logStatusError",
                                "fmi2Instantiate: guid %s does not match the unit's %s: the model "
                                "description comes from another build of the interface",
                                fmuGUID != nullptr ? fmuGUID : "(null)", guidText.data());
        return nullptr;
    }
    Instance* instance = new (std::nothrow) Instance;
    if (instance == nullptr) {
        logRefusedInstantiation(functions, name, "logStatusError",
                                "fmi2Instantiate: out of memory");
        return nullptr;
    }
    instance->name = name;
    if (functions != nullptr) {
        instance->callbacks = *functions;
    }
    instance->loggingOn = loggingOn != fmi2False;
    startRun(*instance);
    return instance;
}

void fmi2FreeInstance(fmi2Component c) { delete asInstance(c); }

fmi2Status fmi2SetupExperiment(fmi2Component c, fmi2Boolean, fmi2Real, fmi2Real startTime,
                               fmi2Boolean, fmi2Real) {
    Instance& instance = *asInstance(c);
    if (!inMode(instance, "fmi2SetupExperiment", {Mode::instantiated})) {
        return fmi2Error;
    }
    if (!std::isfinite(startTime)) {
        return refuse(instance, "fmi2SetupExperiment: start time %g s is not finite", startTime);
    }
    instance.startTime = startTime;
    return fmi2OK;
}

fmi2Status fmi2EnterInitializationMode(fmi2Component c) {
    Instance& instance = *asInstance(c);
    if (!inMode(instance, "fmi2EnterInitializationMode", {Mode::instantiated})) {
        return fmi2Error;
    }
    instance.mode = Mode::initialization;
    return fmi2OK;
}

fmi2Status fmi2ExitInitializationMode(fmi2Component c) {
    Instance& instance = *asInstance(c);
    if (!inMode(instance, "fmi2ExitInitializationMode", {Mode::initialization})) {
        return fmi2Error;
    }
    startRun(instance);
    instance.mode = Mode::stepping;
    return fmi2OK;
}

fmi2Status fmi2Terminate(fmi2Component c) {
    Instance& instance = *asInstance(c);
    if (!inMode(instance, "fmi2Terminate", {Mode::stepping})) {
        return fmi2Error;
    }
    instance.model.model.terminate();
    instance.mode = Mode::terminated;
    return fmi2OK;
}

fmi2Status fmi2Reset(fmi2Component c) {
    Instance& instance = *asInstance(c);
    instance.model.parameters = defaultParameters();
    instance.inputs = ExternalInputs{};
    instance.startTime = 0.0;
    startRun(instance);
    instance.mode = Mode::instantiated;
    return fmi2OK;
}

fmi2Status fmi2GetReal(fmi2Component c, const fmi2ValueReference vr[], size_t nvr,
                       fmi2Real value[]) {
    Instance& instance = *asInstance(c);
    if (!inMode(instance, "fmi2GetReal", {Mode::initialization, Mode::stepping, Mode::terminated})) {
        return fmi2Error;
    }
    for (size_t i = 0; i < nvr; ++i) {
        if (findVariable(vr[i]) == nullptr) {
            return refuse(instance, "fmi2GetReal: value reference %u is unknown", vr[i]);
        }
    }
    for (size_t i = 0; i < nvr; ++i) {
        value[i] = field(instance, *findVariable(vr[i]));
    }
    return fmi2OK;
}

fmi2Status fmi2SetReal(fmi2Component c, const fmi2ValueReference vr[], size_t nvr,
                       const fmi2Real value[]) {
    Instance& instance = *asInstance(c);
    if (!inMode(instance, "fmi2SetReal", {Mode::instantiated, Mode::initialization, Mode::stepping})) {
        return fmi2Error;
    }
    // Every value is checked before any is set: a refused call sets nothing.
    for (size_t i = 0; i < nvr; ++i) {
        const Variable* v = findVariable(vr[i]);
        if (v == nullptr) {
            return refuse(instance, "fmi2SetReal: value reference %u is unknown", vr[i]);
        }
        if (v->causality == Causality::output) {
            return refuse(instance, "fmi2SetReal: %s (value reference %u) is an output and cannot be set",
                          std::string(v->name).c_str(), vr[i]);
        }
        // A NaN or infinite weather or load value would reach every meter
        // unannounced; the host is told at which step and for which input.
        if (v->causality == Causality::input && !std::isfinite(value[i])) {
            const char* text = std::isnan(value[i]) ? "NaN" : value[i] > 0.0 ? "+infinity" : "-infinity";
            return refuse(instance,
                          "fmi2SetReal: input %s is %s before step %lld (t = %.17g s); the unit "
                          "takes finite inputs only, the inputs keep their values",
                          std::string(v->name).c_str(), text,
                          static_cast<long long>(instance.stepsTaken), instance.time());
        }
    }
    for (size_t i = 0; i < nvr; ++i) {
        field(instance, *findVariable(vr[i])) = value[i];
    }
    return fmi2OK;
}

fmi2Status fmi2GetInteger(fmi2Component c, const fmi2ValueReference vr[], size_t nvr, fmi2Integer[]) {
    return noVariablesOfType(c, "fmi2GetInteger", "Integer", vr, nvr);
}

fmi2Status fmi2GetBoolean(fmi2Component c, const fmi2ValueReference vr[], size_t nvr, fmi2Boolean[]) {
    return noVariablesOfType(c, "fmi2GetBoolean", "Boolean", vr, nvr);
}

fmi2Status fmi2GetString(fmi2Component c, const fmi2ValueReference vr[], size_t nvr, fmi2String[]) {
    return noVariablesOfType(c, "fmi2GetString", "String", vr, nvr);
}

fmi2Status fmi2SetInteger(fmi2Component c, const fmi2ValueReference vr[], size_t nvr,
                          const fmi2Integer[]) {
    return noVariablesOfType(c, "fmi2SetInteger", "Integer", vr, nvr);
}

fmi2Status fmi2SetBoolean(fmi2Component c, const fmi2ValueReference vr[], size_t nvr,
                          const fmi2Boolean[]) {
    return noVariablesOfType(c, "fmi2SetBoolean", "Boolean", vr, nvr);
}

fmi2Status fmi2SetString(fmi2Component c, const fmi2ValueReference vr[], size_t nvr,
                         const fmi2String[]) {
    return noVariablesOfType(c, "fmi2SetString", "String", vr, nvr);
}

fmi2Status fmi2GetFMUstate(fmi2Component c, fmi2FMUstate* FMUstate) {
    Instance& instance = *asInstance(c);
    if (FMUstate == nullptr) {
        return refuse(instance, "fmi2GetFMUstate: no place for the state");
    }
    Snapshot* snapshot = static_cast<Snapshot*>(*FMUstate);
    if (snapshot == nullptr) {
        snapshot = new (std::nothrow) Snapshot;
        if (snapshot == nullptr) {
            return refuse(instance, "fmi2GetFMUstate: out of memory");
        }
    }
    capture(instance, *snapshot);
    *FMUstate = snapshot;
    return fmi2OK;
}

fmi2Status fmi2SetFMUstate(fmi2Component c, fmi2FMUstate FMUstate) {
    Instance& instance = *asInstance(c);
    if (FMUstate == nullptr) {
        return refuse(instance, "fmi2SetFMUstate: no state given");
    }
    restore(instance, *static_cast<const Snapshot*>(FMUstate));
    return fmi2OK;
}

fmi2Status fmi2FreeFMUstate(fmi2Component, fmi2FMUstate* FMUstate) {
    if (FMUstate != nullptr) {
        delete static_cast<Snapshot*>(*FMUstate);
        *FMUstate = nullptr;
    }
    return fmi2OK;
}

fmi2Status fmi2SerializedFMUstateSize(fmi2Component c, fmi2FMUstate FMUstate, size_t* size) {
    if (FMUstate == nullptr || size == nullptr) {
        return refuse(*asInstance(c), "fmi2SerializedFMUstateSize: no state given");
    }
    *size = serialSize;
    return fmi2OK;
}

fmi2Status fmi2SerializeFMUstate(fmi2Component c, fmi2FMUstate FMUstate, fmi2Byte serializedState[],
                                 size_t size) {
    Instance& instance = *asInstance(c);
    if (FMUstate == nullptr) {
        return refuse(instance, "fmi2SerializeFMUstate: no state given");
    }
    if (size < serialSize) {
        return refuse(instance, "fmi2SerializeFMUstate: %zu bytes given, the state takes %zu",
                      size, serialSize);
    }
    SerialHeader header{};
    std::memcpy(header.tag, serialTag, sizeof header.tag);
    header.interface = interfaceHash(fnvOffsetBasis);
    header.snapshotSize = sizeof(Snapshot);
    std::memcpy(serializedState, &header, sizeof header);
    std::memcpy(serializedState + sizeof header, FMUstate, sizeof(Snapshot));
    return fmi2OK;
}

fmi2Status fmi2DeSerializeFMUstate(fmi2Component c, const fmi2Byte serializedState[], size_t size,
                                   fmi2FMUstate* FMUstate) {
    Instance& instance = *asInstance(c);
    if (serializedState == nullptr || FMUstate == nullptr) {
        return refuse(instance, "fmi2DeSerializeFMUstate: no state given");
    }
    SerialHeader header{};
    if (size == serialSize) {
        std::memcpy(&header, serializedState, sizeof header);
    }
    if (size != serialSize || std::memcmp(header.tag, serialTag, sizeof header.tag) != 0 ||
        header.snapshotSize != sizeof(Snapshot)) {
        return refuse(instance,
                      "fmi2DeSerializeFMUstate: %zu bytes that are not a state serialised by "
                      "this unit on this platform (%zu bytes)",
                      size, serialSize);
    }
    if (header.interface != interfaceHash(fnvOffsetBasis)) {
        return refuse(instance, "fmi2DeSerializeFMUstate: the state comes from another interface");
    }
    Mode mode;
    std::memcpy(&mode, serializedState + sizeof header + offsetof(Snapshot, mode), sizeof mode);
    if (static_cast<std::uint32_t>(mode) > static_cast<std::uint32_t>(Mode::terminated)) {
        return refuse(instance, "fmi2DeSerializeFMUstate: the state names no mode of the unit");
    }
    Snapshot* target = static_cast<Snapshot*>(*FMUstate);
    if (target == nullptr) {
        target = new (std::nothrow) Snapshot;
        if (target == nullptr) {
            return refuse(instance, "fmi2DeSerializeFMUstate: out of memory");
        }
    }
    // Byte for byte, so that the state serialises again to the same bytes.
    std::memcpy(static_cast<void*>(target), serializedState + sizeof header, sizeof(Snapshot));
    *FMUstate = target;
    return fmi2OK;
}

fmi2Status fmi2GetDirectionalDerivative(fmi2Component c, const fmi2ValueReference[], size_t,
                                        const fmi2ValueReference[], size_t, const fmi2Real[],
                                        fmi2Real[]) {
    return refuse(*asInstance(c), "fmi2GetDirectionalDerivative: the unit provides no derivatives");
}

fmi2Status fmi2SetRealInputDerivatives(fmi2Component c, const fmi2ValueReference[], size_t,
                                       const fmi2Integer[], const fmi2Real[]) {
    return refuse(*asInstance(c),
                  "fmi2SetRealInputDerivatives: the unit holds its inputs over a step and does "
                  "not interpolate them");
}

fmi2Status fmi2GetRealOutputDerivatives(fmi2Component c, const fmi2ValueReference[], size_t,
                                        const fmi2Integer[], fmi2Real[]) {
    return refuse(*asInstance(c), "fmi2GetRealOutputDerivatives: the unit provides no derivatives");
}

fmi2Status fmi2DoStep(fmi2Component c, fmi2Real currentCommunicationPoint,
                      fmi2Real communicationStepSize, fmi2Boolean) {
    Instance& instance = *asInstance(c);
    if (!inMode(instance, "fmi2DoStep", {Mode::stepping})) {
        return fmi2Error;
    }
    const double h = communicationStepSize;
    if (!(h > 0.0) || h > modelStepSeconds * maxStepsPerCall) {
        return refuse(instance,
                      "fmi2DoStep: a communication step of %.17g s; the step must be a positive "
                      "whole multiple of the model step of 60 s",
                      h);
    }
    const double steps = std::round(h / modelStepSeconds);
    if (steps < 1.0 || std::fabs(h - modelStepSeconds * steps) > timeTolerance) {
        return refuse(instance,
                      "fmi2DoStep: a communication step of %.17g s is not a whole multiple of "
                      "the model step of 60 s",
                      h);
    }
    if (!(std::fabs(currentCommunicationPoint - instance.time()) <= timeTolerance)) {
        return refuse(instance,
                      "fmi2DoStep: communication point %.17g s; the instance is at %.17g s",
                      currentCommunicationPoint, instance.time());
    }
    const auto count = static_cast<std::int64_t>(steps);
    for (std::int64_t i = 0; i < count; ++i) {
        instance.model.inputs = instance.inputs;
        instance.model.model.step();
        ++instance.stepsTaken;
    }
    return fmi2OK;
}

fmi2Status fmi2CancelStep(fmi2Component c) {
    return refuse(*asInstance(c), "fmi2CancelStep: steps run to their end before fmi2DoStep returns");
}

fmi2Status fmi2GetStatus(fmi2Component c, const fmi2StatusKind, fmi2Status*) {
    return refuse(*asInstance(c), "fmi2GetStatus: steps never run asynchronously, no status is pending");
}

fmi2Status fmi2GetRealStatus(fmi2Component c, const fmi2StatusKind s, fmi2Real* value) {
    Instance& instance = *asInstance(c);
    if (s != fmi2LastSuccessfulTime || value == nullptr) {
        return refuse(instance, "fmi2GetRealStatus: only the last successful time is available");
    }
    *value = instance.time();
    return fmi2OK;
}

fmi2Status fmi2GetIntegerStatus(fmi2Component c, const fmi2StatusKind, fmi2Integer*) {
    return refuse(*asInstance(c), "fmi2GetIntegerStatus: no integer status is available");
}

fmi2Status fmi2GetBooleanStatus(fmi2Component c, const fmi2StatusKind s, fmi2Boolean* value) {
    Instance& instance = *asInstance(c);
    if (s != fmi2Terminated || value == nullptr) {
        return refuse(instance, "fmi2GetBooleanStatus: only the terminated status is available");
    }
    *value = fmi2False;  // the model never asks to end the simulation
    return fmi2OK;
}

fmi2Status fmi2GetStringStatus(fmi2Component c, const fmi2StatusKind, fmi2String*) {
    return refuse(*asInstance(c), "fmi2GetStringStatus: no string status is available");
}

}  // extern "C"
