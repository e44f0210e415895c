# What keeps a clean build light: a faster linker when one is installed and lighter debug info
# in RelWithDebInfo.

include(CheckLinkerFlag)

# mold, then lld: both link the large static libraries many times faster than ld.bfd.
option(TYPARIUM_FAST_LINKER "Link with mold or lld when one is installed" ON)
if(TYPARIUM_FAST_LINKER AND NOT CMAKE_CXX_FLAGS MATCHES "-fuse-ld="
   AND NOT CMAKE_EXE_LINKER_FLAGS MATCHES "-fuse-ld=")
  foreach(linker mold lld)
    check_linker_flag(CXX "-fuse-ld=${linker}" TYPARIUM_HAVE_LINKER_${linker})
    if(TYPARIUM_HAVE_LINKER_${linker})
      add_link_options("-fuse-ld=${linker}")
      message(STATUS "Linking with ${linker}")
      break()
    endif()
  endforeach()
endif()

# Function names and line tables are all a backtrace needs; full debug info of every local
# makes the objects larger and every link of them slower.
option(TYPARIUM_LINE_TABLES_ONLY "RelWithDebInfo: debug info of functions and lines only (-g1)" ON)
if(TYPARIUM_LINE_TABLES_ONLY)
  add_compile_options($<$<CONFIG:RelWithDebInfo>:-g1>)
endif()

# The Qt and test-framework headers most files include, compiled once per kind of target
# instead of in every file: about a quarter of a clean build.
option(TYPARIUM_PRECOMPILED_HEADERS "Precompile the headers most files include" ON)
set(TYPARIUM_PCH_DIR ${CMAKE_CURRENT_LIST_DIR}/pch)

# typarium_use_pch(<target> core|widgets|tests|widgettests)
# core and widgets compile their own header; the test programs share one compiled by a small
# donor library with the same flags.
function(typarium_use_pch target kind)
  if(NOT TYPARIUM_PRECOMPILED_HEADERS)
    return()
  endif()
  if(kind STREQUAL "core" OR kind STREQUAL "widgets")
    target_precompile_headers(${target} PRIVATE ${TYPARIUM_PCH_DIR}/${kind}.h)
  else()
    target_precompile_headers(${target} REUSE_FROM typarium_pch_${kind})
  endif()
endfunction()

# The test programs are compiled a few files to a unit: their files share the same harness
# headers, whose inline code and templates each file otherwise compiles again (about half of a
# test program's compile time). Each test file keeps its code in a namespace named after it, so
# that the helpers of two files of a unit never meet.
option(TYPARIUM_UNITY_TESTS "Compile the test programs a few files to a unit" ON)
function(typarium_unity_build target)
  if(TYPARIUM_UNITY_TESTS)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 6)
    # g++ takes the files of a unit for headers, and warns of a test class deriving from a
    # fixture of its file's unnamed namespace as it would in a header.
    target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
  endif()
endfunction()
