# The Debian package: `cmake --build build --target package` (make package).
#
# /usr/lib/zemora-pos/zemora-pos   the program, with packaged.txt beside it
#                                  (it leaves install and update to apt)
# /usr/bin/zemora-pos              a link to it
# /usr/share/applications, icons/hicolor, metainfo: the launcher for menus
#                                  and software centres
# /usr/share/doc/zemora-pos        copyright, changelog, the fonts' licence
# No maintainer scripts: the shop's data in the user's data folder is never
# touched by install, upgrade, remove or purge.

# The one version constant of the program names the package too.
file(STRINGS ${CMAKE_SOURCE_DIR}/src/util/version.h ZEMORA_VERSION_LINE
     REGEX "kVersion = \"[0-9.]+\"")
string(REGEX MATCH "[0-9]+(\\.[0-9]+)*" ZEMORA_VERSION "${ZEMORA_VERSION_LINE}")
if(NOT ZEMORA_VERSION)
  message(FATAL_ERROR "No kVersion in src/util/version.h")
endif()

set(PKG_SRC ${CMAKE_SOURCE_DIR}/packaging)
set(PKG_OUT ${CMAKE_BINARY_DIR}/packaging)
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# The icon as the window draws it, in the sizes menus ask for.
set(ICON_SIZES 48 64 128 256)
add_executable(write_icons ${PKG_SRC}/write_icons.cpp)
target_link_libraries(write_icons PRIVATE zemora_core)
set(ICON_FILES)
foreach(size IN LISTS ICON_SIZES)
  list(APPEND ICON_FILES ${PKG_OUT}/icons/${size}x${size}/zemora-pos.png)
endforeach()
add_custom_command(OUTPUT ${ICON_FILES}
  COMMAND write_icons ${PKG_OUT}/icons ${ICON_SIZES}
  DEPENDS write_icons
  COMMENT "Drawing the package's icons")

# Debian wants the changelog compressed, without a time stamp in the gzip.
string(TIMESTAMP ZEMORA_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
configure_file(${PKG_SRC}/changelog.in ${PKG_OUT}/changelog @ONLY)
set(CHANGELOG ${PKG_OUT}/changelog.gz)
add_custom_command(OUTPUT ${CHANGELOG}
  COMMAND gzip -9 -n -c ${PKG_OUT}/changelog > ${CHANGELOG}
  DEPENDS ${PKG_OUT}/changelog
  COMMENT "Compressing the changelog")
add_custom_target(package_files ALL DEPENDS ${ICON_FILES} ${CHANGELOG})

string(TIMESTAMP ZEMORA_RELEASE_DAY "%Y-%m-%d" UTC)
configure_file(${PKG_SRC}/com.zemorapos.ZemoraPOS.metainfo.xml
               ${PKG_OUT}/com.zemorapos.ZemoraPOS.metainfo.xml @ONLY)
file(CREATE_LINK ../lib/zemora-pos/zemora-pos ${PKG_OUT}/zemora-pos SYMBOLIC)

install(TARGETS zemora-pos RUNTIME DESTINATION lib/zemora-pos)
install(FILES ${PKG_SRC}/packaged.txt DESTINATION lib/zemora-pos)
install(FILES ${PKG_OUT}/zemora-pos DESTINATION bin)
install(FILES ${PKG_SRC}/zemora-pos.desktop DESTINATION share/applications)
foreach(size IN LISTS ICON_SIZES)
  install(FILES ${PKG_OUT}/icons/${size}x${size}/zemora-pos.png
          DESTINATION share/icons/hicolor/${size}x${size}/apps)
endforeach()
install(FILES ${PKG_OUT}/com.zemorapos.ZemoraPOS.metainfo.xml DESTINATION share/metainfo)
install(FILES ${PKG_SRC}/copyright ${CHANGELOG} DESTINATION share/doc/zemora-pos)
install(FILES ${CMAKE_SOURCE_DIR}/web/dist/fonts/OFL.txt DESTINATION share/doc/zemora-pos/fonts)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zemora-pos)
set(CPACK_PACKAGE_VERSION ${ZEMORA_VERSION})
set(CPACK_PACKAGE_VENDOR "Zemora Software")
set(CPACK_PACKAGE_CONTACT "Zemora Software <support@zemorapos.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "point of sale and shop management for a small shop")
set(CPACK_PACKAGE_DESCRIPTION
    "Zemora POS runs the till and the books of one small shop that trades in\n"
    "Ghana cedis: sales with a barcode scanner, receipts, stock, credit\n"
    "customers, cash-ups and reports, with automatic backups. The shop's data\n"
    "stays in the user's own data folder.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Dependencies come from the libraries the program is linked with, and the
# desktop libraries it loads when it opens its window.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libwebkit2gtk-4.1-0, libgtk-3-0, libcairo2")
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
include(CPack)
