# The Debian package (scripts/package): the program and the printer reader in /usr/bin, the web
# folder in /usr/share/quorvel (found from the program's own place), the settings in
# /etc/quorvel as conffiles, and a systemd unit run by a system user of its own.
include(GNUInstallDirs)

install(TARGETS quorvel quorvel-escpos RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY web/ DESTINATION ${CMAKE_INSTALL_DATADIR}/quorvel)
install(FILES config/quorvel.example.toml DESTINATION /etc/quorvel RENAME quorvel.toml)
install(FILES packaging/quorvel.env DESTINATION /etc/quorvel PERMISSIONS OWNER_READ OWNER_WRITE)
install(FILES packaging/quorvel.service DESTINATION /lib/systemd/system)
install(FILES README.md config/quorvel.example.toml DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The owner's page and the waiter's guide, with their pictures, where the README's links lead.
install(DIRECTORY docs/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quorvel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Quorvel <quorvel@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "electronic order pad for restaurants and bars")
set(CPACK_PACKAGE_DESCRIPTION
    "Waiters sign in from a phone's browser, pick a table on a live map, add products and send them to the kitchen and bar receipt printers. Works inside the back office's Firebird database.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# What the shared-library scan cannot see: the client library is loaded by name, the user is
# made with adduser, and the unit needs systemd.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libfbclient2, adduser, systemd")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "firebird3.0-server")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    ${CMAKE_CURRENT_SOURCE_DIR}/packaging/conffiles
    ${CMAKE_CURRENT_SOURCE_DIR}/packaging/postinst
    ${CMAKE_CURRENT_SOURCE_DIR}/packaging/prerm
    ${CMAKE_CURRENT_SOURCE_DIR}/packaging/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
