# Manual pages made from the programs' own --help and --version, so they never drift from them,
# and the Debian package: `cmake --build <build> --target package`.

find_program(HELP2MAN help2man)
set(QUENTA_MAN_DIR ${CMAKE_BINARY_DIR}/man)
set(quenta_man_pages)
if(HELP2MAN)
  foreach(entry
      "quenta-tool|window program for radar human-presence sensors on a serial port"
      "quenta-cli|radar human-presence sensor operations from the command line"
      "quenta-sim|simulated radar human-presence sensor on a pseudo-terminal")
    string(REPLACE "|" ";" entry "${entry}")
    list(GET entry 0 program)
    list(GET entry 1 summary)
    set(page ${QUENTA_MAN_DIR}/${program}.1)
    add_custom_command(OUTPUT ${page}.gz
      COMMAND ${CMAKE_COMMAND} -E make_directory ${QUENTA_MAN_DIR}
      # No display is needed: the programs answer before any window system is touched.
      COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY
              ${HELP2MAN} --no-info --section=1 --name=${summary} --output=${page} $<TARGET_FILE:${program}>
      COMMAND gzip -9nf ${page}
      DEPENDS ${program}
      COMMENT "Manual page of ${program}"
      VERBATIM)
    list(APPEND quenta_man_pages ${page}.gz)
  endforeach()
  add_custom_target(quenta_man_pages ALL DEPENDS ${quenta_man_pages})
  install(FILES ${quenta_man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
else()
  message(STATUS "help2man not found: no manual pages (Debian package help2man)")
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quenta)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Quenta developers <quenta@localhost.localdomain>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Tool for radar human-presence sensor modules on a serial port")
set(CPACK_PACKAGE_DESCRIPTION
  "Shows what the sensor detects in real time, reads, edits and writes its detection parameters,
lets it generate its thresholds, records and analyses its report stream and updates its firmware.
Includes quenta-cli for scripts and production lines and quenta-sim, a simulated sensor.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The programs' own shared libraries are in the package itself, in a folder of their own that the
# programs find through their run path (so the package needs no ldconfig scripts, and a removal
# leaves no trace in dpkg).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${QUENTA_BIN_DIR})
# Loaded at run time rather than linked, so the library dependencies do not name them: the plugin
# that draws the SVG window icon, and the fonts of the Chinese texts.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6svg6")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-noto-cjk")
include(CPack)
