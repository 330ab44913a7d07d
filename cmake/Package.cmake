# The install layout and the Debian package.
#
# `cmake --install` lays out under its prefix: the server and the desktop program in bin/, the API page's
# files (swagger-ui/), the database scripts (db/), the login script (token.sh) and the settings' templates in
# share/nimbrel_pyx/, the docs in share/doc/nimbrel-pyx/, the manual pages in share/man/. An installed program finds its data at ../share/nimbrel_pyx/ beside its bin/.
# `cpack -G DEB` (in the build folder) packs the same tree with prefix /usr, and besides it (component
# "deb", left out of a plain install) the systemd unit, the settings under /etc/nimbrel_pyx/ and the
# logrotate file (conffiles), the copyright, the changelog and the maintainer scripts (packaging/).
include(GNUInstallDirs)
# The install and the package take what the build made; they do not rebuild the whole tree first.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
set(NIMBREL_DATA_DIR ${CMAKE_INSTALL_DATADIR}/nimbrel_pyx)
set(NIMBREL_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/nimbrel-pyx)

install(TARGETS nimbrel_pyx RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(NIMBREL_BUILD_DESKTOP)
  install(TARGETS nimbrel_pyx_desktop RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
# The files of the API page that it loads (scripts/common.sh installs them into the build folder).
install(DIRECTORY ${CMAKE_BINARY_DIR}/swagger-ui/node_modules/swagger-ui-dist/ DESTINATION ${NIMBREL_DATA_DIR}/swagger-ui
        OPTIONAL FILES_MATCHING
        PATTERN "swagger-ui.css" PATTERN "swagger-ui-bundle.js" PATTERN "swagger-ui-standalone-preset.js"
        PATTERN "favicon-*.png" PATTERN "oauth2-redirect.*" PATTERN "LICENSE" PATTERN "NOTICE")
install(PROGRAMS db/create.sh DESTINATION ${NIMBREL_DATA_DIR}/db)
# A login from the shell (the password in the login route's base-31 form), for the install's docs.
install(PROGRAMS scripts/token.sh DESTINATION ${NIMBREL_DATA_DIR})
install(DIRECTORY db/schema db/demo DESTINATION ${NIMBREL_DATA_DIR}/db)
install(FILES packaging/Vidazori.ini packaging/XVSCliente.ini DESTINATION ${NIMBREL_DATA_DIR}/settings)
# The manual pages, compressed as Debian keeps them (copied first, so that an edit configures again).
set(NIMBREL_MAN_PAGES nimbrel_pyx.8)
if(NIMBREL_BUILD_DESKTOP)
  list(APPEND NIMBREL_MAN_PAGES nimbrel_pyx_desktop.1)
endif()
foreach(page IN LISTS NIMBREL_MAN_PAGES)
  configure_file(packaging/${page} ${CMAKE_BINARY_DIR}/packaging/${page} COPYONLY)
  execute_process(COMMAND gzip -9nfk ${CMAKE_BINARY_DIR}/packaging/${page})
  string(REGEX REPLACE ".*\\." "" section "${page}")
  install(FILES ${CMAKE_BINARY_DIR}/packaging/${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
endforeach()
install(FILES README.md DESTINATION ${NIMBREL_DOC_DIR})
install(DIRECTORY docs/ DESTINATION ${NIMBREL_DOC_DIR})

# The package's own files: the unit with the sandbox of packaging/sandbox.conf (the one -INSTALL writes too).
file(STRINGS ${CMAKE_SOURCE_DIR}/packaging/sandbox.conf sandbox_lines REGEX "^[^#]")
list(JOIN sandbox_lines "\n" NIMBREL_UNIT_SANDBOX)
configure_file(packaging/NIMBREL_PYX.service.in ${CMAKE_BINARY_DIR}/packaging/NIMBREL_PYX.service @ONLY)

set(CPACK_PACKAGE_NAME nimbrel-pyx)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "NIMBREL_PYX maintainers <maintainers@nimbrel-pyx.example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "REST API server of the HR and payroll product")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "JSON over HTTP beside the product's Firebird database: the HR
tables, logins and tokens, time and attendance, payroll reports,
payroll-to-accounting batches, the supplier registry and the submissions to
the audit court's web service. Runs as the systemd service
NIMBREL_PYX.service, as the system user nimbrel_pyx, with its settings in
/etc/nimbrel_pyx.")
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# The libraries the programs link; the Firebird client is loaded at run time, so it is named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "adduser, libfbclient2")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "firebird3.0-server-core")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_SOURCE_DIR}/packaging/conffiles ${CMAKE_SOURCE_DIR}/packaging/postinst ${CMAKE_SOURCE_DIR}/packaging/prerm
    ${CMAKE_SOURCE_DIR}/packaging/postrm)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_COMPONENTS_ALL Unspecified deb)

configure_file(packaging/changelog ${CMAKE_BINARY_DIR}/packaging/changelog.Debian @ONLY)
execute_process(COMMAND gzip -9nfk ${CMAKE_BINARY_DIR}/packaging/changelog.Debian)
install(FILES ${CMAKE_BINARY_DIR}/packaging/NIMBREL_PYX.service DESTINATION /lib/systemd/system COMPONENT deb
        EXCLUDE_FROM_ALL)
install(FILES packaging/Vidazori.ini packaging/XVSCliente.ini DESTINATION /etc/nimbrel_pyx COMPONENT deb
        EXCLUDE_FROM_ALL)
install(FILES packaging/logrotate DESTINATION /etc/logrotate.d RENAME nimbrel_pyx COMPONENT deb EXCLUDE_FROM_ALL)
install(FILES packaging/copyright ${CMAKE_BINARY_DIR}/packaging/changelog.Debian.gz DESTINATION ${NIMBREL_DOC_DIR}
        COMPONENT deb EXCLUDE_FROM_ALL)
include(CPack)
