# The reward screens: the complete screen, the daily screen and the gallery. Their rules that
# need no Qt join the core; the screens' models and QML join the game's module.
target_sources(cellora_core PRIVATE ${CMAKE_CURRENT_LIST_DIR}/reward_rules.h ${CMAKE_CURRENT_LIST_DIR}/reward_rules.cpp)
cellora_ui_add(
    QML
        ${CMAKE_CURRENT_LIST_DIR}/CompleteScreen.qml
        ${CMAKE_CURRENT_LIST_DIR}/DailyScreen.qml
        ${CMAKE_CURRENT_LIST_DIR}/GalleryScreen.qml
        ${CMAKE_CURRENT_LIST_DIR}/ArtworkArchiveNotice.qml
    SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/scope_holders.h ${CMAKE_CURRENT_LIST_DIR}/scope_holders.cpp
        ${CMAKE_CURRENT_LIST_DIR}/complete_screen.h ${CMAKE_CURRENT_LIST_DIR}/complete_screen.cpp
        ${CMAKE_CURRENT_LIST_DIR}/daily_screen.h ${CMAKE_CURRENT_LIST_DIR}/daily_screen.cpp
        ${CMAKE_CURRENT_LIST_DIR}/gallery_screen.h ${CMAKE_CURRENT_LIST_DIR}/gallery_screen.cpp
)
# The type registrations include the models' headers by file name.
target_include_directories(cellora_ui PRIVATE ${CMAKE_CURRENT_LIST_DIR})
