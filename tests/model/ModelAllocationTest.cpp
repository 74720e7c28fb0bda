// Stepping allocates nothing: every array of the model has a fixed size and
// every record lives in the model or on the stack.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "model/Model.h"
#include "support/Scenario.h"

namespace {
std::atomic<bool> countingAllocations{false};
std::atomic<long> allocationCount{0};
}  // namespace

void* operator new(std::size_t size) {
    if (countingAllocations.load()) {
        allocationCount.fetch_add(1);
    }
    if (void* memory = std::malloc(size == 0 ? 1 : size)) {
        return memory;
    }
    throw std::bad_alloc();
}

void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }

namespace tervalo {
namespace {

TEST(ModelAllocation, InitializeAndStepAllocateNothing) {
    ModelInstance instance;
    countingAllocations = true;
    instance.model.initialize();
    for (long step = 0; step < 2 * testing::stepsPerDay; ++step) {
        instance.inputs = testing::scenarioInputs(step);
        if (step == testing::stepsPerDay) {
            // A two-zone tank with a hydronic backup exercises the other paths.
            instance.parameters.backupCoilHeightFraction2 = 0.3;
            instance.parameters.backupCoilTransferCoefficient2 = 300.0;
            instance.parameters.hydronicBackupShare2 = 0.5;
        }
        instance.model.step();
    }
    instance.model.terminate();
    countingAllocations = false;
    EXPECT_EQ(allocationCount.load(), 0);
    EXPECT_GT(instance.model.state().energyMeters[Channel::tankSolarEnergyTotal], 0.0);
}

}  // namespace
}  // namespace tervalo
