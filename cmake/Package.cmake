# What an installed copy carries besides the programs (manual pages, MIME types, the Debian
# documents), and the Debian package made of it all: `cpack -G DEB` in a build folder
# (scripts/package.sh configures one for /usr).
include(GNUInstallDirs)

# Manual pages and the changelog go compressed, as Debian keeps them.
find_program(TYPARIUM_GZIP gzip REQUIRED)
set(TYPARIUM_PACKAGING_DIR ${PROJECT_SOURCE_DIR}/packaging)
set(packaging_out ${CMAKE_BINARY_DIR}/packaging)
set(compressed)
foreach(page typarium plugsmith typarium-updater)
  list(APPEND compressed "${TYPARIUM_PACKAGING_DIR}/man/${page}.1|${packaging_out}/man/${page}.1.gz")
endforeach()
list(APPEND compressed "${TYPARIUM_PACKAGING_DIR}/debian/changelog|${packaging_out}/changelog.gz")
set(compressed_outputs)
foreach(entry IN LISTS compressed)
  string(REPLACE "|" ";" pair "${entry}")
  list(GET pair 0 source)
  list(GET pair 1 output)
  get_filename_component(folder ${output} DIRECTORY)
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
    COMMAND sh -c "\"$1\" -9n -c \"$2\" > \"$3\"" sh ${TYPARIUM_GZIP} ${source} ${output}
    DEPENDS ${source}
    VERBATIM)
  list(APPEND compressed_outputs ${output})
endforeach()
add_custom_target(typarium_packaging_documents ALL DEPENDS ${compressed_outputs})

install(FILES ${packaging_out}/man/typarium.1.gz ${packaging_out}/man/plugsmith.1.gz
              ${packaging_out}/man/typarium-updater.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/resources/desktop/com.velmora.Typarium.mime.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages RENAME com.velmora.Typarium.xml)
install(FILES ${TYPARIUM_PACKAGING_DIR}/debian/copyright ${packaging_out}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/typarium)

# The changelog's newest entry is the version packed.
file(STRINGS ${TYPARIUM_PACKAGING_DIR}/debian/changelog newest LIMIT_COUNT 1)
if(NOT newest MATCHES "^typarium \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "packaging/debian/changelog has no entry for ${PROJECT_VERSION} at its top")
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME typarium)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR Velmora)
set(CPACK_PACKAGE_CONTACT "Velmora <support@velmora.com>")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# Installed as cmake --install does for /usr, so that what the programs compute from their
# prefix at install time (the polkit policy's helper path) names the installed places.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES TRUE)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://www.velmora.com/typarium")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "font manager for designers and studios
Typarium keeps a library of your font files, reads every common font
format itself (TrueType, OpenType, Type 1, collections, WOFF, EOT and SVG
fonts) and activates and deactivates fonts for all programs through
fontconfig. Fonts are grouped in sets and smart sets, inspected and
compared, checked for conflicts and printed as font books.
.
Typarium also works with a font server on the network and a font store,
and its host plug-ins let design programs ask it for the fonts of their
documents.")
# What the programs link, from dpkg-shlibdeps (the web engine's process comes with its
# library's), and what they start or ask without linking it: fc-cache, pkexec with polkit's
# daemon, xdg-open and xdg-mime, a Secret Service keyring.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "fontconfig, pkexec, polkitd, xdg-utils, gnome-keyring | kwalletmanager")
# Conversions of fonts fontconfig cannot load, and the page previews of PDF documents.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fontforge, poppler-utils")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${TYPARIUM_PACKAGING_DIR}/debian/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)
include(CPack)
