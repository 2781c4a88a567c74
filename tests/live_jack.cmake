# Live audio against a real JACK server. The dummy driver needs no sound
# hardware, no D-Bus session and no real-time rights. One server per build
# folder: CTest starts it before the first test that needs it and stops it
# after the last.
find_package(PkgConfig REQUIRED)
pkg_check_modules(JACK REQUIRED IMPORTED_TARGET jack)
string(MD5 velmora_build_hash "${CMAKE_BINARY_DIR}")
string(SUBSTRING "${velmora_build_hash}" 0 12 velmora_build_hash)
set(VELMORA_JACK_SERVER "velmora-${velmora_build_hash}")
set(velmora_jack_state "${CMAKE_CURRENT_BINARY_DIR}/jack-server")
add_test(NAME velmora_jack_server_start
         COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/support/jack_server.sh start ${VELMORA_JACK_SERVER} ${velmora_jack_state})
add_test(NAME velmora_jack_server_stop
         COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/support/jack_server.sh stop ${VELMORA_JACK_SERVER} ${velmora_jack_state})
# Label live_jack: ./test.sh runs these on their own, after the rest (see there).
set_tests_properties(velmora_jack_server_start PROPERTIES FIXTURES_SETUP velmora_jack TIMEOUT 30 LABELS live_jack)
set_tests_properties(velmora_jack_server_stop PROPERTIES FIXTURES_CLEANUP velmora_jack TIMEOUT 30 LABELS live_jack)

# The test suite's JACK client, and the fake device layer for what a JACK
# server cannot offer.
add_library(velmora_live_test_support STATIC support/jack_test_client.cpp support/fake_audio_devices.cpp)
target_link_libraries(velmora_live_test_support PUBLIC velmora_app PkgConfig::JACK GTest::gtest)
target_include_directories(velmora_live_test_support PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})

# A test binary whose tests run against the server, one at a time: they look
# at the whole graph of clients.
function(velmora_jack_test_binary name folder)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*_test.cpp)
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE velmora_live_test_support ${ARGN} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE VELMORA_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  # A time limit: when a JACK server dies under two of RtAudio's clients at
  # once, libjack can deadlock inside their closes (see the device-loss test);
  # a run caught there fails and is tried again instead of holding CI.
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
                       PROPERTIES FIXTURES_REQUIRED velmora_jack RESOURCE_LOCK velmora_jack LABELS live_jack TIMEOUT 180
                                  ENVIRONMENT JACK_DEFAULT_SERVER=${VELMORA_JACK_SERVER} ${VELMORA_TEST_LEAK_PROPERTIES})
endfunction()

velmora_jack_test_binary(velmora_live_jack_tests live/jack)
# The JACK MIDI input's allocation count: its own binary, since the counting
# allocator replaces the allocator of the whole program.
velmora_jack_test_binary(velmora_live_jack_realtime_tests live/jack_realtime)
foreach(binary velmora_live_tests velmora_project_tests velmora_parameters_tests)
  if(TARGET ${binary})
    target_link_libraries(${binary} PRIVATE velmora_live_test_support)
  endif()
endforeach()
velmora_use_test_plugins(velmora_live_jack_tests)
