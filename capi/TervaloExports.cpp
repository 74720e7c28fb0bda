// The C interface: the eight exported names over one static model. Loading
// the library runs no code: every record is constant-initialised, the
// parameters at their defaults.
#include "model/Model.h"
#include "model/ParameterTable.h"
#include "model/Tervalo.h"

extern "C" {
constinit Parameters Tervalo_P = tervalo::defaultParameters();
constinit ExternalInputs Tervalo_U = {};
constinit ExternalOutputs Tervalo_Y = {};
constinit ModelRecord Tervalo_M_ = {nullptr};
ModelRecord* const Tervalo_M = &Tervalo_M_;
}

namespace {
constinit tervalo::Model staticModel(Tervalo_P, Tervalo_U, Tervalo_Y, Tervalo_M_);
}  // namespace

extern "C" {

void Tervalo_initialize(void) { staticModel.initialize(); }

void Tervalo_step(void) { staticModel.step(); }

void Tervalo_terminate(void) { staticModel.terminate(); }

}  // extern "C"
