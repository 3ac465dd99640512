# The library screen, its language picker and the grown-ups' corner.
cellora_add_test(NAME library_sections_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/library_sections_test.cpp)
cellora_add_test(NAME library_ui_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/library_ui_test.cpp QT
                 LIBS cellora_ui cellora_uiplugin)
