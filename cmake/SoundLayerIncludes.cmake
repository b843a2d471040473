# For a while only: the sound layer's files (platform/sound, tests/sound and
# the two benchmarks that drive the sound layer) still include the project's
# headers by their bare names, while every other file names them by their
# path from the source root. Until they do too, their targets keep the
# folders those bare names come from. Delete this file, and its two
# include() lines in the top-level CMakeLists.txt, once they no longer need it.

set(platform_dir ${PROJECT_SOURCE_DIR}/platform)
set(support_dir ${PROJECT_SOURCE_DIR}/tests/support)

# Targets whose sources include "RuntimeError.h".
foreach(target IN ITEMS lullabrook_recording lullabrook_sound recording_loader_test sdl_sound_device_test
                        sound_device_e2e_test sound_handover_tsan_test gain_latency play_recordings)
  if(TARGET ${target})
    target_include_directories(${target} PRIVATE ${platform_dir})
  endif()
endforeach()

# The two benchmarks include the test support's WAV builder by its bare name,
# the program's end test and the native stream's the sound servers and the
# subprocess helper too.
foreach(target IN ITEMS gain_latency play_recordings program_end_e2e_test pulse_stream_e2e_test)
  if(TARGET ${target})
    target_include_directories(${target} PRIVATE ${support_dir})
  endif()
endforeach()

# The sound device's end-to-end test also includes the forms runtime's, the
# mixer's and the test support's headers by their bare names.
if(TARGET sound_device_e2e_test)
  target_include_directories(sound_device_e2e_test PRIVATE
    ${platform_dir}/forms ${PROJECT_SOURCE_DIR}/mixer ${support_dir})
endif()
