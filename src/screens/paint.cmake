# The paint screen: its QML and the C++ that makes its decisions.
cellora_ui_add(QML ${CMAKE_CURRENT_LIST_DIR}/PaintScreen.qml ${CMAKE_CURRENT_LIST_DIR}/PaintRoundTool.qml
               SOURCES ${CMAKE_CURRENT_LIST_DIR}/paint_screen.h ${CMAKE_CURRENT_LIST_DIR}/paint_screen.cpp)
target_include_directories(cellora_ui PRIVATE ${CMAKE_CURRENT_LIST_DIR})
