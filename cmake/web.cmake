# The WebAssembly build (tools/build-web.sh configures it with emcmake):
# what differs from a native build, included by the top-level CMakeLists.txt
# when EMSCRIPTEN is set. SDL2 and Dear ImGui come from the cache folder
# tools/web-deps.sh fills (GAME_WEB_DEPS); GoogleTest from the sources
# Debian's libgtest-dev ships; no threads (the step worker runs its job
# inline), so the page needs no cross-origin isolation from its server.

set(GAME_WEB_DEPS "" CACHE PATH "SDL2 and Dear ImGui built for wasm (tools/web-deps.sh prints it)")
if(NOT EXISTS "${GAME_WEB_DEPS}/lib/libSDL2.a")
  message(FATAL_ERROR "GAME_WEB_DEPS (${GAME_WEB_DEPS}) holds no wasm SDL2: run tools/web-deps.sh")
endif()
list(APPEND CMAKE_FIND_ROOT_PATH "${GAME_WEB_DEPS}")
set(SDL2_DIR "${GAME_WEB_DEPS}/lib/cmake/SDL2")
set(ENV{PKG_CONFIG_LIBDIR} "${GAME_WEB_DEPS}/lib/pkgconfig")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
set(IMGUI_BACKENDS_DIR "${GAME_WEB_DEPS}/include/imgui/backends" CACHE PATH "" FORCE)
# Header-only, so the machine's copy serves; copied, because its package's
# include folder (/usr/include) would put the machine's C headers before
# emscripten's.
file(COPY /usr/include/nlohmann DESTINATION ${CMAKE_BINARY_DIR}/web-include)
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_include_directories(nlohmann_json::nlohmann_json SYSTEM INTERFACE ${CMAKE_BINARY_DIR}/web-include)

# The game throws and catches (bad files, bad scripts): wasm needs that asked for.
add_compile_options(-fexceptions)
add_link_options(-fexceptions -sALLOW_MEMORY_GROWTH=1 -sTOTAL_STACK=8MB -sMAX_WEBGL_VERSION=2
                 -sMIN_WEBGL_VERSION=2)

# Under node (the headless runner, the tests): the machine's files as they
# are, and the process's exit code.
set(GAME_WEB_NODE_LINK -sENVIRONMENT=node -sNODERAWFS=1 -sEXIT_RUNTIME=1)
# In the page: the assets packed into game.data beside game.js, fetched
# with a progress the page shows; the loop runs from the browser's frames.
set(GAME_WEB_PAGE_LINK -sENVIRONMENT=web "--preload-file=${CMAKE_SOURCE_DIR}/assets@/assets"
                       "--exclude-file=*.md"
                       -sEXPORTED_RUNTIME_METHODS=[callMain,FS] -sFORCE_FILESYSTEM=1
                       "@${CMAKE_BINARY_DIR}/page-link.rsp")
# SDL's audio calls these two from its JS (emscripten's own SDL port adds
# them). In a file, since CMake would double the $ on a command line.
file(WRITE "${CMAKE_BINARY_DIR}/page-link.rsp"
     "-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=[$autoResumeAudioContext,$dynCall]\n")
