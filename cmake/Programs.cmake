# cellwhim_platform_sources(TARGET STEM): adds STEM_windows.cpp to TARGET on Windows and
# STEM_posix.cpp elsewhere, the two forms of one header's functions.
function(cellwhim_platform_sources target stem)
  if(WIN32)
    target_sources(${target} PRIVATE ${stem}_windows.cpp)
  else()
    target_sources(${target} PRIVATE ${stem}_posix.cpp)
  endif()
endfunction()

# cellwhim_console_program(NAME LIBRARY MANUAL_TARGET): the console program NAME, its
# main.cpp over LIBRARY, built into the program folder beside the others, with its manual
# page NAME.1.in (made by MANUAL_TARGET) and its installation.
function(cellwhim_console_program name library manual_target)
  add_executable(${name} main.cpp)
  target_link_libraries(${name} PRIVATE ${library})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CELLWHIM_PROGRAM_DIR})
  cellwhim_manual_page(${name}.1.in ${manual_target})
  install(TARGETS ${name} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endfunction()
