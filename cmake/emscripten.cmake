# Toolchain file of the web build: Debian's emscripten, with the libraries that
# tools/web/build-libs.sh built for wasm (KELDRIM_WEB_LIBS, its prefix folder).
find_program(KELDRIM_EMCC emcc PATHS /usr/bin REQUIRED)
get_filename_component(emcc_real ${KELDRIM_EMCC} REALPATH)
if(EXISTS /usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)
  include(/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)
else()
  get_filename_component(emscripten_root ${emcc_real} DIRECTORY)
  include(${emscripten_root}/cmake/Modules/Platform/Emscripten.cmake)
endif()

if(NOT KELDRIM_WEB_LIBS)
  set(KELDRIM_WEB_LIBS ${CMAKE_CURRENT_LIST_DIR}/../build/web-libs/prefix)
endif()
get_filename_component(KELDRIM_WEB_LIBS ${KELDRIM_WEB_LIBS} ABSOLUTE)
set(KELDRIM_WEB_LIBS ${KELDRIM_WEB_LIBS} CACHE PATH "Prefix of the libraries built for wasm")
list(APPEND CMAKE_FIND_ROOT_PATH ${KELDRIM_WEB_LIBS})
list(APPEND CMAKE_PREFIX_PATH ${KELDRIM_WEB_LIBS})
