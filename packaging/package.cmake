# The Debian package, percept_VERSION_ARCH.deb (`make package`, cpack in the
# build directory). Beside what cmake --install puts under the prefix (the
# program, its fonts, the manual page) it holds the menu entry, the icon cut
# from the program's own picture, the AppStream metadata, the copyright and
# the changelog.

set(PACKAGING ${CMAKE_CURRENT_LIST_DIR})
# cpack packs the tree as built, and builds nothing: the suite packs it
# while its other tests run from the same tree.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
set(PACKAGE_OUT ${CMAKE_BINARY_DIR}/packaging)

# A new version is a new entry in the changelog and a new release in the
# metadata: say so at once rather than ship a package that disagrees.
file(STRINGS ${PACKAGING}/changelog newest LIMIT_COUNT 1)
file(READ ${PACKAGING}/percept.metainfo.xml metainfo)
if(NOT newest MATCHES "^percept \\(${PROJECT_VERSION}\\) " OR
   NOT metainfo MATCHES "<release version=\"${PROJECT_VERSION}\"")
  message(FATAL_ERROR "packaging/changelog and percept.metainfo.xml must begin with version ${PROJECT_VERSION}")
endif()

# Debian keeps manual pages and changelogs compressed, without a time stamp.
set(COMPRESSED)
foreach(f ${CMAKE_SOURCE_DIR}/percept.1 ${PACKAGING}/changelog)
  get_filename_component(name ${f} NAME)
  add_custom_command(OUTPUT ${PACKAGE_OUT}/${name}.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${f} ${PACKAGE_OUT}/${name}
    COMMAND gzip -9nf ${PACKAGE_OUT}/${name}
    DEPENDS ${f} VERBATIM)
  list(APPEND COMPRESSED ${PACKAGE_OUT}/${name}.gz)
endforeach()

set(ICON_SIZES 16 22 24 32 48 64 128 256)
set(ICONS ${PACKAGE_OUT}/icons/percept.svg)
foreach(size ${ICON_SIZES})
  list(APPEND ICONS ${PACKAGE_OUT}/icons/${size}x${size}/percept.png)
endforeach()
add_custom_command(OUTPUT ${ICONS}
  COMMAND bash ${PACKAGING}/make-icons.sh $<TARGET_FILE:percept> ${PACKAGE_OUT}/icons
  DEPENDS percept percept_fonts ${PACKAGING}/make-icons.sh
  COMMENT "Drawing the icon from the program's picture" VERBATIM)
add_custom_target(percept_package_files ALL DEPENDS ${COMPRESSED} ${ICONS})

install(FILES ${PACKAGE_OUT}/percept.1.gz DESTINATION share/man/man1)
install(FILES ${PACKAGING}/percept.desktop DESTINATION share/applications)
install(FILES ${PACKAGING}/percept.metainfo.xml DESTINATION share/metainfo)
install(FILES ${PACKAGE_OUT}/icons/percept.svg DESTINATION share/icons/hicolor/scalable/apps)
foreach(size ${ICON_SIZES})
  install(FILES ${PACKAGE_OUT}/icons/${size}x${size}/percept.png
    DESTINATION share/icons/hicolor/${size}x${size}/apps)
endforeach()
install(FILES ${PACKAGING}/copyright ${PACKAGE_OUT}/changelog.gz DESTINATION share/doc/percept)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME percept)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGE_CONTACT "percept developers <percept@example.org>")
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "perceptron learning, one weight correction at a time")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "percept trains one two-input threshold unit with the classic perceptron
rule on ten points and shows every step on a 640 x 480, 16-colour screen:
the points as X and O around two axes, the line the unit has learnt so
far, and after each correction a pause until a key is pressed. A lesson
tells which point was wrong and how the weights moved; points, rate,
start and passes of one's own ask what if. It runs in a window, in the
terminal, or headless, writing frames, a GIF and a log of the corrections.")
# What the program loads, as dpkg-shlibdeps finds it in the binary.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
