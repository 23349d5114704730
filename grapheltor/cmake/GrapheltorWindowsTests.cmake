# Tests of Grapheltor.dll on its home platform, in the Japanese locale of the other tests; the
# WesternCodePage cases run once more with the code pages of a Western Windows.
zev_add_test(NAME grapheltor_win32_tests SOURCES tests/win32_api_test.cpp tests/test_util.cpp
             LIBS grapheltor ${GRAPHELTOR_OPENCV_LIBS} gdi32 ENVIRONMENT ${GRAPHELTOR_TEST_ENV})
if(TARGET grapheltor_win32_tests)
  target_include_directories(grapheltor_win32_tests SYSTEM PRIVATE ${OpenCV_INCLUDE_DIRS})
  add_test(NAME grapheltor_win32_tests.WesternCodePage
           COMMAND grapheltor_win32_tests --gtest_color=no --gtest_filter=WesternCodePage.*)
  set_tests_properties(grapheltor_win32_tests.WesternCodePage PROPERTIES TIMEOUT 120
                       ENVIRONMENT LC_ALL=en_US.UTF-8 FAIL_REGULAR_EXPRESSION "SKIPPED|FAILED")
endif()
