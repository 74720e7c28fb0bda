# The layers of the source tree and the folders each one may include from.
# A library per folder; tervalo_add_layer_library() links it to the libraries
# of the folders below, and every build first runs cmake/CheckLayers.cmake
# over the #include lines of all folders, so that an include that points up
# (hydraulics including solar, model including runner) stops the build.

set(TERVALO_LAYERS core solar hydraulics storage model capi fmu text weather loads runner report cli python)
set(TERVALO_LAYER_core_MAY_INCLUDE "")
set(TERVALO_LAYER_solar_MAY_INCLUDE core)
set(TERVALO_LAYER_hydraulics_MAY_INCLUDE core)
set(TERVALO_LAYER_storage_MAY_INCLUDE core)
set(TERVALO_LAYER_model_MAY_INCLUDE core solar hydraulics storage)
set(TERVALO_LAYER_capi_MAY_INCLUDE core solar hydraulics storage model)
set(TERVALO_LAYER_fmu_MAY_INCLUDE core solar hydraulics storage model)
set(TERVALO_LAYER_text_MAY_INCLUDE "")
set(TERVALO_LAYER_weather_MAY_INCLUDE core text)
set(TERVALO_LAYER_loads_MAY_INCLUDE core text)
set(TERVALO_LAYER_runner_MAY_INCLUDE core solar hydraulics storage model text weather loads)
set(TERVALO_LAYER_report_MAY_INCLUDE core solar hydraulics storage model text weather loads runner)
set(TERVALO_LAYER_cli_MAY_INCLUDE core solar hydraulics storage model text weather loads runner report)
# The Python package's extension module: a host like cli/, beside it.
set(TERVALO_LAYER_python_MAY_INCLUDE core solar hydraulics storage model text weather loads runner report)

# System and third-party headers a layer may not include: below cli/ nothing
# parses arguments, handles signals or writes to a terminal, so that a Python
# module or an FMU can link any library of the tree.
set(TERVALO_HOST_ONLY_HEADERS CLI/ csignal signal.h iostream)
foreach(layer IN LISTS TERVALO_LAYERS)
    if(NOT layer STREQUAL "cli")
        set(TERVALO_LAYER_${layer}_MAY_NOT_USE ${TERVALO_HOST_ONLY_HEADERS})
    endif()
endforeach()

# The rules as -D arguments of the check script.
set(TERVALO_LAYER_RULES "")
foreach(layer IN LISTS TERVALO_LAYERS)
    list(JOIN TERVALO_LAYER_${layer}_MAY_INCLUDE "," allowed)
    list(JOIN TERVALO_LAYER_${layer}_MAY_NOT_USE "," forbidden)
    list(APPEND TERVALO_LAYER_RULES "${layer}:${allowed}:${forbidden}")
endforeach()
list(JOIN TERVALO_LAYER_RULES ";" TERVALO_LAYER_RULES_TEXT)

set(TERVALO_LAYER_CHECK_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/CheckLayers.cmake)
set(TERVALO_LAYER_STAMP ${CMAKE_BINARY_DIR}/layers.checked)
file(GLOB_RECURSE TERVALO_LAYER_SOURCES CONFIGURE_DEPENDS
    LIST_DIRECTORIES false
    ${PROJECT_SOURCE_DIR}/core/*.[ch] ${PROJECT_SOURCE_DIR}/core/*.[ch]pp
    ${PROJECT_SOURCE_DIR}/solar/*.[ch] ${PROJECT_SOURCE_DIR}/solar/*.[ch]pp
    ${PROJECT_SOURCE_DIR}/hydraulics/*.[ch] ${PROJECT_SOURCE_DIR}/hydraulics/*.[ch]pp
    ${PROJECT_SOURCE_DIR}/storage/*.[ch] ${PROJECT_SOURCE_DIR}/storage/*.[ch]pp
    ${PROJECT_SOURCE_DIR}/model/*.[ch] ${PROJECT_SOURCE_DIR}/model/*.[ch]pp
    ${PROJECT_SOURCE_DIR}/capi/*.[ch] ${PROJECT_SOURCE_DIR}/capi/*.[ch]pp
    ${PROJECT_SOURCE_DIR}/fmu/*.[ch] ${PROJECT_SOURCE_DIR}/fmu/*.[ch]pp
    ${PROJECT_SOURCE_DIR}/text/*.[ch] ${PROJECT_SOURCE_DIR}/text/*.[ch]pp
    ${PROJECT_SOURCE_DIR}/weather/*.[ch] ${PROJECT_SOURCE_DIR}/weather/*.[ch]pp
    ${PROJECT_SOURCE_DIR}/loads/*.[ch] ${PROJECT_SOURCE_DIR}/loads/*.[ch]pp
    ${PROJECT_SOURCE_DIR}/runner/*.[ch] ${PROJECT_SOURCE_DIR}/runner/*.[ch]pp
    ${PROJECT_SOURCE_DIR}/report/*.[ch] ${PROJECT_SOURCE_DIR}/report/*.[ch]pp
    ${PROJECT_SOURCE_DIR}/cli/*.[ch] ${PROJECT_SOURCE_DIR}/cli/*.[ch]pp
    ${PROJECT_SOURCE_DIR}/python/*.[ch] ${PROJECT_SOURCE_DIR}/python/*.[ch]pp)

add_custom_command(
    OUTPUT ${TERVALO_LAYER_STAMP}
    COMMAND ${CMAKE_COMMAND}
        -DROOT=${PROJECT_SOURCE_DIR}
        "-DRULES=${TERVALO_LAYER_RULES_TEXT}"
        -DSTAMP=${TERVALO_LAYER_STAMP}
        -P ${TERVALO_LAYER_CHECK_SCRIPT}
    DEPENDS ${TERVALO_LAYER_SOURCES} ${TERVALO_LAYER_CHECK_SCRIPT} ${CMAKE_CURRENT_LIST_FILE}
    COMMENT "Checking that every include points down the layers"
    VERBATIM)
add_custom_target(tervaloLayerCheck DEPENDS ${TERVALO_LAYER_STAMP})

# A static library of the folder `layer`, from `sources`, linked to the
# libraries named after LINKS.
function(tervalo_add_layer_library target)
    cmake_parse_arguments(PARSE_ARGV 1 ARG "" "" "SOURCES;LINKS")
    add_library(${target} STATIC ${ARG_SOURCES})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${target} PUBLIC ${ARG_LINKS})
    add_dependencies(${target} tervaloLayerCheck)
    set_target_properties(${target} PROPERTIES ARCHIVE_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})
endfunction()
