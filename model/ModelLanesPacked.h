// The packed form of ModelLanes: the four models' state in lanes and the
// step over it, built for processors with 256-bit registers (AVX2), where a
// lane operation is one instruction. Only plain records and references
// cross between it and the rest of the model, never a lane value, so that
// the two may be built for different instruction sets.
#pragma once

#include <array>
#include <cstddef>

#include "model/EnergyMeters.h"
#include "model/ModelLanes.h"
#include "model/Tervalo.h"

namespace tervalo {

struct PackedModels;

PackedModels* createPackedModels();
void destroyPackedModels(PackedModels* packed);

// Model::initialize of every lane, with each lane's parameters.
void initializePackedModels(PackedModels& packed, const std::array<Parameters, modelLaneCount>& parameters);

// Takes the lanes' parameters in force from the next step on.
void packParameters(PackedModels& packed, const std::array<Parameters, modelLaneCount>& parameters);

// Model::step of every lane over its inputs.
void stepPackedModels(PackedModels& packed, const std::array<ExternalInputs, modelLaneCount>& inputs);

void packedMeters(const PackedModels& packed, std::size_t lane, MeterArray& meters);
void packedPlantReadings(const PackedModels& packed, std::size_t lane, LanePlantReadings& readings);

// Whether this processor steps the packed form: it has AVX2, and the build
// is for x86-64.
bool packedModelsSupported();

}  // namespace tervalo
