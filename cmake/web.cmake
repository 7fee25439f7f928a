# The web build (included by the top-level CMakeLists.txt under emscripten, through the
# "web" preset and cmake/emscripten.cmake): the same core, widgets, navigation, ads and app
# over platform/web. No tests, benchmarks or packaging here; tests/web drives the page.
include(GNUInstallDirs)

# Single-threaded wasm: a threaded page needs cross-origin isolation headers from its host.
# What runs on threads on the desktop runs inline or in steps on the main loop here.
add_library(Threads::Threads INTERFACE IMPORTED)

set(KELDRIM_WEB_SITE ${CMAKE_BINARY_DIR}/site CACHE PATH "Folder the page is assembled in")

# Debian bookworm's emscripten (clang 14, libc++ 13) lacks <coroutine>, std::bit_cast and
# floating-point to_chars/from_chars: platform/web/compat fills them. Exceptions are off in
# emscripten unless asked for.
add_compile_options(-fexceptions -Wno-deprecated-experimental-coroutine
  "SHELL:-include ${PROJECT_SOURCE_DIR}/platform/web/compat/compat.h")
include_directories(BEFORE SYSTEM ${PROJECT_SOURCE_DIR}/platform/web/compat)
add_link_options(-fexceptions)

# The header-only libraries the app uses (CLI11, nlohmann-json) from Debian's packages,
# seen through a folder of their own: the host's /usr/include as a whole would bring glibc.
set(header_only ${CMAKE_BINARY_DIR}/header-only)
file(MAKE_DIRECTORY ${header_only})
foreach(dir CLI nlohmann)
  if(NOT EXISTS /usr/include/${dir})
    message(FATAL_ERROR "/usr/include/${dir} is missing (deps/debian-packages.txt installs it)")
  endif()
  file(CREATE_LINK /usr/include/${dir} ${header_only}/${dir} SYMBOLIC)
endforeach()
include_directories(SYSTEM ${header_only})

foreach(folder ${KELDRIM_SOURCE_FOLDERS})
  add_subdirectory(${folder})
endforeach()
