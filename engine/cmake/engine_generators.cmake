# Build steps that the native and the wasm build of the engine share: the Unicode case tables
# generated from Debian's unicode-data, and the export glue generated from the export table.
find_program(TERVALO_NODE node REQUIRED)

set(TERVALO_UNICODE_DIR /usr/share/unicode CACHE PATH "Unicode Character Database (Debian's unicode-data)")
set(tervalo_engine_root ${CMAKE_CURRENT_LIST_DIR}/..)

# Sets VAR to the generated source holding the case mapping tables.
function(tervalo_unicode_case_tables var)
  set(script ${tervalo_engine_root}/../tools/generate_unicode_case_tables.mjs)
  set(output ${CMAKE_CURRENT_BINARY_DIR}/generated/unicode_case_tables.cpp)
  set(inputs ${TERVALO_UNICODE_DIR}/UnicodeData.txt ${TERVALO_UNICODE_DIR}/SpecialCasing.txt
             ${TERVALO_UNICODE_DIR}/DerivedCoreProperties.txt)
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${TERVALO_NODE} ${script} ${TERVALO_UNICODE_DIR} ${output}
    DEPENDS ${script} ${inputs}
    COMMENT "Generating Unicode case tables")
  set(${var} ${output} PARENT_SCOPE)
endfunction()

# Runs the glue generator for the built SOURCES, producing OUTPUTS; OPTIONS select what it writes
# (--shims, --dispatch, --js, --dts with their files).
function(tervalo_generate_glue outputs)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "OPTIONS;SOURCES")
  set(generator ${tervalo_engine_root}/glue/generate_glue.mjs)
  add_custom_command(
    OUTPUT ${outputs}
    COMMAND ${TERVALO_NODE} ${generator} --table ${tervalo_engine_root}/glue/exports.json
            --runtime ${tervalo_engine_root}/glue/glue_runtime.js ${arg_OPTIONS} --sources ${arg_SOURCES}
    DEPENDS ${generator} ${tervalo_engine_root}/glue/exports.json ${tervalo_engine_root}/glue/glue_runtime.js
    COMMENT "Generating engine export glue"
    VERBATIM)
endfunction()
