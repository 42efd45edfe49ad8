# GoogleTest for a cross-build. No package holds it for the target, so Debian's sources are built
# with the target's toolchain as part of this build; they define GTest::gtest and the rest.
set(TAM_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources built for a cross-build")
if(NOT EXISTS ${TAM_GOOGLETEST_SOURCE}/CMakeLists.txt)
  message(FATAL_ERROR "No GoogleTest sources in ${TAM_GOOGLETEST_SOURCE}: "
                      "run scripts/deps (package googletest) or set TAM_GOOGLETEST_SOURCE")
endif()
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
add_subdirectory(${TAM_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
