# The differential fuzz target of the UCS-4BE%BIG5 shortcut, built when ICV_FUZZ_CONVERT_RUN
# is ON (clang). It compiles the module's sources into the target itself, instrumented for
# libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer, and leaves the rest of the
# build as it is. Run: build/<dir>/fuzz/convert_run_fuzz -max_total_time=60 fuzz/corpus/convert_run
get_target_property(icv_fuzz_core_sources icv_core SOURCES)
list(TRANSFORM icv_fuzz_core_sources PREPEND "${CMAKE_SOURCE_DIR}/")
add_executable(convert_run_fuzz
  ${CMAKE_SOURCE_DIR}/fuzz/convert_run_fuzz.cpp
  ${icv_fuzz_core_sources}
  ${CMAKE_SOURCE_DIR}/generic_iconv/iconv_common_impl.cpp
  ${CMAKE_SOURCE_DIR}/generic_iconv/translit_path.cpp
  ${ICV_UCS4BE_BIG5_SOURCES})
target_include_directories(convert_run_fuzz PRIVATE ${CMAKE_SOURCE_DIR})
target_compile_definitions(convert_run_fuzz PRIVATE
  "ICV_TRANSLIT_PATH=\"${CMAKE_BINARY_DIR}/no-such-translit.so\"")
target_compile_options(convert_run_fuzz PRIVATE -fno-exceptions -fno-rtti
  -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all)
target_link_options(convert_run_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
target_link_libraries(convert_run_fuzz PRIVATE ${CMAKE_DL_LIBS})
set_target_properties(convert_run_fuzz PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/fuzz")
