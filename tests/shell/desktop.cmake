# Tests of the desktop facilities' rules; none needs a display.
foreach(name desktop_entry autostart notifications shortcut status_notifier tray)
  add_executable(${name}_test ${CMAKE_CURRENT_LIST_DIR}/${name}_test.cpp)
  target_link_libraries(${name}_test PRIVATE vantoli_desktop GTest::gtest_main)
  gtest_discover_tests(${name}_test)
endforeach()
