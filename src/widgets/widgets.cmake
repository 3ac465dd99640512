# The shared interface elements, the picture view and thumbnails, and the save, share and print
# controls. Pure decisions join the core, the renderer's file names and argument maps the
# services, the rest the game's QML module.
target_sources(cellora_core PRIVATE ${CMAKE_CURRENT_LIST_DIR}/tile_rules.h ${CMAKE_CURRENT_LIST_DIR}/tile_rules.cpp)
target_sources(cellora_services PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/../render/picture_export.h ${CMAKE_CURRENT_LIST_DIR}/../render/picture_export.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../canvas/picture_painter.h ${CMAKE_CURRENT_LIST_DIR}/../canvas/picture_painter.cpp)

cellora_ui_add(
    QML
        ${CMAKE_CURRENT_LIST_DIR}/BigButton.qml
        ${CMAKE_CURRENT_LIST_DIR}/StarsRow.qml
        ${CMAKE_CURRENT_LIST_DIR}/Pill.qml
        ${CMAKE_CURRENT_LIST_DIR}/RollingNumber.qml
        ${CMAKE_CURRENT_LIST_DIR}/LoadProblem.qml
        ${CMAKE_CURRENT_LIST_DIR}/PictureTile.qml
        ${CMAKE_CURRENT_LIST_DIR}/TransientMessage.qml
        ${CMAKE_CURRENT_LIST_DIR}/PictureExportButton.qml
        ${CMAKE_CURRENT_LIST_DIR}/PicturePrintButton.qml
        ${CMAKE_CURRENT_LIST_DIR}/PicturePrintSheet.qml
        ${CMAKE_CURRENT_LIST_DIR}/../canvas/CatalogueThumbnail.qml
    SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/picture_tile_state.h ${CMAKE_CURRENT_LIST_DIR}/picture_tile_state.cpp
        ${CMAKE_CURRENT_LIST_DIR}/rolling_number.h ${CMAKE_CURRENT_LIST_DIR}/rolling_number.cpp
        ${CMAKE_CURRENT_LIST_DIR}/picture_export_control.h ${CMAKE_CURRENT_LIST_DIR}/picture_export_control.cpp
        ${CMAKE_CURRENT_LIST_DIR}/print_options.h ${CMAKE_CURRENT_LIST_DIR}/print_options.cpp
        ${CMAKE_CURRENT_LIST_DIR}/sideways_wheel.h ${CMAKE_CURRENT_LIST_DIR}/sideways_wheel.cpp
        ${CMAKE_CURRENT_LIST_DIR}/../canvas/picture_view.h ${CMAKE_CURRENT_LIST_DIR}/../canvas/picture_view.cpp
        ${CMAKE_CURRENT_LIST_DIR}/../canvas/fitted_image.h ${CMAKE_CURRENT_LIST_DIR}/../canvas/fitted_image.cpp
        ${CMAKE_CURRENT_LIST_DIR}/../canvas/catalogue_thumbnail.h ${CMAKE_CURRENT_LIST_DIR}/../canvas/catalogue_thumbnail.cpp
)
# The type registrations include the headers by file name.
target_include_directories(cellora_ui PRIVATE ${CMAKE_CURRENT_LIST_DIR})
