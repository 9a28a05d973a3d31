# Where `cmake --install` puts the game, and the Debian package that `cpack -G DEB` makes of it.
#
# The programs go to <prefix>/bin (or <prefix>/games) and read their assets from <prefix>/share/quarro, found from the
# executable's own place (Resources::findRoot), so the prefix is free and nothing points back into the
# source tree.
set(QUARRO_PACKAGING "${CMAKE_SOURCE_DIR}/packaging")
# Debian's package puts the programs in /usr/games, as its games do (./run.sh package sets "games").
set(QUARRO_INSTALL_BINDIR bin CACHE STRING "Folder of the programs under the install prefix (bin or games)")

install(TARGETS quarro ${quarro_tools} RUNTIME DESTINATION "${QUARRO_INSTALL_BINDIR}" COMPONENT game)
install(TARGETS quarro-server RUNTIME DESTINATION "${QUARRO_INSTALL_BINDIR}" COMPONENT server)
install(DIRECTORY "${CMAKE_SOURCE_DIR}/assets/" DESTINATION share/quarro COMPONENT game)
install(FILES "${QUARRO_PACKAGING}/net.halvedge.quarrovessa.desktop" DESTINATION share/applications COMPONENT game)
install(FILES "${QUARRO_PACKAGING}/net.halvedge.quarrovessa.metainfo.xml" DESTINATION share/metainfo COMPONENT game)
install(FILES "${QUARRO_PACKAGING}/quarro.svg" DESTINATION share/icons/hicolor/scalable/apps COMPONENT game)
install(FILES "${QUARRO_PACKAGING}/copyright" DESTINATION share/doc/quarro COMPONENT game)

# The 256 px icon is drawn from the scalable one at build time.
find_program(QUARRO_RSVG_CONVERT rsvg-convert)
find_program(QUARRO_IMAGEMAGICK convert)
set(icon_png "${CMAKE_BINARY_DIR}/packaging/256x256/quarro.png")
if(QUARRO_RSVG_CONVERT)
  set(draw_icon "${QUARRO_RSVG_CONVERT}" --width 256 --height 256 --output "${icon_png}" "${QUARRO_PACKAGING}/quarro.svg")
elseif(QUARRO_IMAGEMAGICK)
  set(draw_icon "${QUARRO_IMAGEMAGICK}" -background none -density 384 "${QUARRO_PACKAGING}/quarro.svg"
      -resize 256x256 "PNG32:${icon_png}")
endif()
if(draw_icon)
  add_custom_command(OUTPUT "${icon_png}"
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${CMAKE_BINARY_DIR}/packaging/256x256"
    COMMAND ${draw_icon}
    DEPENDS "${QUARRO_PACKAGING}/quarro.svg"
    COMMENT "Drawing the 256 px icon")
  add_custom_target(quarro_icon ALL DEPENDS "${icon_png}")
  install(FILES "${icon_png}" DESTINATION share/icons/hicolor/256x256/apps COMPONENT game)
else()
  message(STATUS "Neither rsvg-convert nor ImageMagick found: the 256 px icon is not made (the scalable one is)")
endif()

# The package's change log and manual page, compressed without time stamps as Debian wants them.
foreach(page IN ITEMS changelog quarro.6)
  set(gz "${CMAKE_BINARY_DIR}/packaging/${page}.gz")
  add_custom_command(OUTPUT "${gz}"
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${CMAKE_BINARY_DIR}/packaging"
    COMMAND gzip -n -9 -c "${QUARRO_PACKAGING}/${page}" > "${gz}"
    DEPENDS "${QUARRO_PACKAGING}/${page}")
  list(APPEND compressed "${gz}")
endforeach()
add_custom_target(quarro_compressed_docs ALL DEPENDS ${compressed})
install(FILES "${CMAKE_BINARY_DIR}/packaging/changelog.gz" DESTINATION share/doc/quarro COMPONENT game)
install(FILES "${CMAKE_BINARY_DIR}/packaging/quarro.6.gz" DESTINATION share/man/man6 COMPONENT game)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quarro)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR "The Quarro team")
set(CPACK_PACKAGE_CONTACT "The Quarro team <quarro@halvedge.net>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "puzzle game of two characters on a breaking board")
# The long description; CPack puts the summary above it and indents its lines as Debian wants.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Zode and Vessa stand on a board of square pieces seen in three-quarter view.
One swipe, arrow key or joystick press moves both of them one cell, and the
piece a character walks off breaks away behind it. A level is won when the
last character reaches a finish piece and only finish pieces are left.

The package also holds the level tools (simulator, solver, level checker,
clip maker, kill loop) and quarro-server, the game's cloud backend.")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_SOURCE_GENERATOR "")
include(CPack)
