# The paint screen: its decisions without pixels, the real screen offscreen, and the saved run
# after a kill.
cellora_add_test(NAME paint_run_test SOURCES paint_run_test.cpp QT LIBS cellora_ui)
cellora_add_test(NAME paint_ui_test SOURCES paint_ui_test.cpp QT LIBS cellora_ui cellora_uiplugin)
# The kill test ends this scripted session with SIGKILL and opens the state file it left.
add_executable(paint_kill_child paint_kill_child.cpp)
target_link_libraries(paint_kill_child PRIVATE cellora_ui cellora_uiplugin Qt6::Test GTest::gtest)
target_include_directories(paint_kill_child PRIVATE ${CMAKE_SOURCE_DIR}/tests)
cellora_warnings(paint_kill_child)
cellora_add_test(NAME paint_kill_test SOURCES paint_kill_test.cpp QT)
target_compile_definitions(paint_kill_test PRIVATE CELLORA_PAINT_KILL_CHILD="$<TARGET_FILE:paint_kill_child>")
add_dependencies(paint_kill_test paint_kill_child)
