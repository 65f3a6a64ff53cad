# Compiler settings shared by every target of ours.

if(TESSARLINE_SANITIZE STREQUAL "address")
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
elseif(TESSARLINE_SANITIZE STREQUAL "thread")
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
    add_link_options(-fsanitize=thread)
elseif(NOT TESSARLINE_SANITIZE STREQUAL "")
    message(FATAL_ERROR "TESSARLINE_SANITIZE must be empty, 'address' or 'thread'")
endif()

# Fuzzing instruments every target of ours for coverage; only the fuzzers link libFuzzer itself.
if(TESSARLINE_FUZZ)
    add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# What ThreadSanitizer is to leave unreported, for every program it may run: the viewer and the
# helpers the tests start as well as the tests (empty in other builds).
set(TESSARLINE_SANITIZER_SUPPRESSIONS ${CMAKE_CURRENT_LIST_DIR}/SanitizerSuppressions.cpp)

# Strict warnings on our own code only (system headers are not affected).
function(tessarline_defaults target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
    target_compile_features(${target} PUBLIC cxx_std_20)
endfunction()
