# SPDX-License-Identifier: MIT
# What `cmake --install` installs: the binary, the man page, and the udev rule
# with the AppStream metainfo that names the devices it is for.
include(GNUInstallDirs)

# The man page ships gzip-compressed, without gzip's own name and time.
set(man_page ${PROJECT_BINARY_DIR}/vornik.1.gz)
add_custom_command(OUTPUT ${man_page}
  COMMAND gzip -9n -c ${PROJECT_SOURCE_DIR}/doc/vornik.1 > ${man_page}
  DEPENDS ${PROJECT_SOURCE_DIR}/doc/vornik.1
  VERBATIM)
add_custom_target(vornik_man_page ALL DEPENDS ${man_page})

install(TARGETS vornik RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${man_page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES udev/70-vornik.rules DESTINATION lib/udev/rules.d)
install(FILES packaging/vornik.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/metainfo
  RENAME org.vornik.vornik.metainfo.xml)
