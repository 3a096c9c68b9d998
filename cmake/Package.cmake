# Installing and packaging: cmake --install puts the app, its assets and sounds, the simulator
# and the replay tool under the prefix (bin/, share/zelto-face/assets/ beside them, where the app
# looks relative to its own executable), the .desktop file and icon for the app grid, and a sample
# systemd user unit, the manual page and the copyright file. cpack -G DEB makes the Debian
# package, its dependencies from the binaries' shared libraries.
include(GNUInstallDirs)

install(TARGETS zelto-link-replay RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES packaging/zelto-face.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES packaging/zelto-face.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES packaging/zelto-face.service DESTINATION lib/systemd/user)
install(FILES README.md docs/PORTING.md DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/zelto-face OPTIONAL)
install(FILES packaging/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/zelto-face)

# The manual page, written from the app's own --help (run under the emulator in a cross build).
if(TARGET zelto-face)
  add_custom_command(OUTPUT "${CMAKE_BINARY_DIR}/zelto-face.1"
    COMMAND sh "${PROJECT_SOURCE_DIR}/packaging/man-page.sh" "${CMAKE_BINARY_DIR}/zelto-face.1"
      ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:zelto-face>
    DEPENDS zelto-face "${PROJECT_SOURCE_DIR}/packaging/man-page.sh" VERBATIM)
  add_custom_target(zelto_man_page ALL DEPENDS "${CMAKE_BINARY_DIR}/zelto-face.1")
  install(FILES "${CMAKE_BINARY_DIR}/zelto-face.1" DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()

set(ZELTO_PACKAGE_VERSION "${ZELTO_FACE_VERSION}")

set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "zelto-face")
set(CPACK_PACKAGE_VERSION "${ZELTO_PACKAGE_VERSION}")
set(CPACK_PACKAGE_VENDOR "Zelto")
set(CPACK_PACKAGE_CONTACT "Zelto Face maintainers <support@zelto.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "face module of a modular robot: two animated eyes on a screen")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION "misc")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# A package built from a tree with debug information ships without it.
set(CPACK_STRIP_FILES ON)
# CPack names the build machine's architecture, which is wrong for a cross build.
if(CMAKE_CROSSCOMPILING)
  if(CMAKE_SYSTEM_PROCESSOR STREQUAL "aarch64")
    set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE arm64)
  elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^arm")
    set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE armhf)
  endif()
endif()
# The font is read at run time, not linked; the sensors and location come from services.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "bluez, iio-sensor-proxy")
# Location is one reading among many, and GeoClue's own recommendations (an mDNS daemon,
# ModemManager, wpasupplicant) would start services on a board that only shows a face.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "geoclue-2.0")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "A screen shows two animated eyes; the robot's radio dongle drives them
 with a small byte protocol and reads back the device's sensors (IIO accelerometer and
 magnetometer, iio-sensor-proxy, GeoClue2 on Linux phones and boards).")
include(CPack)
