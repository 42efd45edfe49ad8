# The viewer in a Windows cross-build: a static Qt for mingw-w64 that scripts/windows-qt builds
# once into a cache outside the tree (or TAM_WINDOWS_QT, the prefix of another such Qt). The
# build host's Qt supplies moc, rcc, uic and lrelease. Without that Qt the viewer is left out and
# the rest of the build goes on. Sets tam_gui.
set(TAM_WINDOWS_QT "" CACHE PATH "Prefix of a static Qt 6 for Windows (empty: the one scripts/windows-qt builds)")
set(tam_gui ${TAM_BUILD_GUI})
if(NOT (TAM_BUILD_GUI AND CMAKE_CROSSCOMPILING AND WIN32))
  return()
endif()

set(tam_qt_hint "build it once with scripts/windows-qt (about 70 CPU-minutes)")
if(TAM_WINDOWS_QT)
  set(tam_qt_prefix ${TAM_WINDOWS_QT})
  set(tam_qt_ready OFF)
  if(EXISTS ${tam_qt_prefix}/lib/cmake/Qt6/Qt6Config.cmake)
    set(tam_qt_ready ON)
  endif()
else()
  execute_process(COMMAND ${PROJECT_SOURCE_DIR}/scripts/windows-qt --prefix
                  OUTPUT_VARIABLE tam_qt_prefix OUTPUT_STRIP_TRAILING_WHITESPACE)
  execute_process(COMMAND ${PROJECT_SOURCE_DIR}/scripts/windows-qt --check RESULT_VARIABLE tam_qt_check)
  set(tam_qt_ready OFF)
  if(tam_qt_check EQUAL 0)
    set(tam_qt_ready ON)
  endif()
endif()

if(NOT CMAKE_SYSTEM_PROCESSOR STREQUAL "x86_64")
  message(STATUS "quenview.exe is left out: the Windows Qt is built for x86_64 only")
  set(tam_gui OFF)
elseif(NOT tam_qt_ready)
  message(STATUS "quenview.exe is left out: no Qt for Windows in ${tam_qt_prefix}; ${tam_qt_hint}")
  set(tam_gui OFF)
else()
  message(STATUS "quenview.exe uses the Qt for Windows in ${tam_qt_prefix}")
  # The toolchain searches packages only below its find roots: add the Qt's prefix to them.
  list(APPEND CMAKE_FIND_ROOT_PATH ${tam_qt_prefix})
  list(APPEND CMAKE_PREFIX_PATH ${tam_qt_prefix})
  # The host's tools must be the same Qt release as the libraries (scripts/windows-qt sees to it).
  file(GLOB tam_host_qt_tools /usr/lib/*/cmake/Qt6CoreTools /usr/lib/cmake/Qt6CoreTools)
  if(NOT tam_host_qt_tools)
    message(FATAL_ERROR "The build host has no Qt 6 tools (moc, rcc): run scripts/deps")
  endif()
  list(GET tam_host_qt_tools 0 tam_host_qt_tools)
  get_filename_component(tam_host_qt_cmake ${tam_host_qt_tools} DIRECTORY)
  set(QT_HOST_PATH /usr CACHE PATH "Prefix of the build host's Qt tools")
  set(QT_HOST_PATH_CMAKE_DIR ${tam_host_qt_cmake} CACHE PATH "CMake folder of the build host's Qt tools")
  # lrelease and lupdate: the Windows Qt has no Linguist package of its own, the host's serves.
  set(Qt6LinguistTools_DIR ${tam_host_qt_cmake}/Qt6LinguistTools CACHE PATH "The build host's Qt Linguist tools")
endif()
