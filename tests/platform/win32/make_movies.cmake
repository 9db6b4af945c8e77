# The movies of the MCI backend's tests, made by the ffmpeg program into OUT: one second
# of ten 32 x 24 test pictures in Microsoft Video 1, with 16-bit stereo, with 8-bit
# mono and with no sound, and what ffmpeg itself decodes of them (the pictures as 0RGB
# words, the sounds as 16-bit samples) for the tests to compare with.
#   cmake -DFFMPEG=<program> -DOUT=<folder> -P make_movies.cmake
file(MAKE_DIRECTORY ${OUT})
execute_process(
  COMMAND ${FFMPEG} -v error -y -f lavfi -i testsrc=size=32x24:rate=10
    -f lavfi -i "aevalsrc=sin(440*2*PI*t)|0.5*sin(660*2*PI*t):s=22050:c=stereo"
    -f lavfi -i sine=frequency=300:sample_rate=11025
    -map 0:v -map 1:a -t 1 -c:v msvideo1 -c:a pcm_s16le ${OUT}/stereo.avi
    -map 0:v -map 2:a -t 1 -c:v msvideo1 -c:a pcm_u8 ${OUT}/mono8.avi
    -map 0:v -t 1 -c:v msvideo1 ${OUT}/silent.avi
  RESULT_VARIABLE made)
if(NOT made EQUAL 0)
  message(FATAL_ERROR "ffmpeg could not make the movies")
endif()
execute_process(
  COMMAND ${FFMPEG} -v error -y -i ${OUT}/silent.avi -f rawvideo -pix_fmt bgr0 ${OUT}/silent.bgr0
  RESULT_VARIABLE pictures)
execute_process(COMMAND ${FFMPEG} -v error -y -i ${OUT}/stereo.avi -map 0:a -f s16le ${OUT}/stereo.s16 RESULT_VARIABLE stereo)
execute_process(COMMAND ${FFMPEG} -v error -y -i ${OUT}/mono8.avi -map 0:a -f s16le ${OUT}/mono8.s16 RESULT_VARIABLE mono)
if(NOT pictures EQUAL 0 OR NOT stereo EQUAL 0 OR NOT mono EQUAL 0)
  message(FATAL_ERROR "ffmpeg could not decode the movies")
endif()
