# Bullet built from Debian's source package with this game's flags, so the
# physics rounds alike on every target (docs/determinism.md). Used by the
# top-level CMakeLists.txt and meant for any other build of the game (the
# arm64 cross build, an emscripten build): include this file, then
#
#   game_add_bullet(MATHS <target>)
#
# defines the static libraries bullet_linear_math, bullet_collision and
# bullet_dynamics and the target `bullet` that links all three. MATHS names
# the library that defines the plat_*f functions the patched btScalar.h
# calls (platform/core/fmath.cpp).
#
# GAME_BULLET_SOURCE_DIR is the unpacked source (tools/bullet-source.sh puts
# it in the user's cache folder). It is copied into the build folder and
# cmake/bullet-maths.patch applied to the copy; the unpacked tree is never
# changed.

set(GAME_BULLET_VERSION 3.24+dfsg)
if(DEFINED ENV{XDG_CACHE_HOME} AND NOT "$ENV{XDG_CACHE_HOME}" STREQUAL "")
  set(_game_cache "$ENV{XDG_CACHE_HOME}")
else()
  set(_game_cache "$ENV{HOME}/.cache")
endif()
set(GAME_BULLET_SOURCE_DIR "${_game_cache}/physics_gags/bullet-${GAME_BULLET_VERSION}" CACHE PATH
    "Bullet's unpacked Debian source package (tools/bullet-source.sh fetches it)")
set(GAME_BULLET_PATCH "${CMAKE_CURRENT_LIST_DIR}/bullet-maths.patch")

function(game_add_bullet)
  cmake_parse_arguments(ARG "" "MATHS" "" ${ARGN})
  if(NOT ARG_MATHS)
    message(FATAL_ERROR "game_add_bullet: MATHS <target> is required")
  endif()
  set(src "${GAME_BULLET_SOURCE_DIR}")
  if(NOT EXISTS "${src}/src/LinearMath/btScalar.h")
    message(FATAL_ERROR "Bullet's source is not at ${src}: run tools/bullet-source.sh "
                        "(or tools/setup.sh), or point GAME_BULLET_SOURCE_DIR at it")
  endif()
  file(STRINGS "${src}/VERSION" version LIMIT_COUNT 1)

  # The patched copy, made again whenever the patch or the source changes.
  set(stage "${CMAKE_BINARY_DIR}/bullet")
  file(SHA256 "${GAME_BULLET_PATCH}" patch_hash)
  set(stamp "${src} ${patch_hash}")
  set(stamp_file "${stage}/.patched")
  set(old_stamp "")
  if(EXISTS "${stamp_file}")
    file(READ "${stamp_file}" old_stamp)
  endif()
  if(NOT old_stamp STREQUAL stamp)
    file(REMOVE_RECURSE "${stage}")
    file(MAKE_DIRECTORY "${stage}/src")
    file(COPY "${src}/src/LinearMath" "${src}/src/BulletCollision" "${src}/src/BulletDynamics"
              "${src}/src/btBulletCollisionCommon.h" "${src}/src/btBulletDynamicsCommon.h"
         DESTINATION "${stage}/src")
    find_program(GAME_PATCH_PROGRAM patch REQUIRED)
    execute_process(COMMAND "${GAME_PATCH_PROGRAM}" -p1 --forward --silent -i "${GAME_BULLET_PATCH}"
                    WORKING_DIRECTORY "${stage}" RESULT_VARIABLE failed OUTPUT_VARIABLE out ERROR_VARIABLE out)
    if(failed)
      message(FATAL_ERROR "cmake/bullet-maths.patch does not apply to ${src}:\n${out}")
    endif()
    file(WRITE "${stamp_file}" "${stamp}")
  endif()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${GAME_BULLET_PATCH}")

  # No path of this machine in the game: the copy's sources and headers
  # read as bullet-<version>/, in Bullet's objects and in every object that
  # includes its headers, hence PUBLIC.
  set(prefix_maps "-ffile-prefix-map=${stage}/src=bullet-${version}"
                  "-ffile-prefix-map=${src}=bullet-${version}")
  # Globbing gives exactly the files Bullet's own CMake builds for these
  # three libraries.
  foreach(lib LinearMath BulletCollision BulletDynamics)
    file(GLOB_RECURSE sources "${stage}/src/${lib}/*.cpp")
    string(TOLOWER "${lib}" name)
    string(REGEX REPLACE "^bullet" "" name "${name}")
    string(REPLACE "linearmath" "linear_math" name "${name}")
    add_library(bullet_${name} STATIC ${sources})
    target_include_directories(bullet_${name} SYSTEM PUBLIC "${stage}/src")
    # -O2 whatever the build type; never fast-math. Bullet's own warnings
    # are not ours to fix.
    target_compile_options(bullet_${name} PRIVATE -O2 -ffp-contract=off -fno-fast-math -w
                                          PUBLIC ${prefix_maps})
  endforeach()
  target_link_libraries(bullet_linear_math PUBLIC ${ARG_MATHS})
  target_link_libraries(bullet_collision PUBLIC bullet_linear_math)
  target_link_libraries(bullet_dynamics PUBLIC bullet_collision)
  add_library(bullet INTERFACE)
  target_link_libraries(bullet INTERFACE bullet_dynamics)
  set(GAME_BULLET_BUILT "Bullet ${version} (Debian's ${GAME_BULLET_VERSION} source, float, -O2 -ffp-contract=off, patched maths)" PARENT_SCOPE)
endfunction()
