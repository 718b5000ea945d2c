# Stop-gap until the native build compiles Bullet from its source package
# too: the three libraries the game links, from the unpacked source in the
# user's cache folder, for the WebAssembly build only.
set(GAME_WEB_BULLET_SOURCE "$ENV{HOME}/.cache/physics_gags/bullet-3.24+dfsg" CACHE PATH
    "Bullet's unpacked Debian source package")
if(NOT EXISTS "${GAME_WEB_BULLET_SOURCE}/src/LinearMath/btScalar.h")
  message(FATAL_ERROR "no Bullet source at ${GAME_WEB_BULLET_SOURCE} (apt-get source bullet, unpacked there)")
endif()
add_library(web_bullet STATIC)
foreach(lib LinearMath BulletCollision BulletDynamics)
  file(GLOB_RECURSE sources "${GAME_WEB_BULLET_SOURCE}/src/${lib}/*.cpp")
  target_sources(web_bullet PRIVATE ${sources})
endforeach()
target_include_directories(web_bullet SYSTEM PUBLIC "${GAME_WEB_BULLET_SOURCE}/src")
target_compile_options(web_bullet PRIVATE -O2 -ffp-contract=off -w)
add_library(PkgConfig::BULLET INTERFACE IMPORTED)
target_link_libraries(PkgConfig::BULLET INTERFACE web_bullet)
