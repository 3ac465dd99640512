# The reward screens: their rules alone, and the real screens offscreen.
cellora_add_test(NAME reward_rules_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/reward_rules_test.cpp)
