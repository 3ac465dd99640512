# What a desktop and a software centre find of the game once installed, and the Debian package
# made from the same install rules: `cpack --config build/CPackConfig.cmake` (scripts/package.sh).
#
#   games/cellora                                  the game (src/app)
#   share/cellora/assets/                          its assets; fonts/ holds links to the font
#                                                  packages' files (src/app)
#   share/applications/<id>.desktop                the desktop entry
#   share/icons/hicolor/{scalable,NxN}/apps/<id>.* the icon: the SVG and PNGs rendered from it
#   share/metainfo/<id>.metainfo.xml               the AppStream metadata
#   share/man/man6/cellora.6.gz                    the manual page
#   share/doc/cellora/{copyright,changelog.Debian.gz}

include(GNUInstallDirs)

set(CELLORA_APP_ID com.quillmere.cellora)
set(CELLORA_SCREENSHOT_BASE_URL "https://cellora.invalid/screenshots" CACHE STRING
    "Address below which each release publishes data/screenshots/*.png, in a folder named by its version")
set(CELLORA_PACKAGE_MAINTAINER "Cellora developers <packages@cellora.invalid>" CACHE STRING
    "Maintainer field of the Debian package")
set(package_dir ${CMAKE_BINARY_DIR}/packaging)

# Icons: the SVG, and the PNG sizes that desktops look for, rendered from it at build time.
find_program(CELLORA_RSVG_CONVERT rsvg-convert REQUIRED)
set(icon_svg ${PROJECT_SOURCE_DIR}/data/cellora.svg)
set(icon_pngs)
foreach(size 16 22 24 32 48 64 128 256 512)
    set(png ${package_dir}/icons/${size}x${size}/${CELLORA_APP_ID}.png)
    add_custom_command(OUTPUT ${png}
                       COMMAND ${CMAKE_COMMAND} -E make_directory ${package_dir}/icons/${size}x${size}
                       COMMAND ${CELLORA_RSVG_CONVERT} --width ${size} --height ${size} --output ${png} ${icon_svg}
                       DEPENDS ${icon_svg} VERBATIM)
    list(APPEND icon_pngs ${png})
    install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
install(FILES ${icon_svg} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        RENAME ${CELLORA_APP_ID}.svg)

install(FILES ${PROJECT_SOURCE_DIR}/data/cellora.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications
        RENAME ${CELLORA_APP_ID}.desktop)

# AppStream metadata. The languages are those of assets/l10n (each file a complete translation,
# which a test checks), written as the locale names that software centres match.
file(GLOB l10n_files CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/assets/l10n/*.json)
set(CELLORA_METAINFO_LANGUAGES "")
foreach(file ${l10n_files})
    get_filename_component(tag ${file} NAME_WE)
    if(tag STREQUAL "en") # the English of both en-GB and en-US
        set(langs en_GB en_US)
    elseif(tag STREQUAL "zh-Hans")
        set(langs zh_CN)
    elseif(tag STREQUAL "zh-Hant")
        set(langs zh_TW)
    elseif(tag STREQUAL "sr-Cyrl")
        set(langs sr)
    elseif(tag STREQUAL "sr-Latn")
        set(langs sr@latin)
    else()
        string(REPLACE "-" "_" langs ${tag})
    endif()
    foreach(lang ${langs})
        string(APPEND CELLORA_METAINFO_LANGUAGES "    <lang>${lang}</lang>\n")
    endforeach()
endforeach()
# Screenshots: made by the game's --screenshot (scripts/screenshots.sh) and kept in
# data/screenshots; a release publishes that folder under an address holding its version, so an
# address always shows the pictures of the release that names it.
set(CELLORA_METAINFO_SCREENSHOTS "")
foreach(shot "paint|Painting a picture: the grid, the tools and the palette strip"
             "library|The library of pictures, in rows by category"
             "daily|The daily picture with its streak")
    string(REPLACE "|" ";" shot "${shot}")
    list(GET shot 0 name)
    list(GET shot 1 caption)
    if(NOT EXISTS ${PROJECT_SOURCE_DIR}/data/screenshots/${name}.png)
        message(FATAL_ERROR "data/screenshots/${name}.png is missing: run scripts/screenshots.sh")
    endif()
    set(type "")
    if(name STREQUAL "paint")
        set(type " type=\"default\"")
    endif()
    string(APPEND CELLORA_METAINFO_SCREENSHOTS
           "    <screenshot${type}>\n"
           "      <caption>${caption}</caption>\n"
           "      <image type=\"source\">${CELLORA_SCREENSHOT_BASE_URL}/${PROJECT_VERSION}/${name}.png</image>\n"
           "    </screenshot>\n")
endforeach()
# Nothing about the player is shared unless the build turns the gameplay counts on.
if(CELLORA_COUNTS_ENDPOINT)
    set(CELLORA_OARS_SOCIAL_INFO moderate)
else()
    set(CELLORA_OARS_SOCIAL_INFO none)
endif()
set(metainfo ${package_dir}/${CELLORA_APP_ID}.metainfo.xml)
configure_file(${PROJECT_SOURCE_DIR}/data/${CELLORA_APP_ID}.metainfo.xml.in ${metainfo} @ONLY)
install(FILES ${metainfo} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The manual page and the package's changelog, compressed as Debian wants them.
find_program(CELLORA_GZIP gzip REQUIRED)
set(man_page ${package_dir}/cellora.6.gz)
set(changelog ${package_dir}/changelog.Debian.gz)
add_custom_command(OUTPUT ${man_page}
                   COMMAND ${CELLORA_GZIP} -9n -c ${PROJECT_SOURCE_DIR}/data/cellora.6 > ${man_page}
                   DEPENDS ${PROJECT_SOURCE_DIR}/data/cellora.6)
add_custom_command(OUTPUT ${changelog}
                   COMMAND ${CELLORA_GZIP} -9n -c ${PROJECT_SOURCE_DIR}/data/changelog.Debian > ${changelog}
                   DEPENDS ${PROJECT_SOURCE_DIR}/data/changelog.Debian)
add_custom_target(cellora_desktop_files ALL DEPENDS ${icon_pngs} ${man_page} ${changelog})
install(FILES ${man_page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${PROJECT_SOURCE_DIR}/data/copyright ${changelog}
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/cellora)

# The Debian package. CPack's DEB generator packs exactly what `cmake --install` installs, from
# the build tree, without a second build; dpkg-shlibdeps names the libraries the game links
# (Qt, ICU, fontconfig, zlib); the rest are the QML modules and the platform plugins that Qt
# loads at run time, and the font packages whose files share/cellora/assets/fonts links to.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME cellora)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "paint-by-number game for children")
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
# The install rules see the final prefix (/usr) and write below DESTDIR, so the font links are
# made relative to where they will be.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CELLORA_PACKAGE_MAINTAINER}")
# The extended description, below the summary line (CPack indents it as Debian wants).
set(CPACK_PACKAGE_DESCRIPTION [[
A child picks a picture from a library of small pixel-art grids, chooses
a colour number from the palette strip and paints the matching cells with
a brush, a bucket or an eraser. The game scores with a combo multiplier,
counts mistakes and gives one to three stars. Around it: a daily picture
with a streak, a gallery of finished pictures, printing and 38 interface
languages.

All data stays on the device: no accounts, no advertising, no purchases.]])
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "qml6-module-qtquick, qml6-module-qtquick-window, qml6-module-qtquick-controls, "
    "qml6-module-qtquick-templates, qml6-module-qtquick-layouts, qml6-module-qtqml-workerscript, "
    "qt6-qpa-plugins, fontconfig, "
    "fonts-noto-core, fonts-noto-extra, fonts-noto-cjk, fonts-roboto-unhinted, "
    "fonts-material-design-icons-iconfont")
string(JOIN "" CPACK_DEBIAN_PACKAGE_DEPENDS ${CPACK_DEBIAN_PACKAGE_DEPENDS})
# Wayland sessions without qt6-wayland fall back to X; the system's certificate authorities are
# what downloads from a real content server are checked against.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland, ca-certificates")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
include(CPack)
