# The compile and link options of the project's own targets, carried by two
# INTERFACE libraries instead of set for the whole directory tree, so that
# imported targets (GoogleTest, toml++, ncurses) and the checks CMake runs
# get none of them:
#   project_warnings  -Wall -Wextra, -Werror under WERROR, and the notes below
#   project_options   project_warnings and, under SANITIZE and FUZZ, the
#                     sanitizers and the fuzzers' coverage
# project_apply_options(), called once every directory has been read, links
# each target of our directories to project_options; a target whose
# property PROJECT_PLAIN is set (the launcher's, built without the
# sanitizers to fit the INSTALL diskette) gets project_warnings only.

add_library(project_warnings INTERFACE)
target_compile_options(project_warnings INTERFACE -Wall -Wextra)
if(WERROR)
  target_compile_options(project_warnings INTERFACE -Werror)
endif()
# GCC 12 and 13 report overlapping copies that cannot happen inside
# libstdc++'s std::string (operator+, insert) once -O2 and above inline
# them (its bug 105329): every string concatenation of an optimised build
# is hit, so the check is off for these compilers only.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 14)
  target_compile_options(project_warnings INTERFACE -Wno-restrict)
endif()

add_library(project_options INTERFACE)
target_link_libraries(project_options INTERFACE project_warnings)
if(SANITIZE)
  target_compile_options(project_options INTERFACE -fsanitize=address,undefined
                         -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(project_options INTERFACE -fsanitize=address,undefined)
  # A Debug build with the sanitizers is optimised a little: the checks
  # stay, and the headless installer runs of the tests take half the time.
  if(CMAKE_BUILD_TYPE STREQUAL "Debug")
    target_compile_options(project_options INTERFACE -O1)
  endif()
  # GCC's uninitialised-use analysis sees the sanitizers' own code and
  # reports values that are set (inside libstdc++'s std::regex, for one).
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(project_options INTERFACE -Wno-maybe-uninitialized)
  endif()
endif()
# Coverage for the fuzz targets of tests/fuzz in every library they link.
if(FUZZ AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  target_compile_options(project_options INTERFACE -fsanitize=fuzzer-no-link)
endif()

# The targets CMake builds from our sources in dir and the folders below it.
function(project_collect_targets dir out)
  get_property(found DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub ${subdirs})
    project_collect_targets(${sub} below)
    list(APPEND found ${below})
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

function(project_apply_options)
  project_collect_targets(${CMAKE_SOURCE_DIR} targets)
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
      continue()
    endif()
    get_target_property(plain ${target} PROJECT_PLAIN)
    if(plain)
      target_link_libraries(${target} PRIVATE project_warnings)
    else()
      target_link_libraries(${target} PRIVATE project_options)
    endif()
  endforeach()
endfunction()
