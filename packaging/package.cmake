# SPDX-License-Identifier: MIT
# What `cmake --install` and the Debian package hold: the binary, the man page,
# the udev rule with the AppStream metainfo that names the devices it is for,
# and the copyright and changelog that Debian asks for.
include(GNUInstallDirs)

# Man pages and changelogs ship gzip-compressed, without gzip's own name and time.
set(man_page ${PROJECT_BINARY_DIR}/vornik.1.gz)
add_custom_command(OUTPUT ${man_page}
  COMMAND gzip -9n -c ${PROJECT_SOURCE_DIR}/doc/vornik.1 > ${man_page}
  DEPENDS ${PROJECT_SOURCE_DIR}/doc/vornik.1
  VERBATIM)
# Rewritten on every build, since its date is that of the last commit.
set(changelog ${PROJECT_BINARY_DIR}/changelog.gz)
add_custom_target(vornik_changelog ALL
  COMMAND ${CMAKE_COMMAND} -DSOURCE=${PROJECT_SOURCE_DIR}/packaging/changelog.in
    -DOUTPUT=${changelog} -DPROJECT_VERSION=${PROJECT_VERSION}
    -P ${PROJECT_SOURCE_DIR}/packaging/changelog.cmake
  BYPRODUCTS ${changelog}
  VERBATIM)
add_custom_target(vornik_man_page ALL DEPENDS ${man_page})

set(doc_dir ${CMAKE_INSTALL_DATAROOTDIR}/doc/vornik)
install(TARGETS vornik RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${man_page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES udev/70-vornik.rules DESTINATION lib/udev/rules.d)
install(FILES packaging/vornik.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/metainfo
  RENAME org.vornik.vornik.metainfo.xml)
install(FILES packaging/copyright ${changelog} DESTINATION ${doc_dir})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_CONTACT "vornik developers <dev@vornik.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "list HID interfaces and count Glorious peripherals")
set(CPACK_PACKAGE_DESCRIPTION [[
vornik is a fast and lightweight command-line tool for Glorious peripherals.
It lists every HID interface that hidapi's libusb backend can see, with its
path, vendor and product IDs, manufacturer and product strings, usage page,
usage, interface number and bus type, and ends with the number of entries
whose USB vendor ID is 0x258A. It never writes to a device.
Strings read from devices are shown as UTF-8 with control characters escaped.]])
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_STRIP_FILES ON)
# dpkg-shlibdeps derives Depends from what the binary imports, so that a package
# built on a newer release asks for that release's libc. hidapi's symbols file
# dates hid_enumerate to 0.8.0, but the hid_device_info that vornik reads has
# carried bus_type only since 0.13.0, so that floor is set here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libhidapi-libusb0 (>= 0.13.1)")
# The same modes whatever the umask of the machine that builds it.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)
