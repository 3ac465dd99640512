# Every language on every screen: texts whole, right-to-left arrows and number-only texts.
cellora_add_test(NAME languages_ui_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/languages_ui_test.cpp QT
                 LIBS cellora_ui cellora_uiplugin)
