# The library screen, its language picker and the grown-ups' corner.
set(library_dir ${CMAKE_CURRENT_LIST_DIR})
cellora_ui_add(
    QML ${library_dir}/LibraryScreen.qml
        ${library_dir}/LibraryHeader.qml
        ${library_dir}/LibraryRow.qml
        ${library_dir}/ResumeBanner.qml
        ${library_dir}/RecoveryBanner.qml
        ${library_dir}/LanguageButton.qml
        ${library_dir}/../privacy/GrownUpPrivacyButton.qml
        ${library_dir}/../privacy/PrivacyDialog.qml
    SOURCES ${library_dir}/library_screen.h ${library_dir}/library_screen.cpp
            ${library_dir}/language_button.h ${library_dir}/language_button.cpp
            ${library_dir}/../privacy/grown_ups.h ${library_dir}/../privacy/grown_ups.cpp)

# The type registrations include the registered classes' headers by file name.
target_include_directories(cellora_ui PRIVATE ${library_dir} ${library_dir}/../privacy)

# What the library shows is decided without Qt.
target_sources(cellora_core PRIVATE ${library_dir}/library_sections.h ${library_dir}/library_sections.cpp)

# The privacy page installed with the game, in English and in every translation: the policy
# link opens the one of the player's language while the game is built without a web address for
# it (CELLORA_PRIVACY_URL).
file(GLOB privacy_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/privacy/privacy*.html)
set(privacy_pages)
foreach(source ${privacy_sources})
    get_filename_component(name ${source} NAME)
    set(page ${CMAKE_BINARY_DIR}/assets/privacy/${name})
    add_custom_command(OUTPUT ${page} COMMAND ${CMAKE_COMMAND} -E copy_if_different ${source} ${page}
                       DEPENDS ${source} VERBATIM)
    list(APPEND privacy_pages ${page})
endforeach()
add_custom_target(cellora_privacy_page ALL DEPENDS ${privacy_pages})

# The address is opened by the system browser: only a web page over https, without characters
# that would end the generated string.
if(CELLORA_PRIVACY_URL AND NOT CELLORA_PRIVACY_URL MATCHES "^https://[^\" \\\\]+$")
    message(FATAL_ERROR "CELLORA_PRIVACY_URL must be an https address: ${CELLORA_PRIVACY_URL}")
endif()
