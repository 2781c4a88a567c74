# VST3 editor views embedded in parent windows the tests make themselves, on
# a virtual X server: one xvfb-run for the whole binary, under the lock
# "xvfb" that every virtual-server test shares.
find_package(X11 REQUIRED)
file(GLOB velmora_vst3_view_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/vst3_view/*_test.cpp)
add_executable(velmora_vst3_view_tests ${velmora_vst3_view_sources})
target_link_libraries(velmora_vst3_view_tests PRIVATE velmora_app X11::X11 GTest::gtest GTest::gtest_main)
target_include_directories(velmora_vst3_view_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
if(COMMAND velmora_use_probe_vst3)
  velmora_use_probe_vst3(velmora_vst3_view_tests)
endif()
if(COMMAND velmora_use_test_editor)
  velmora_use_test_editor(velmora_vst3_view_tests)
endif()
add_test(NAME velmora_vst3_view
         COMMAND xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" $<TARGET_FILE:velmora_vst3_view_tests>)
set_tests_properties(velmora_vst3_view PROPERTIES RESOURCE_LOCK xvfb TIMEOUT 300)
