# Floating point that gives the same bits on every conforming platform:
# IEEE 754 doubles, no contraction of a * b + c into a fused multiply-add,
# nothing that reassociates, and SSE2 rather than x87 on 32-bit x86.
add_compile_options(-ffp-contract=off -fno-fast-math)
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(i.86|x86)$")
    add_compile_options(-msse2 -mfpmath=sse)
endif()

# Options of the model's own code: strict language, no extensions, warnings.
function(tervalo_model_numerics target)
    target_compile_options(${target} PRIVATE
        -Wall -Wextra -Wpedantic)
endfunction()
