# A program that starts the runtime and faults as told: the trap tests run it
# through the runner like the calculator, on every system.
add_executable(trap_probe ${PROJECT_SOURCE_DIR}/tests/runtime/trap_probe.cpp
                          ${PROJECT_SOURCE_DIR}/tests/runtime/faults.cpp)
target_link_libraries(trap_probe PRIVATE calcomb_lib)
target_include_directories(trap_probe PRIVATE ${PROJECT_SOURCE_DIR}/tests)
