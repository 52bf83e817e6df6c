# GoogleTest for the Windows cross build: no Windows build of it is installed,
# so it is built from Debian's sources with the cross compiler, statically like
# everything else. Provides GTest::gtest and GTest::gtest_main.
set(VINTREL_GOOGLETEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest sources for cross builds")
if(NOT EXISTS "${VINTREL_GOOGLETEST_SOURCE_DIR}/CMakeLists.txt")
  message(FATAL_ERROR "No GoogleTest sources at ${VINTREL_GOOGLETEST_SOURCE_DIR} (scripts/setup installs them)")
endif()

set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_SHARED_LIBS OFF)
set(gtest_force_shared_crt OFF CACHE BOOL "" FORCE)
set(gtest_build_tests OFF CACHE BOOL "" FORCE)
set(gtest_build_samples OFF CACHE BOOL "" FORCE)

# SYSTEM: its headers are outside our warning flags, as the installed ones are natively.
add_subdirectory(${VINTREL_GOOGLETEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
