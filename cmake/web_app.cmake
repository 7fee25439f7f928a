# The web build's app (included by app/CMakeLists.txt under emscripten): app/web_main.cpp
# linked into keldrim-itc.js + .wasm + .data, and the page around it assembled in
# KELDRIM_WEB_SITE (tools/web/make_site.sh).
add_executable(keldrim-itc ${PROJECT_SOURCE_DIR}/app/web_main.cpp
  ${PROJECT_SOURCE_DIR}/app/service_wiring.cpp)
target_link_libraries(keldrim-itc PRIVATE keldrim_app keldrim_sdl keldrim_sqlite keldrim_culture
  keldrim_mpg123 keldrim_recordings keldrim_house_ads keldrim_browser keldrim_warnings)
set_target_properties(keldrim-itc PROPERTIES SUFFIX ".js"
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/out)

# The faces the app draws with, at the paths it looks them up under, and its data folder.
set(fonts
  /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
  /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf
  /usr/share/fonts/truetype/dseg/DSEG14Classic-Regular.ttf)
set(preload)
foreach(font ${fonts})
  if(NOT EXISTS ${font})
    message(FATAL_ERROR "${font} is missing (deps/debian-packages.txt installs it)")
  endif()
  list(APPEND preload "SHELL:--preload-file ${font}@${font}")
endforeach()
list(APPEND preload "SHELL:--preload-file ${PROJECT_SOURCE_DIR}/data@/app/data")

# Without emscripten's SDL port (it downloads): SDL2 from build-libs.sh needs the two JS
# helpers the port would have pulled in. Asyncify lets the desktop frame loop yield to the
# browser in SDL_Delay.
# The names start with '$', which a shell would expand: they go through a file.
set(js_functions ${CMAKE_CURRENT_BINARY_DIR}/web_library_functions.json)
file(WRITE ${js_functions} "[\"$autoResumeAudioContext\", \"$dynCall\"]\n")
target_link_options(keldrim-itc PRIVATE
  -sUSE_SDL=0
  -sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${js_functions}
  -sASYNCIFY -sASYNCIFY_STACK_SIZE=262144
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=33554432 -sTOTAL_STACK=1048576
  -sENVIRONMENT=web -sEXIT_RUNTIME=0
  "-sEXPORTED_RUNTIME_METHODS=[FS,ENV,ccall,UTF8ToString,addRunDependency,removeRunDependency]"
  "-sEXPORTED_FUNCTIONS=[_main,_keldrim_web_text,_keldrim_web_key]"
  -lidbfs.js
  ${preload})
set_property(TARGET keldrim-itc APPEND PROPERTY LINK_DEPENDS ${fonts})

set(site_inputs
  ${PROJECT_SOURCE_DIR}/tools/web/index.html
  ${PROJECT_SOURCE_DIR}/tools/web/page.js
  ${PROJECT_SOURCE_DIR}/tools/web/sw.js
  ${PROJECT_SOURCE_DIR}/tools/web/make_site.sh
  ${PROJECT_SOURCE_DIR}/packaging/org.keldrim.itc.svg)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/site.stamp
  COMMAND ${PROJECT_SOURCE_DIR}/tools/web/make_site.sh ${CMAKE_BINARY_DIR}/out
    ${KELDRIM_WEB_SITE} ${PROJECT_VERSION}
  COMMAND ${CMAKE_COMMAND} -E touch ${CMAKE_BINARY_DIR}/site.stamp
  DEPENDS keldrim-itc ${site_inputs}
  COMMENT "Assembling the page in ${KELDRIM_WEB_SITE}")
add_custom_target(keldrim_web_site ALL DEPENDS ${CMAKE_BINARY_DIR}/site.stamp)
