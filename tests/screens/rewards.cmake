# The reward screens: their rules alone, and the real screens offscreen.
cellora_add_test(NAME reward_rules_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/reward_rules_test.cpp)
cellora_add_test(NAME rewards_ui_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/rewards_ui_test.cpp QT
                 LIBS cellora_ui cellora_uiplugin)
