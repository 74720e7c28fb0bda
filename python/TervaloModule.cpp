// tervalo._tervalo: the model for Python. One Model object owns a
// tervalo::ModelInstance; the package's pure-Python layer (tervalo/model.py)
// gives it names, mappings and messages. Runs of the runner are in
// TervaloRun.cpp.
//
// Every entry point checks its arguments and throws a Python exception; no
// C++ exception leaves a function without pybind11 turning it into one.
// run() steps without the GIL, so Python threads run their models side by
// side, and takes it back every checkEvery steps to look for a Ctrl-C.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#if defined(__x86_64__)
#include <emmintrin.h>
#endif

#include "model/MeterChannels.h"
#include "model/InputTable.h"
#include "model/Model.h"
#include "model/ParameterTable.h"

namespace py = pybind11;

namespace tervalo::python {
namespace {

// Steps between two looks for a pending signal: often enough that a Ctrl-C
// stops a year within a twentieth of a second, rarely enough to cost nothing.
constexpr long defaultCheckEvery = 65536;

using InputValues = std::array<double, inputCount>;

std::string nonFiniteName(double value) {
    return std::isnan(value) ? "nan" : (value > 0 ? "inf" : "-inf");
}

// The message for a non-finite input; `step` counts from 1 at initialize.
std::string nonFiniteMessage(long step, std::size_t input, double value) {
    return "step " + std::to_string(step) + ": input '" + std::string(inputTable[input].name) +
           "' is " + nonFiniteName(value) + "; the model takes finite inputs only";
}

// The index of the first NaN or infinity among `count` values, or `count`.
// Blocks are searched only once a test of all their exponents finds one,
// which keeps the common pass over a finite year short.
std::size_t firstNonFinite(const double* values, std::size_t count) {
    constexpr std::uint64_t exponentBits = 0x7ff0000000000000;  // all set: an infinity or a NaN
    constexpr std::size_t block = 1024;
    for (std::size_t start = 0; start < count; start += block) {
        const std::size_t end = std::min(count, start + block);
        bool found = false;
        for (std::size_t i = start; i < end; ++i) {
            found |= (std::bit_cast<std::uint64_t>(values[i]) & exponentBits) == exponentBits;
        }
        if (found) {
            for (std::size_t i = start; i < end; ++i) {
                if (!std::isfinite(values[i])) {
                    return i;
                }
            }
        }
    }
    return count;
}

// True when every field of the table sits at its position in the record,
// so that a row of values and the record are the same bytes.
template <typename Record, typename Info, std::size_t count>
bool inTableOrder(const Info (&table)[count]) {
    static_assert(sizeof(Record) == count * sizeof(double));
    Record record{};
    for (std::size_t i = 0; i < count; ++i) {
        if (&(record.*table[i].field) != reinterpret_cast<double*>(&record) + i) {
            return false;
        }
    }
    return true;
}

// Writes one row of meters. A year of rows is far larger than the caches:
// on x86-64 the row goes straight to memory, so that it neither reads the
// destination first nor drives the model's own data out of the cache.
inline void storeMeters(double* row, const ExternalOutputs& outputs) {
#if defined(__x86_64__)
    const auto* from = reinterpret_cast<const long long*>(&outputs);
    auto* to = reinterpret_cast<long long*>(row);
    for (std::size_t channel = 0; channel < meterCount; ++channel) {
        _mm_stream_si64(to + channel, from[channel]);
    }
#else
    std::memcpy(row, &outputs, sizeof(ExternalOutputs));
#endif
}

// Orders the streamed rows before anyone else reads them.
inline void finishStores() {
#if defined(__x86_64__)
    _mm_sfence();
#endif
}

// Holds a model against a second caller while one call works on it.
class BusyGuard {
public:
    explicit BusyGuard(std::atomic<bool>& busy) : busy_(busy) {
        if (busy_.exchange(true)) {
            throw std::runtime_error("this model is running in another thread");
        }
    }
    BusyGuard(const BusyGuard&) = delete;
    BusyGuard& operator=(const BusyGuard&) = delete;
    ~BusyGuard() { busy_.store(false); }

private:
    std::atomic<bool>& busy_;
};

class PythonModel {
public:
    PythonModel() : instance_(std::make_unique<ModelInstance>()) { instance_->model.initialize(); }

    void initialize() {
        const BusyGuard guard(busy_);
        instance_->model.initialize();
        steps_.store(0);
    }

    long steps() const { return steps_.load(std::memory_order_relaxed); }

    double parameter(std::size_t index) const {
        checkParameterIndex(index);
        return instance_->parameters.*parameterTable[index].field;
    }

    void setParameter(std::size_t index, double value) {
        checkParameterIndex(index);
        const BusyGuard guard(busy_);
        instance_->parameters.*parameterTable[index].field = value;
    }

    py::array_t<double> meters() {
        const BusyGuard guard(busy_);
        py::array_t<double> values(static_cast<py::ssize_t>(meterCount));
        double* out = values.mutable_data();
        for (std::size_t channel = 0; channel < meterCount; ++channel) {
            out[channel] = instance_->outputs.*outputChannelTable[channel].field;
        }
        return values;
    }

    void step(const InputValues& inputs) {
        const BusyGuard guard(busy_);
        const long step = steps_.load() + 1;
        for (std::size_t input = 0; input < inputCount; ++input) {
            if (!std::isfinite(inputs[input])) {
                throw py::value_error(nonFiniteMessage(step, input, inputs[input]));
            }
        }
        for (std::size_t input = 0; input < inputCount; ++input) {
            instance_->inputs.*inputTable[input].field = inputs[input];
        }
        instance_->model.step();
        steps_.store(step);
    }

    // The meters after each of the steps whose inputs are the rows of
    // `inputs`. A non-finite input anywhere refuses the whole run before a
    // step is taken, so the model is left as it was.
    // `out`, when given, is an (n, 33) C-ordered float64 array that receives
    // the meters in place of a new one.
    py::array_t<double> run(const py::array_t<double, py::array::c_style>& inputs, long checkEvery,
                            const py::object& out) {
        if (inputs.ndim() != 2 || inputs.shape(1) != static_cast<py::ssize_t>(inputCount)) {
            throw py::value_error("inputs must be an array of shape (n, " + std::to_string(inputCount) +
                                  "), one column per input");
        }
        if (checkEvery < 1) {
            throw py::value_error("check_every must be at least 1");
        }
        const BusyGuard guard(busy_);
        const py::ssize_t rows = inputs.shape(0);
        const double* in = inputs.data();
        const long first = steps_.load() + 1;
        const std::size_t values = static_cast<std::size_t>(rows) * inputCount;
        if (const std::size_t bad = firstNonFinite(in, values); bad < values) {
            const long row = static_cast<long>(bad / inputCount);
            throw py::value_error(nonFiniteMessage(first + row, bad % inputCount, in[bad]) + " (row " +
                                  std::to_string(row) + " of the inputs)");
        }

        py::array_t<double> meters;
        if (!out.is_none()) {
            // Checked, never converted: a converted copy would take the meters away.
            using Meters = py::array_t<double, py::array::c_style>;
            if (!py::isinstance<Meters>(out) ||
                py::reinterpret_borrow<py::array>(out).ndim() != 2 ||
                py::reinterpret_borrow<py::array>(out).shape(0) != rows ||
                py::reinterpret_borrow<py::array>(out).shape(1) != static_cast<py::ssize_t>(meterCount) ||
                !py::reinterpret_borrow<py::array>(out).writeable()) {
                throw py::value_error("out must be a writable C-ordered float64 array of shape (" +
                                      std::to_string(rows) + ", " + std::to_string(meterCount) + ")");
            }
            meters = py::reinterpret_borrow<Meters>(out);
        } else {
            meters = py::array_t<double>({rows, static_cast<py::ssize_t>(meterCount)});
        }
        double* results = meters.mutable_data();
        ModelInstance& instance = *instance_;
        bool interrupted = false;
        {
            py::gil_scoped_release release;
            py::ssize_t row = 0;
            while (row < rows) {
                const py::ssize_t end = std::min(rows, row + static_cast<py::ssize_t>(checkEvery));
                for (; row < end; ++row) {
                    // The records hold their fields in table order (checked on import).
                    std::memcpy(&instance.inputs, in + row * static_cast<py::ssize_t>(inputCount),
                                sizeof(ExternalInputs));
                    instance.model.step();
                    storeMeters(results + row * static_cast<py::ssize_t>(meterCount), instance.outputs);
                }
                finishStores();
                steps_.store(first - 1 + static_cast<long>(row), std::memory_order_relaxed);
                if (row < rows) {
                    py::gil_scoped_acquire acquire;
                    if (PyErr_CheckSignals() != 0) {
                        interrupted = true;
                        break;
                    }
                }
            }
        }
        if (interrupted) {
            throw py::error_already_set();
        }
        return meters;
    }

private:
    static void checkParameterIndex(std::size_t index) {
        if (index >= parameterCount) {
            throw py::index_error("no parameter " + std::to_string(index));
        }
    }

    std::unique_ptr<ModelInstance> instance_;  // the records and the model
    std::atomic<long> steps_{0};               // steps taken since initialize
    std::atomic<bool> busy_{false};            // set while a call works on the records
};

using ParameterRow = std::tuple<std::string, std::string, double, std::string>;
using QuantityRow = std::tuple<std::string, std::string, std::string>;

std::vector<ParameterRow> parameterRows() {
    std::vector<ParameterRow> rows;
    for (const ParameterInfo& info : parameterTable) {
        rows.emplace_back(info.name, info.unit, info.defaultValue, info.meaning);
    }
    return rows;
}

std::vector<QuantityRow> inputRows() {
    std::vector<QuantityRow> rows;
    for (const InputInfo& info : inputTable) {
        rows.emplace_back(info.name, info.unit, info.meaning);
    }
    return rows;
}

std::vector<QuantityRow> meterRows() {
    std::vector<QuantityRow> rows;
    for (const OutputChannelInfo& info : outputChannelTable) {
        rows.emplace_back(info.name, info.unit, info.meaning);
    }
    return rows;
}

}  // namespace

void defineRuns(py::module_& module);  // TervaloRun.cpp

}  // namespace tervalo::python

PYBIND11_MODULE(_tervalo, module) {
    using tervalo::python::PythonModel;
    if (!tervalo::python::inTableOrder<ExternalInputs>(tervalo::inputTable) ||
        !tervalo::python::inTableOrder<ExternalOutputs>(tervalo::outputChannelTable)) {
        throw std::runtime_error("the input and output records are not in the order of their tables");
    }
    module.doc() = "The Tervalo model in C++; use the package tervalo rather than this module.";

    module.attr("parameter_table") = tervalo::python::parameterRows();
    module.attr("input_table") = tervalo::python::inputRows();
    module.attr("meter_table") = tervalo::python::meterRows();
    module.attr("default_check_every") = tervalo::python::defaultCheckEvery;

    py::class_<PythonModel>(module, "Model")
        .def(py::init<>())
        .def("initialize", &PythonModel::initialize)
        .def_property_readonly("steps", &PythonModel::steps)
        .def("parameter", &PythonModel::parameter, py::arg("index"))
        .def("set_parameter", &PythonModel::setParameter, py::arg("index"), py::arg("value"))
        .def("meters", &PythonModel::meters)
        .def("step", &PythonModel::step, py::arg("inputs"))
        .def("run", &PythonModel::run, py::arg("inputs"),
             py::arg("check_every") = tervalo::python::defaultCheckEvery, py::arg("out") = py::none());

    tervalo::python::defineRuns(module);
}
