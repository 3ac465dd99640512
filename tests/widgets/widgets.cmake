# The shared elements: their rules and pixels without Qt Quick, then the real components offscreen.
cellora_add_test(NAME widgets_rules_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/widgets_rules_test.cpp QT)
cellora_add_test(NAME widgets_ui_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/widgets_ui_test.cpp QT
                 LIBS cellora_ui cellora_uiplugin)
target_compile_definitions(widgets_ui_test PRIVATE
                           CELLORA_WIDGET_GALLERY="${CMAKE_CURRENT_LIST_DIR}/WidgetGallery.qml")
