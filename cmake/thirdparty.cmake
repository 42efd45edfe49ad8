# Header-only libraries. A cross-build takes the build host's copies, staged alone in the build
# tree so that no other host header can leak into the target's include path.
if(CMAKE_CROSSCOMPILING)
  set(tam_host_headers ${CMAKE_BINARY_DIR}/host-headers)
  file(MAKE_DIRECTORY ${tam_host_headers})
  if(NOT EXISTS ${tam_host_headers}/nlohmann)
    file(CREATE_LINK /usr/include/nlohmann ${tam_host_headers}/nlohmann SYMBOLIC)
  endif()
  add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED GLOBAL)
  target_include_directories(nlohmann_json::nlohmann_json SYSTEM INTERFACE ${tam_host_headers})
else()
  find_package(nlohmann_json 3 REQUIRED)
endif()
