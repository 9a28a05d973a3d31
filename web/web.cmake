# The browser build: the same libraries as the desktop, taken from the sysroot that
# web/build-deps.sh fills, under the names the rest of the build uses.
set(QUARRO_WEB_SYSROOT "$ENV{HOME}/.cache/quarro-web/sysroot" CACHE PATH "Libraries built by web/build-deps.sh")
if(NOT EXISTS "${QUARRO_WEB_SYSROOT}/lib/libSDL2.a")
  message(FATAL_ERROR "no web libraries in ${QUARRO_WEB_SYSROOT}: run web/build-deps.sh first")
endif()

function(quarro_web_library target)
  add_library(${target} INTERFACE IMPORTED)
  set(libs)
  foreach(lib IN LISTS ARGN)
    list(APPEND libs "${QUARRO_WEB_SYSROOT}/lib/${lib}")
  endforeach()
  set_target_properties(${target} PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES "${QUARRO_WEB_SYSROOT}/include;${QUARRO_WEB_SYSROOT}/include/SDL2"
    INTERFACE_LINK_LIBRARIES "${libs}")
endfunction()

quarro_web_library(PkgConfig::SDL2 libSDL2.a)
quarro_web_library(PkgConfig::SDL2_TTF libSDL2_ttf.a libfreetype.a libz.a)
quarro_web_library(PkgConfig::SDL2_MIXER libSDL2_mixer.a)
quarro_web_library(PkgConfig::SQLITE libsqlite3.a)
quarro_web_library(PkgConfig::PNG libpng16.a libz.a)
quarro_web_library(PkgConfig::THEORA libtheoradec.a libtheoraenc.a libogg.a)
# The page has no desktop notification service: the notification layer logs instead.
add_library(PkgConfig::DBUS INTERFACE IMPORTED)
# GLES 3.0 is WebGL 2 in the browser, provided by the compiler's own library.
add_library(PkgConfig::GLES INTERFACE IMPORTED)
set_target_properties(PkgConfig::GLES PROPERTIES INTERFACE_LINK_OPTIONS "-sMIN_WEBGL_VERSION=2;-sMAX_WEBGL_VERSION=2")

# CLI11, the command-line reader, is header-only (Debian's libcli11-dev). The page's compiler must not see
# the rest of /usr/include, so a folder of the build holds only a link to its CLI/ folder.
find_path(QUARRO_CLI11_INCLUDE CLI/CLI.hpp PATHS /usr/include NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
if(NOT QUARRO_CLI11_INCLUDE)
  message(FATAL_ERROR "no CLI/CLI.hpp in /usr/include: install libcli11-dev")
endif()
set(QUARRO_WEB_CLI11 "${CMAKE_BINARY_DIR}/web-include/cli11")
file(MAKE_DIRECTORY "${QUARRO_WEB_CLI11}")
file(CREATE_LINK "${QUARRO_CLI11_INCLUDE}/CLI" "${QUARRO_WEB_CLI11}/CLI" SYMBOLIC)
add_library(CLI11::CLI11 INTERFACE IMPORTED)
set_target_properties(CLI11::CLI11 PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${QUARRO_WEB_CLI11}")
# CLI11 throws where a command line is bad, and the reader catches it; the page is otherwise built
# without catching (a throw would stop it), so only that file is compiled to catch, and the pages link
# the runtime it needs.
set_source_files_properties("${CMAKE_SOURCE_DIR}/src/engine/command_line.cpp" PROPERTIES COMPILE_OPTIONS -fexceptions)

# A page is downloaded before it plays: the build aims at size (-Oz, also for the whole module when it is
# linked), and only the code that runs every frame (the engine, the renderers, the clip decoder) is
# compiled for speed; see the hot libraries in CMakeLists.txt.
set(CMAKE_CXX_FLAGS_RELEASE "-Oz -DNDEBUG")
set(CMAKE_C_FLAGS_RELEASE "-Oz -DNDEBUG")
set(QUARRO_WEB_HOT_OPTIONS -O2)

# The store never uses a write-ahead log in the browser: its file system cannot keep one.
add_compile_definitions(QUARRO_NO_WAL=1)

# The assets the pages pack, made by web/pack_assets.py from assets/ (the fonts cut down) whenever a file
# of assets/ changes. It needs Debian's python3 with python3-fonttools. The intro clips are not packed:
# they go to web-clips/, served beside the page as clips/, and the game fetches each one when a level
# first plays it (engine/fetched_files.h).
find_program(QUARRO_WEB_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH)
find_program(QUARRO_WEB_PYTHON python3)
set(QUARRO_WEB_ASSETS "${CMAKE_BINARY_DIR}/web-assets")
set(QUARRO_WEB_CLIPS "${CMAKE_BINARY_DIR}/web-clips")
file(GLOB_RECURSE QUARRO_ASSET_FILES CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/assets/*")
# The code's own signs are checked against the cut fonts too (the escapes in its string literals).
file(GLOB_RECURSE QUARRO_WRITING_SOURCES CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/src/*.cpp" "${CMAKE_SOURCE_DIR}/src/*.h")
add_custom_command(OUTPUT "${QUARRO_WEB_ASSETS}.stamp"
  COMMAND "${QUARRO_WEB_PYTHON}" "${CMAKE_SOURCE_DIR}/web/pack_assets.py" "${CMAKE_SOURCE_DIR}/assets" "${QUARRO_WEB_ASSETS}"
          --fetched-later "${QUARRO_WEB_CLIPS}" --sources "${CMAKE_SOURCE_DIR}/src"
  COMMAND "${CMAKE_COMMAND}" -E touch "${QUARRO_WEB_ASSETS}.stamp"
  DEPENDS ${QUARRO_ASSET_FILES} ${QUARRO_WRITING_SOURCES} "${CMAKE_SOURCE_DIR}/web/pack_assets.py"
  COMMENT "Packing the page's assets")
add_custom_target(quarro_web_assets DEPENDS "${QUARRO_WEB_ASSETS}.stamp")

# What every page links: a growing heap, the persistent file system, and the audio context that
# resumes on the player's first gesture.
set(QUARRO_WEB_LINK_OPTIONS
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=64MB -lidbfs.js -fexceptions
  "-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${CMAKE_SOURCE_DIR}/web/library-funcs.json"
  "-sEXPORTED_RUNTIME_METHODS=[FS,callMain,ccall]" -sEXIT_RUNTIME=0
  "--pre-js=${CMAKE_SOURCE_DIR}/web/pre.js"
  "--preload-file=${QUARRO_WEB_ASSETS}@/assets")

# Calls into the page's JavaScript name their arguments $0, $1 ...
list(APPEND QUARRO_WARNINGS -Wno-dollar-in-identifier-extension)

# The game's page also reports its loading progress over its code and its packed assets (web/download.js),
# with their sizes written into its script after each link. The level checker's page has no loading screen.
function(quarro_web_game_page)
  target_link_options(quarro PRIVATE "--pre-js=${CMAKE_SOURCE_DIR}/web/download.js")
  set_property(TARGET quarro APPEND PROPERTY LINK_DEPENDS "${CMAKE_SOURCE_DIR}/web/download.js")
  add_custom_command(TARGET quarro POST_BUILD
    COMMAND "${CMAKE_COMMAND}" "-DPAGE=$<TARGET_FILE_DIR:quarro>/quarro" -P "${CMAKE_SOURCE_DIR}/web/download_sizes.cmake"
    VERBATIM)
endfunction()
cmake_language(DEFER DIRECTORY "${CMAKE_SOURCE_DIR}" CALL quarro_web_game_page)
