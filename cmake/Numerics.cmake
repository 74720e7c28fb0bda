# Floating point that gives the same bits on every conforming platform:
# IEEE 754 doubles, no contraction of a * b + c into a fused multiply-add,
# nothing that reassociates, and SSE2 rather than x87 on 32-bit x86.
add_compile_options(-ffp-contract=off -fno-fast-math)
# Lanes of four doubles (core/Lanes.h) cross no library's interface, so the
# note that their calling convention differs with AVX concerns nothing here.
add_compile_options(-Wno-psabi)
add_link_options(-Wno-psabi)
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(i.86|x86)$")
    add_compile_options(-msse2 -mfpmath=sse)
endif()

# Options of the model's own code: strict language, no extensions, warnings.
function(tervalo_model_numerics target)
    target_compile_options(${target} PRIVATE
        -Wall -Wextra -Wpedantic)
endfunction()

# A library of the model (core to capi): hidden symbols, so that only the C
# interface leaves the shared library, and the records declared for export.
# No automatic vectorisation: the step's loops run over four nodes or four
# dwelling types, where packing pairs of doubles costs more shuffles and
# stores than it saves (the model year was about 6 % faster without it,
# measured side by side). Packed or not, each operation rounds the same, so
# no result changes.
function(tervalo_model_library target)
    tervalo_model_numerics(${target})
    target_compile_options(${target} PRIVATE -fno-tree-vectorize)
    target_compile_definitions(${target} PUBLIC TERVALO_BUILDING_LIBRARY)
    set_target_properties(${target} PROPERTIES
        CXX_VISIBILITY_PRESET hidden
        VISIBILITY_INLINES_HIDDEN ON)
endfunction()
