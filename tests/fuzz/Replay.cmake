# The fuzz targets' inputs replayed in the test build: each target's
# LLVMFuzzerTestOneInput linked with a plain driver (no libFuzzer, any
# compiler), run once over its seed corpus (tests/fuzz/corpus/<target>) and
# every kept finding (tests/fuzz/findings/<target>), so that a fixed crash
# stays fixed. One ctest entry per target, "FuzzReplay.<target>".
set(fuzz_dir ${CMAKE_CURRENT_LIST_DIR})

# The seed corpora's writer (see write_seeds.cpp).
add_executable(fuzz_write_seeds ${fuzz_dir}/write_seeds.cpp)
target_link_libraries(fuzz_write_seeds PRIVATE rom_digest_fixture test_support)

# The driver, compiled once for every replay program.
add_library(fuzz_replay_main OBJECT ${fuzz_dir}/replay_main.cpp)

# fuzz_replay_targets(<libraries> <target>...): a replay program per target over the libraries (a list).
function(fuzz_replay_targets libraries)
  foreach(target ${ARGN})
    add_executable(replay_${target} ${fuzz_dir}/${target}.cpp $<TARGET_OBJECTS:fuzz_replay_main>)
    target_link_libraries(replay_${target} PRIVATE ${libraries})
    set(inputs ${fuzz_dir}/corpus/${target} ${fuzz_dir}/findings/${target} ${FUZZ_EXTRA_CORPUS_${target}})
    add_test(NAME FuzzReplay.${target} COMMAND replay_${target} ${inputs})
    set_tests_properties(FuzzReplay.${target} PROPERTIES ENVIRONMENT "ASAN_OPTIONS=detect_leaks=1")
  endforeach()
endfunction()

# PNG: the renderer's golden images are seeds too.
set(FUZZ_EXTRA_CORPUS_fuzz_png ${PROJECT_SOURCE_DIR}/tests/renderer/gpu/goldens)

fuzz_replay_targets("rom_digest_fixture;ostrivel_game" fuzz_settings fuzz_eeprom fuzz_controller_pak fuzz_controls fuzz_zip_rom
                    fuzz_executable_overlay)
fuzz_replay_targets("rom_digest_fixture;test_support" fuzz_guest_inflate fuzz_display_list fuzz_audio_microcode)
fuzz_replay_targets(kiln fuzz_zip_pack fuzz_user_configuration fuzz_replacement_database fuzz_dds_header fuzz_png)
