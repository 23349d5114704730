# Tests of Grapheltor.dll on its home platform, run under Wine in a Japanese locale so that the
# ANSI and OEM code pages are 932, as on the Windows the library's texts are made for; the
# WesternCodePage cases run once more with the code pages of a Western Windows.
zev_add_test(NAME grapheltor_win32_tests SOURCES tests/win32_api_test.cpp tests/test_util.cpp
             LIBS grapheltor ${GRAPHELTOR_OPENCV_LIBS} gdi32)
if(TARGET grapheltor_win32_tests)
  target_include_directories(grapheltor_win32_tests SYSTEM PRIVATE ${OpenCV_INCLUDE_DIRS})
  add_test(NAME grapheltor_win32_western_tests
           COMMAND grapheltor_win32_tests --gtest_color=no --gtest_filter=WesternCodePage.*)
  set_tests_properties(grapheltor_win32_western_tests PROPERTIES TIMEOUT 120
                       ENVIRONMENT LC_ALL=en_US.UTF-8)
endif()
foreach(t grapheltor_tests grapheltor_api_tests grapheltor_win32_tests)
  if(TEST ${t})
    set_property(TEST ${t} APPEND PROPERTY ENVIRONMENT LC_ALL=ja_JP.UTF-8)
  endif()
endforeach()
