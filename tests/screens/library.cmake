# The library screen, its language picker and the grown-ups' corner.
cellora_add_test(NAME library_sections_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/library_sections_test.cpp)
cellora_add_test(NAME library_ui_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/library_ui_test.cpp QT
                 LIBS cellora_ui cellora_uiplugin)
# The privacy pages as the build installs them beside the game.
target_compile_definitions(library_ui_test PRIVATE CELLORA_PRIVACY_PAGES="${CMAKE_BINARY_DIR}/assets/privacy")
add_dependencies(library_ui_test cellora_privacy_page)
