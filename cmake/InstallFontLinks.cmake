# Run by `cmake --install` (and cpack): links every font of CELLORA_FONT_FILES into
# CELLORA_FONT_DIR (relative to the prefix). A link is relative to where the folder is once
# installed (CMAKE_INSTALL_PREFIX; DESTDIR is only where the files are written), as Debian
# wants links within /usr to be.
set(dir "${CMAKE_INSTALL_PREFIX}/${CELLORA_FONT_DIR}")
file(MAKE_DIRECTORY "$ENV{DESTDIR}${dir}")
foreach(font ${CELLORA_FONT_FILES})
    get_filename_component(name "${font}" NAME)
    file(RELATIVE_PATH target "${dir}" "${font}")
    message(STATUS "Installing: $ENV{DESTDIR}${dir}/${name} -> ${target}")
    file(CREATE_LINK "${target}" "$ENV{DESTDIR}${dir}/${name}" SYMBOLIC)
    list(APPEND CMAKE_INSTALL_MANIFEST_FILES "$ENV{DESTDIR}${dir}/${name}")
endforeach()
